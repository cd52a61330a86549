/*
 * Runs the department and person choice without a screen, from reading the permitted data to the
 * confirmed answer. Loading must come first: it builds the department picker, restores the
 * remembered ticks and, for the person dialog, reads the month's persons. Clicks then keep the
 * person rows in step with the ticked departments, and confirming stores the codes and assembles
 * the choice. Person rows point into the loaded persons by index, and persons belong to a
 * department by code prefix, so ticking one also lists those whose department code begins with its
 * code.
 */
#include "reports/manager/deptchoice.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/texthelpers.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

db::SuiteRecordset permittedDepartments(db::SuiteDatabase& db, const QString& category, const shell::AuthList& rights)
{
    // The values are bound by position: the category comes first because its placeholder stands
    // before those of the rights clause.
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::DepartmentCode);
    QVariantList params{category};
    params += allowed.values;
    return db.openRecordset(u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade "
                            "FROM Department INNER JOIN WA_Dept ON WA_Dept.cDept_Num = Department.cDepCode "
                            "WHERE WA_Dept.cWjGradeNum = ?"_s
                                + allowed.andClause() + u" ORDER BY Department.cDepCode"_s,
                            params);
}

void PersonChoiceList::setPersons(QList<PickerPerson> persons)
{
    m_persons = std::move(persons);
    // The rows hold indexes into the replaced list, so they cannot outlive it.
    m_rows.clear();
}

void PersonChoiceList::removeDept(const QString& prefix)
{
    // The prefix "01" also takes out the persons of "0102".
    m_rows.removeIf([&](const Row& r) { return m_persons[r.person].deptCode.startsWith(prefix); });
}

void PersonChoiceList::listDept(const QString& prefix)
{
    // New rows start ticked. Nothing here looks for rows already listed, so callers run removeDept
    // with the same prefix first.
    for (int i = 0; i < m_persons.size(); ++i)
        if (m_persons[i].deptCode.startsWith(prefix))
            m_rows.append({true, i});
}

void PersonChoiceList::chooseAll(bool chosen)
{
    for (Row& r : m_rows)
        r.chosen = chosen;
}

void PersonChoiceList::toggle(int row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].chosen = !m_rows[row].chosen;
}

QStringList PersonChoiceList::chosen() const
{
    QStringList out;
    // Hands out the number as stored, not the form ConvertPsnCode makes of it, so it still equals
    // cPsn_Num in the database.
    for (const Row& r : m_rows)
        if (r.chosen)
            out << m_persons[r.person].storedNum;
    return out;
}

namespace {

const QString kTitle = u"工资表"_s;

// The category's persons with a row in the month, neither transferred out nor
// pay stopped, by their own department in the person file, within the rights.
Result<QList<PickerPerson>> monthPersons(db::SuiteDatabase& db, const DeptChoiceContext& c,
                                         const shell::AuthList& rights)
{
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::DepartmentCode);
    QVariantList params{c.category, c.month};
    params += allowed.values;
    // The outer join keeps persons without a matching category row; their category name is then
    // empty. The sort by department and person number is also the order in which listDept appends
    // rows.
    const Result<db::Rows> rows = db.rows(
        u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, Department.cDepCode, Department.cDepName, WA_grade.cPsnGrd "
        "FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
        "AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
        "INNER JOIN Department ON WA_psn.cDept_num = Department.cDepCode "
        "LEFT OUTER JOIN WA_grade ON WA_psn.iPsnGrd_id = WA_grade.iPsnGrd_id "
        "WHERE WA_psn.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND (WA_WjData.bDCBZ = 0 OR WA_WjData.bDCBZ IS NULL) "
        "AND (WA_WjData.bTFBZ = 0 OR WA_WjData.bTFBZ IS NULL)"_s
            + allowed.andClause() + u" ORDER BY Department.cDepCode, WA_psn.cPsn_Num"_s,
        params);
    if (!rows.ok())
        return rows.error();
    QList<PickerPerson> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : *rows) {
        const QString stored = r.value(0).toString();
        out.append({stored, shell::ConvertPsnCode(stored, c.psnLen), r.value(1).toString(), r.value(4).toString(),
                    r.value(2).toString(), r.value(3).toString()});
    }
    return out;
}

} // namespace

DeptChoiceLogic::DeptChoiceLogic(db::SuiteDatabase& db, Dialog dialog, DeptChoiceContext context,
                                 shell::AuthList rights)
    : m_db(db)
    , m_dialog(dialog)
    , m_context(std::move(context))
    , m_rights(std::move(rights))
{
}

