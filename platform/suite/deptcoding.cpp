#include "platform/suite/deptcoding.h"

#include "platform/db/suitedatabase.h"

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRuleLength = 5;

} // namespace

DeptCodingRule::DeptCodingRule(const QString& text)
    : m_text(text.leftJustified(kRuleLength, u' ', true))
{
    // A blank or any other character ends the scheme: levels follow one another.
    for (const QChar c : m_text) {
        if (!c.isDigit() || c.digitValue() == 0)
            break;
        m_lengths.append(c.digitValue());
    }
}

int DeptCodingRule::codeLength(int level) const
{
    if (level < 1 || level > levels())
        return 0;
    int length = 0;
    for (int i = 0; i < level; ++i)
        length += m_lengths[i];
    return length;
}

int DeptCodingRule::levelOfCode(const QString& code) const
{
    for (int level = 1; level <= levels(); ++level)
        if (codeLength(level) == code.size())
            return level;
    return 0;
}

QString DeptCodingRule::parentCode(const QString& code, int level) const
{
    // The old rule read each digit of the text as it stood, blanks as nothing:
    // kept so that every tree hangs a department where it always did.
    int length = 0;
    for (int l = 1; l < level && l <= m_text.size(); ++l) {
        const QChar c = m_text.at(l - 1);
        if (c.isDigit())
            length += c.digitValue();
    }
    return code.left(length).trimmed();
}

QString DeptCodingRule::display() const
{
    QStringList parts;
    for (const int length : m_lengths)
        parts << QString::number(length);
    return parts.join(u'-');
}

namespace {

Result<QString> readAccountDeptLevel(db::SuiteDatabase& db)
{
    // An account without the table has no scheme: not a failure.
    if (!db.tableExists(u"AccInformation"_s))
        return QString(kRuleLength, u' ');
    const Result<db::Rows> rows =
        db.rows(u"SELECT cValue, cDefault FROM AccInformation WHERE cName = ?"_s, {u"cDepLevel"_s});
    if (!rows.ok())
        return rows.error();
    QString rule;
    if (!rows->isEmpty()) {
        const QList<QVariant>& r = rows->first();
        rule = r.value(0).isNull() ? r.value(1).toString() : r.value(0).toString();
    }
    return rule.leftJustified(kRuleLength, u' ', true);
}

} // namespace

QString accountDeptLevel(db::SuiteDatabase& db)
{
    return readAccountDeptLevel(db).valueOr(QString(kRuleLength, u' '));
}

Result<QString> deptCodingRule(db::SuiteDatabase& db)
{
    if (db.tableExists(u"GradeDef"_s)) {
        const Result<QVariant> rule =
            db.scalar(u"SELECT CodingRule FROM GradeDef WHERE KeyWord = ?"_s, {u"Department"_s});
        if (!rule.ok() && !rule.is(ErrorKind::NoRow))
            return rule.error();
        if (rule.ok() && rule->isValid() && !rule->isNull())
            return rule->toString().leftJustified(kRuleLength, u' ', true);
    }
    return readAccountDeptLevel(db);
}

QString deptCodingRuleText(db::SuiteDatabase& db)
{
    return deptCodingRule(db).valueOr(QString(kRuleLength, u' '));
}

} // namespace wj::suite
