/*
 * Turns department data and raw variants into what grids, trees and pickers display, with no
 * widget involved. deptTreeNodes makes one pass over the recordset and links each row only to
 * nodes already built, so it needs parents before children. deptKey and codeOfDeptKey translate
 * between codes and node keys. AddSubDepts widens a picker's choice in the caller's own list,
 * using IsDeptSelected to keep out duplicates.
 */
#include "shell/gridtreehelpers.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "shell/lookups.h"
#include "shell/payrolldata.h"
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
    // The original variant goes back untrimmed and keeps its type: a text "12 " stays that text,
    // it does not become a number.
    return value;
}

int MaxInt(int a, int b)
{
    return a > b ? a : b;
}

int TextWidthEst(const QString& text, int fontSize)
{
    // A text whose AnsiLen is 4 still counts as 6, so at font size 9 it gets 6 * 9 * 11 = 594; a
    // length of 10 gets 990.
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
        // Grade 1 goes straight under the root without asking the coding rule. For deeper grades
        // an empty parent code yields the bare root key, which is the default already set.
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

bool IsDeptSelected(const QList<SelDept>& selected, const QString& code)
{
    return std::any_of(selected.cbegin(), selected.cend(), [&](const SelDept& d) { return d.code == code; });
}

bool AddSubDepts(db::SuiteDatabase& db, const QString& gradeNum, QList<SelDept>& selected)
{
    const Result<QList<CategoryDept>> depts = categoryDepts(db, gradeNum);
    if (!depts.ok())
        return false;
    // Compared here rather than with LIKE, so that a code is never read as a pattern.
    const qsizetype start = selected.size();
    for (qsizetype i = 0; i < start; ++i) {
        // A copy, not a reference: the append below may reallocate the list while this prefix is
        // still in use.
        const QString prefix = selected.at(i).code;
        for (const CategoryDept& d : depts.value()) {
            if (!d.code.startsWith(prefix) || IsDeptSelected(selected, d.code))
                continue;
            selected.append({d.name, static_cast<quint8>(d.level), d.code});
        }
    }
    return true;
}

QStringList gradeDeptCodes(db::SuiteDatabase& db, const QString& gradeNum)
{
    return categoryDeptCodes(db, gradeNum);
}

} // namespace wj::shell
