#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
class SuiteRecordset;
} // namespace wj::db

// The logic half of the grid, tree and window helpers: nothing here touches a widget.
namespace wj::shell {

// "" for Null, else the value's text.
QString NullToStr(const QVariant& value);
// 0 for Null or a text that is blank once trimmed; anything else comes back unchanged.
QVariant NullToZero(const QVariant& value);

int MaxInt(int a, int b);
// Estimated width in twips of a column text at a font size: never under six bytes' worth.
int TextWidthEst(const QString& text, int fontSize);
// Only the digit keys 0 to 9 pass the digit-only boxes.
bool IsNumKey(int keyCode);

// Department trees key their nodes "d" + department code; the root is "d".
inline constexpr char16_t kDeptRootKey[] = u"d";
QString deptKey(const QString& depCode);
// The code of a node key: the key without its first character, trimmed.
QString codeOfDeptKey(const QString& key);

// One department as a tree shows it, with the key of the node it hangs under.
struct DeptTreeNode
{
    QString key;
    QString parentKey;
    QString code;
    QString name;
    int grade = 0;
};

// The nodes of a department tree from Department rows (cDepCode, cDepName,
// iDepGrade) in code order. A department hangs under the department whose code
// the coding rule makes its parent; one whose parent is not among the rows
// before it hangs under the root, so that no department drops out of the tree.
QList<DeptTreeNode> deptTreeNodes(const db::SuiteRecordset& departments, const QString& codingRule);

// One entry of the department choice of the pickers.
struct SelDept
{
    QString name;
    quint8 level = 0;
    QString code;
};

// What a department picker hands back to its caller: the chosen departments
// (gSelDepts; their count is giSelDeptCount), the state of 选定下级部门 when it
// was confirmed (gbSelSubDepts) and whether it was left without confirming
// (gbOptCancel). Each picker has its own; nothing is shared between them.
struct DeptChoice
{
    QList<SelDept> gSelDepts;
    bool gbSelSubDepts = false;
    bool gbOptCancel = true;

    int giSelDeptCount() const { return static_cast<int>(gSelDepts.size()); }
};

bool IsDeptSelected(const QList<SelDept>& selected, const QString& code);

// Appends, for every entry present when it starts, the category's departments
// whose code begins with that entry's code and that are not chosen yet. Entries
// appended during the run are not widened again. False when a query failed.
bool AddSubDepts(db::SuiteDatabase& db, const QString& gradeNum, QList<SelDept>& selected);

// The department codes of a category (WA_Dept), in code order.
QStringList gradeDeptCodes(db::SuiteDatabase& db, const QString& gradeNum);

} // namespace wj::shell
