#include "shell/gridtreehelpers.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "shell/lookups.h"
#include "shell/texthelpers.h"

#include <QSet>
#include <algorithm>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

QString NullToStr(const QVariant& value)
{
    return isNull(value) ? QString(u""_s) : value.toString();
}

QVariant NullToZero(const QVariant& value)
{
    if (isNull(value) || value.toString().trimmed().isEmpty())
        return 0;
    return value;
}

int MaxInt(int a, int b)
{
    return a > b ? a : b;
}

int TextWidthEst(const QString& text, int fontSize)
{
    return MaxInt(6, AnsiLen(text)) * fontSize * 11;
}

bool IsNumKey(int keyCode)
{
    return keyCode >= 48 && keyCode <= 57;
}

QString deptKey(const QString& depCode)
{
    return QString::fromUtf16(kDeptRootKey) + depCode;
}

QString codeOfDeptKey(const QString& key)
{
    return key.mid(1).trimmed();
}

QList<DeptTreeNode> deptTreeNodes(const db::SuiteRecordset& departments, const QString& codingRule)
{
    const QString root = QString::fromUtf16(kDeptRootKey);
    const int codeField = departments.fieldIndex(u"cDepCode"_s);
    const int nameField = departments.fieldIndex(u"cDepName"_s);
    const int gradeField = departments.fieldIndex(u"iDepGrade"_s);
    QList<DeptTreeNode> nodes;
    QSet<QString> known;
    for (int r = 0; r < departments.RecordCount(); ++r) {
        DeptTreeNode n;
        n.code = departments.valueAt(r, codeField).toString().trimmed();
        n.name = departments.valueAt(r, nameField).toString().trimmed();
        n.grade = departments.valueAt(r, gradeField).toInt();
        n.key = deptKey(n.code);
        // The same code twice would make two nodes with one key.
        if (n.code.isEmpty() || known.contains(n.key))
            continue;
        n.parentKey = root;
        if (n.grade != 1) {
            const QString parent = deptKey(GetParentDeptCode(n.code, n.grade, codingRule));
            if (parent != root && known.contains(parent))
                n.parentKey = parent;
        }
        known.insert(n.key);
        nodes.append(n);
    }
    return nodes;
}

DeptChoice& deptChoice()
{
    static DeptChoice choice;
    return choice;
}

bool IsDeptSelected(const QList<SelDept>& selected, const QString& code)
{
    return std::any_of(selected.cbegin(), selected.cend(), [&](const SelDept& d) { return d.code == code; });
}

bool AddSubDepts(db::SuiteDatabase& db, const QString& gradeNum, QList<SelDept>& selected)
{
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade FROM WA_Dept "
        "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
        "WHERE WA_Dept.cWjGradeNum = ? ORDER BY Department.cDepCode"_s,
        {gradeNum});
    if (!rs.isOpen())
        return false;
    // Compared here rather than with LIKE, so that a code is never read as a pattern.
    const qsizetype start = selected.size();
    for (qsizetype i = 0; i < start; ++i) {
        const QString prefix = selected.at(i).code;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const QString code = rs.valueAt(r, 0).toString().trimmed();
            if (!code.startsWith(prefix) || IsDeptSelected(selected, code))
                continue;
            selected.append(
                {rs.valueAt(r, 1).toString().trimmed(), static_cast<quint8>(rs.valueAt(r, 2).toInt()), code});
        }
    }
    return true;
}

QStringList gradeDeptCodes(db::SuiteDatabase& db, const QString& gradeNum)
{
    QStringList codes;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = ? ORDER BY cDept_Num"_s, {gradeNum});
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        codes << rs.value(0).toString().trimmed();
    return codes;
}

} // namespace wj::shell
