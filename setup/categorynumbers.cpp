/*
 * Picks the number of a new category: one overload reads WA_account, the other works on a plain
 * list, so the rule runs without a database. Gaps are not refilled, since only the highest number
 * counts.
 */
#include "setup/categorynumbers.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFirstRefused = 997;

} // namespace

QString nextNumberTitle()
{
    return u"建立工资类别"_s;
}

NextNumber NextGradeNum(const QStringList& numbersInUse)
{
    int highest = 0;
    QString highestText = u"000"_s;
    for (const QString& text : numbersInUse) {
        bool isNumber = false;
        const int n = text.trimmed().toInt(&isNumber);
        // From 001, 005 and 998 the 998 is skipped, 005 becomes the template and 006 the number.
        if (!isNumber || n < 0 || n >= kFirstRefused || n < highest)
            continue;
        highest = n;
        highestText = text.trimmed();
    }
    NextNumber next;
    next.templateNumber = highestText;
    // 996 is the last number given out; 996 + 1 meets the limit.
    if (highest + 1 >= kFirstRefused) {
        next.refusal = u"999套工资已建满！ 不能再创建新的工资类别。"_s;
        return next;
    }
    next.number = u"%1"_s.arg(highest + 1, 3, 10, QChar(u'0'));
    return next;
}

NextNumber NextGradeNum(db::SuiteDatabase& db)
{
    QStringList numbers;
    db::SuiteRecordset rs = db.openRecordset(u"SELECT cWjGradeNum FROM WA_account ORDER BY cWjGradeNum"_s);
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        numbers << rs.value(0).toString();
    return NextGradeNum(numbers);
}

} // namespace wj::setup
