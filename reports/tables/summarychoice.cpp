/*
 * Holds the two choices behind a department summary: which departments and which levels. The
 * department choice loads the permitted tree, marks the stored codes on it, takes clicks and, on
 * confirm(), stores the ticked codes before handing them back. The level choice keeps five ticks,
 * of which those up to the category's highest level count, and its confirm() asks the store
 * whether such departments exist.
 */
#include "reports/tables/summarychoice.h"

#include "platform/core/log.h"
#include "reports/manager/deptchoice.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/tables/summarystore.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

SummaryDeptChoice::SummaryDeptChoice(db::SuiteDatabase& db, SummaryChoiceContext context, shell::AuthList rights)
    : m_db(db)
    , m_context(std::move(context))
    , m_rights(std::move(rights))
{
}

Status SummaryDeptChoice::load()
{
    const auto rules = setup::DeptPicker::Rules::SignatureSheet;
    // An empty picker comes first, so that a missing right or a failed read leaves no tree or
    // ticks from an earlier load.
    m_picker = setup::DeptPicker({}, rules);
    m_picker.setSubDepts(true);
    if (m_rights.isNone())
        return {};
    const db::SuiteRecordset departments = permittedDepartments(m_db, m_context.category, m_rights);
    if (!departments.isOpen())
        return logged(lcReports(), departments.failure(), u"reading the category's departments"_s);
    // This replaces the whole picker, so the sub-department setting made above is gone and has to
    // be made again.
    m_picker = setup::DeptPicker(setup::DeptForest(shell::deptTreeNodes(departments, m_context.codingRule)), rules);
    // Ticking follows the sheet's rules with sub-departments: the department,
    // everything below it and every superior.
    m_picker.setSubDepts(true);
    const Result<QStringList> stored =
        TableDefinitions(m_db).rememberedDepts(m_context.category, m_context.tableId, m_context.machine, m_rights);
    if (!stored.ok())
        return stored.error();
    // A stored department brings its superiors, not its sub-departments.
    QStringList marks;
    for (const QString& code : *stored) {
        // A stored code may no longer be in the permitted tree; it is skipped.
        if (!m_picker.forest().contains(code))
            continue;
        // The walk ends at the root's empty code: C under B under A marks C, B and A.
        for (QString c = code; !c.isEmpty(); c = m_picker.forest().parent(c))
            marks << c;
    }
    m_picker.mark(marks);
    return {};
}

void SummaryDeptChoice::click(const QString& code)
{
    if (code.isEmpty() || !m_picker.forest().contains(code))
        return;
    m_picker.click(code);
}

QString SummaryDeptChoice::saveFailedText(const QString& reason)
{
    return u"保存汇总部门失败："_s + u'\n' + reason;
}

SummaryDeptChoice::Confirmation SummaryDeptChoice::confirm()
{
    using Outcome = Confirmation::Outcome;
    Confirmation c;
    const QStringList codes = m_picker.selected();
    if (codes.isEmpty()) {
        c.outcome = Outcome::NoneChosen;
        c.message = noneChosenText();
        return c;
    }
    // Saved before the choice is filled, so a failed save hands back no departments.
    if (const Status saved =
            TableDefinitions(m_db).rememberDepts(m_context.category, m_context.tableId, m_context.machine, codes);
        !saved.ok()) {
        c.outcome = Outcome::Failed;
        c.message = saveFailedText(saved.error().detail.isEmpty() ? saved.error().message : saved.error().detail);
        return c;
    }
    const setup::DeptForest& forest = m_picker.forest();
    for (const QString& code : codes)
        c.choice.gSelDepts.append({forest.name(code), static_cast<quint8>(forest.grade(code)), code});
    c.choice.gbSelSubDepts = true;
    c.choice.gbOptCancel = false;
    c.outcome = Outcome::Done;
    return c;
}

SummaryLevelChoice::Checks SummaryLevelChoice::initialChecks(int maxLevel)
{
    Checks checks{};
    // A maxLevel of 3 gives 1, 1, 1, 0, 0.
    for (int j = 0; j < 5; ++j)
        checks[j] = j < maxLevel ? 1 : 0;
    return checks;
}

SummaryLevelChoice::SummaryLevelChoice(SummaryStore& store, QString category, int maxLevel, Checks checks)
    : m_store(store)
    , m_category(std::move(category))
    , m_maxLevel(maxLevel)
    , m_checks(checks)
{
}

void SummaryLevelChoice::setChecked(int box, bool on)
{
    if (isEnabled(box))
        m_checks[box] = on ? 1 : 0;
}

bool SummaryLevelChoice::okEnabled() const
{
    // Goes by levels(), so a tick passed in above the highest level does not enable the button.
    return !levels().isEmpty();
}

QList<int> SummaryLevelChoice::levels() const
{
    QList<int> out;
    // Box 0 stands for level 1, and the bound of five keeps the index inside the array: with a
    // maximum of 3, ticks 1, 0, 1, 1, 0 give levels 1 and 3.
    for (int box = 0; box < std::min(m_maxLevel, 5); ++box)
        if (m_checks[box] != 0)
            out << box + 1;
    return out;
}

SummaryLevelChoice::Confirmation SummaryLevelChoice::confirm()
{
    using Outcome = Confirmation::Outcome;
    Confirmation c;
    // Set before the query, so the levels come back with every outcome, while the checks are
    // filled for Done alone.
    c.levels = levels();
    const Result<bool> any = m_store.hasDeptsAtLevels(m_category, c.levels);
    if (!any.ok()) {
        c.outcome = Outcome::Failed;
        c.message = any.error().text();
        return c;
    }
    if (!*any) {
        c.outcome = Outcome::NoDepartments;
        c.message = noDepartmentsText();
        return c;
    }
    c.checks = m_checks;
    c.outcome = Outcome::Done;
    return c;
}

} // namespace wj::reports
