#pragma once

#include "platform/core/result.h"
#include "reports/manager/analysis.h"
#include "setup/deptpicker.h"
#include "shell/gridtreehelpers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace wj::reports {

// The first failing check of a month range as the month dialogs give it: the
// message (title "输入错误") and the box that takes the focus back (1 from, 2 to).
struct MonthRangeError
{
    QString text;
    int box = 1;
    friend bool operator==(const MonthRangeError&, const MonthRangeError&) = default;
};
std::optional<MonthRangeError> checkMonthRange(const QString& begin, const QString& end, int giMonth);

// The tick rules of the analysis department pickers over the category's
// departments: frmDepts_Z's own, or frmDepts_Z2's, which carry a tick down
// to the sub-departments and up to the superiors.
setup::DeptPicker analysisDeptPicker(setup::DeptForest forest, bool withLine);
// The category's departments within the rights, hung by the coding rule (an
// orphan under the root).
Result<setup::DeptForest> analysisDeptForest(db::SuiteDatabase& db, const QString& category,
                                             const QString& codingRule, const shell::AuthList& rights);

// LoadDeptRec: the department of a code, or the first one in code order for an
// empty code, as frmDeptBEMonth_Z hands it back. A code not on file or outside
// the rights fails (NoRow): the dialog's tree offers neither.
Result<shell::SelDept> LoadDeptRec(db::SuiteDatabase& db, const QString& code, const shell::AuthList& rights);

// What frmDeptBEMonth_Z works on: the remembered department (code and name)
// and the month range it checks before the department is read again.
class DeptMonthChoice
{
public:
    DeptMonthChoice(const shell::SelDept& gSelDept, int giMonth);

    const QString& code() const { return m_code; }
    const QString& name() const { return m_name; }
    // A click on a node of the tree; the root (no code) changes nothing.
    void clickNode(const QString& code, const QString& name);

    struct Confirmation
    {
        std::optional<MonthRangeError> monthError; // the month check that failed
        std::optional<Error> failure;              // the department could not be read again
        shell::SelDept gSelDept;
        int giAnaBeginMonth = 0;
        int giAnaEndMonth = 0;
        bool ok() const { return !monthError && !failure; }
    };
    // 确认: the five month checks, then LoadDeptRec of the remembered code.
    Confirmation confirm(db::SuiteDatabase& db, const shell::AuthList& rights, const QString& begin,
                         const QString& end) const;

private:
    QString m_code;
    QString m_name;
    int m_giMonth;
};

// The two lists of the item picker: moves, the drop of a chosen entry and the refresh rules.
class ItemLists
{
public:
    // Kind 6 starts with 实发合计 chosen.
    ItemLists(const QList<ItemRec>& all, int kind);
    // Lists as they stand, with no kind's rule.
    ItemLists(QList<ItemRec> available, QList<ItemRec> chosen);

    const QList<ItemRec>& available() const { return m_available; }
    const QList<ItemRec>& chosen() const { return m_chosen; }

    // ">>" and "<<".
    void moveAll(bool toChosen);
    // ">" and "<": the selected rows, taken from the bottom up, to the end of the other list.
    void moveSelected(const QList<int>& rows, bool toChosen);
    // A chosen entry dropped on position target (at most the count): inserted
    // there, then its old place removed.
    void drop(int from, int target);

    // 确 认: kind 6 refuses without 实发合计 ("实发合计为必选项。").
    bool acceptable() const;

private:
    int m_kind;
    QList<ItemRec> m_available;
    QList<ItemRec> m_chosen;
};

// frmOneItemSel_Z's help context id for a kind (0 for kind 3).
int oneItemHelpContext(int kind);
// The entry preselected among the items: the last "实发合计", else the first.
int preselectedItem(const QList<ItemRec>& items);

} // namespace wj::reports