Status DeptChoiceLogic::load()
{
    const auto rules =
        m_dialog == Dialog::Departments ? setup::DeptPicker::Rules::SignatureSheet : setup::DeptPicker::Rules::PaySlips;
    // The picker is built anew below, which would lose the sub-department switch, so its state is
    // carried over.
    const bool subDepts = m_picker.subDepts();
    // Without any department right nothing is read and loading still succeeds with an empty
    // picker; the person dialog then answers NoDepartments on confirming.
    if (m_rights.isNone()) {
        m_picker = setup::DeptPicker({}, rules);
        m_picker.setSubDepts(subDepts);
        return {};
    }
    const db::SuiteRecordset departments = permittedDepartments(m_db, m_context.category, m_rights);
    if (!departments.isOpen())
        return logged(lcReports(), departments.failure(), u"reading the category's departments"_s);
    m_picker = setup::DeptPicker(setup::DeptForest(shell::deptTreeNodes(departments, m_context.codingRule)), rules);
    m_picker.setSubDepts(subDepts);
    const Result<QStringList> remembered =
        TableDefinitions(m_db).rememberedDepts(m_context.category, m_context.tableId, m_context.machine, m_rights);
    if (!remembered.ok())
        return remembered.error();
    m_picker.mark(*remembered);
    if (m_dialog == Dialog::Persons) {
        Result<QList<PickerPerson>> persons = monthPersons(m_db, m_context, m_rights);
        if (!persons.ok())
            return logged(lcReports(), persons.error(), u"reading the month's persons"_s);
        m_persons.setPersons(std::move(persons).value());
        // Removing before listing keeps each person once when the selection holds both a
        // department and one below it. With "01" and "0101", the first lists the persons of both;
        // the second takes its own out and appends them again.
        for (const QString& code : m_picker.selected()) {
            m_persons.removeDept(code);
            m_persons.listDept(code);
        }
    }
    return {};
}

void DeptChoiceLogic::clickDept(const QString& code)
{
    if (!m_picker.forest().contains(code))
        return;
    m_picker.click(code);
    if (m_dialog != Dialog::Persons)
        return;
    // Removal serves both directions: an unticked department just loses its rows, a ticked one
    // gets them anew without repeats. Listing anew also ticks persons who had been unticked one by
    // one.
    m_persons.removeDept(code);
    if (m_picker.isSelected(code))
        m_persons.listDept(code);
}

void DeptChoiceLogic::setAllDepts(bool on)
{
    const QStringList touched = on ? m_picker.tickAll() : m_picker.untickAll();
    if (m_dialog != Dialog::Persons)
        return;
    // Only the codes the picker reports as touched are walked, with the same removal before
    // listing as for a single click.
    for (const QString& code : touched) {
        m_persons.removeDept(code);
        if (on)
            m_persons.listDept(code);
    }
}

DeptChoiceLogic::Confirmation DeptChoiceLogic::confirm(const QString& caption)
{
    using Outcome = Confirmation::Outcome;
    Confirmation c;
    if (m_dialog == Dialog::Persons && m_picker.forest().isEmpty())
        return {Outcome::NoDepartments, u"无部门可选。"_s, kTitle, {}, {}};
    const QStringList codes = m_picker.selected();
    if (codes.isEmpty())
        return {Outcome::NoneChosen, u"未选择部门。"_s, kTitle, {}, {}};
    // Saved before the sub-departments are added, so the remembered list holds the picker's
    // selection alone. It also precedes the person check: a NoPerson refusal still leaves the
    // departments remembered.
    if (Status saved = TableDefinitions(m_db).rememberDepts(m_context.category, m_context.tableId, m_context.machine,
                                                            codes);
        !saved.ok())
        return {Outcome::Failed, saved.error().text(), kTitle, {}, {}};
    for (const QString& code : codes)
        c.choice.gSelDepts.append(
            {m_picker.forest().name(code), static_cast<quint8>(m_picker.forest().grade(code)), code});
    c.choice.gbSelSubDepts = m_picker.subDepts();
    // A failed read here is logged and does not refuse the confirmation.
    if (c.choice.gbSelSubDepts && !shell::AddSubDepts(m_db, m_context.category, c.choice.gSelDepts))
        qCWarning(lcReports) << "the sub-departments of the chosen departments could not be read";
    if (m_dialog == Dialog::Persons) {
        // The test is on listed rows, not on ticks. Three listed persons with none ticked pass and
        // give an empty persons list, which stands for all of them; no listed person at all is
        // refused.
        if (m_persons.rows().isEmpty())
            return {Outcome::NoPerson, u"请至少选择一个人！"_s, caption, {}, {}};
        // Persons listed but none ticked: every person is built.
        c.persons = m_persons.chosen();
    }
    c.outcome = Outcome::Done;
    // Reached only when every check has passed; the refusals above return an empty choice rather
    // than the partly filled one.
    c.choice.gbOptCancel = false;
    return c;
}

} // namespace wj::reports
