/*
 * Builds one person's payroll card, with a column per month up to the chosen one, and keeps the
 * state of the dialog that chooses whose card to show. PayrollCard::load() must run first: it
 * fixes m_rows, the item rows shown and the build column behind each, and the card methods follow
 * that list's order. CardChooser::load() makes a tree of departments and paid persons as a flat
 * list linked by index. Clicks and enterNumber() fill the name, number and department fields,
 * which CheckChoice() turns into a condition or a refusal.
 */
#include "reports/tables/payrollcard.h"

#include "platform/core/log.h"
#include "platform/money/decimal.h"
#include "reports/manager/gridtext.h"
#include "reports/manager/wjbrun.h"
#include "reports/manager/worktable.h"
#include "reports/tables/sheetstore.h"
#include "shell/gridtreehelpers.h"
#include "shell/lookups.h"

#include <QHash>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

PayrollCard::PayrollCard(CardEnv env, TableWindowRequest request)
    : m_env(std::move(env))
    , m_request(std::move(request))
{
}

Status PayrollCard::load()
{
    const Result<QList<WjbColumn>> columns =
        SheetStore(*m_env.db).columns(m_env.category, m_request.id, m_request.FieldItem);
    if (!columns.ok())
        return columns.error();
    m_definitions = *columns;
    m_rows.clear();
    const WjbRun& run = *m_env.run;
    for (qsizetype k = 0; k < m_definitions.size(); ++k) {
        const WjbColumn& row = m_definitions[k];
        // With every item allowed the rows are the build's columns one to one; a
        // restricted operator's rows are fewer, and the rights list says which
        // column of the build holds a caption and whether it may be seen.
        int work = int(k);
        if (!m_request.FieldItem.isAll()) {
            const QList<ColAuthEntry>& entries = run.rights.entries();
            const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const ColAuthEntry& e) {
                return e.InUse && e.Title == row.title;
            });
            // A caption missing from the rights list is treated like a refused one: no row. m_rows
            // can therefore be shorter than m_definitions, and the two must not be indexed alike.
            if (found == entries.cend() || !found->Allowed)
                continue;
            work = found->ColNum;
        }
        // The number indexes the run's columns below and later names the columns for monthRows()
        // and totals(), so a definition outside the build's columns is left out.
        if (work < 0 || work >= run.facts.columns.size())
            continue;
        CardRow shown;
        shown.caption = row.title;
        shown.work = work;
        shown.number = run.facts.columns[work].kind == ColumnKind::Number;
        // A row without an expression has no item to look up and is formatted with 0 decimals.
        shown.decimals =
            row.expression.isNull() ? 0 : shell::GetItemInfo(*m_env.db, row.expression.toString()).iDecimal;
        m_rows << shown;
    }
    const Result<QList<CardPerson>> persons =
        m_env.store->persons(run.gcWjbTempTable, m_env.category, m_env.month, m_request.FieldDept);
    // When this read fails, m_rows is already rebuilt while m_persons still holds the earlier
    // list.
    if (!persons.ok())
        return persons.error();
    m_persons = *persons;
    return {};
}

QList<int> PayrollCard::gColDecimals() const
{
    QList<int> out;
    for (const CardRow& r : m_rows)
        out << r.decimals;
    return out;
}

// Fixes the layout ShowCard() writes into: the caption in column 0, month m in column m, then
// average and total. For month 3 that is six columns, with the average at 4 and the total at 5.
// texts and values get one entry per card row, in the order of m_rows.
CardSheet PayrollCard::skeleton() const
{
    CardSheet sheet;
    sheet.captions << kCardItemCaption;
    for (int m = 1; m <= m_env.month; ++m)
        sheet.captions << GetMonthName(m);
    sheet.captions << kCardAverageCaption << kCardTotalCaption;
    for (const CardRow& r : m_rows) {
        QStringList texts(columnCount());
        texts[0] = r.caption;
        sheet.texts << texts;
        sheet.values << QVariantList(columnCount());
    }
    return sheet;
}

CardSheet PayrollCard::emptyCard() const
{
    CardSheet sheet = skeleton();
    // Default labels are set here, while ShowCard() leaves the labels of skeleton() untouched for
    // a person without month rows.
    sheet.labels = CardLabels{};
    return sheet;
}

// Fills the skeleton in two passes: the month cells from monthRows(), then average and total from
// totals(). A failed read returns the error and no partly filled sheet. progress may be empty; it
// counts up in each pass and goes back to 0 between them.
Result<CardSheet> PayrollCard::ShowCard(const CardPerson& person, const std::function<void(int)>& progress) const
{
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    const QString& table = m_env.run->gcWjbTempTable;
    QList<int> columns;
    // Asked for in the order of m_rows, so value k of a month belongs to card row k.
    for (const CardRow& r : m_rows)
        columns << r.work;
    const Result<QList<CardMonthRow>> months = m_env.store->monthRows(table, person.num, m_env.month, columns);
    if (!months.ok())
        return months.error();
    CardSheet sheet = skeleton();
    // No month rows is no error: the bare skeleton goes back without hasRows being set, and the
    // person file is not read.
    if (months->isEmpty())
        return sheet;
    // The labels by number within the category: a person renamed since shows.
    const Result<std::optional<CardLabels>> labels = m_env.store->labels(m_env.category, person.num);
    if (!labels.ok())
        return labels.error();
    // The person has pay rows at this point, so a missing entry in the person file is a failure,
    // not an empty card.
    if (!*labels)
        return logged(lcReports(), Error::noRow(u"the person file has no row for "_s + person.num),
                      u"reading the card's person"_s);
    sheet.labels = **labels;
    sheet.hasRows = true;

    const qsizetype count = months->size();
    for (qsizetype i = 0; i < count; ++i) {
        // The month number is used directly as the column, so it must lie in 1 … m_env.month;
        // anything higher would run into average and total. Months without a row keep their blank
        // cells.
        const CardMonthRow& month = months->at(i);
        for (qsizetype k = 0; k < m_rows.size(); ++k) {
            const CardRow& r = m_rows[k];
            const QVariant value = month.values.value(k);
            // A null number becomes 0 in both value and text. A text row keeps its value as read,
            // but a "0" is shown as an empty cell.
            if (r.number) {
                const QVariant shown = value.isNull() ? QVariant(0) : value;
                sheet.values[k][month.month] = shown;
                sheet.texts[k][month.month] = gridValueText(shown, r.decimals);
            } else {
                const QString text = value.toString();
                sheet.values[k][month.month] = value;
                sheet.texts[k][month.month] = text == u"0"_s ? QString() : text;
            }
        }
        report(int(100 * (i + 1) / count));
    }

    QList<int> sums;
    for (const CardRow& r : m_rows)
        if (r.number)
            sums << r.work;
    // Without a number row there is nothing to sum, and average and total stay blank.
    if (sums.isEmpty())
        return sheet;
    const Result<QVariantList> totals = m_env.store->totals(table, person.num, m_env.month, sums);
    if (!totals.ok())
        return totals.error();
    report(0);
    // The average divides by the months with a row, not by the business month.
    const money::Decimal monthsWithRow = money::Decimal::fromInt(count);
    const int average = m_env.month + 1;
    const int total = m_env.month + 2;
    // Counts number rows only, as sums does: with rows number, text, number, the third row takes
    // total 1, not 2.
    qsizetype term = 0;
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const CardRow& r = m_rows[k];
        if (!r.number)
            continue;
        const QVariant sum = totals->value(term++);
        // A null or unreadable sum leaves both cells blank instead of showing 0.
        if (const std::optional<money::Decimal> value = money::Decimal::fromVariant(sum); value && !sum.isNull()) {
            const QVariant sumText = value->toString();
            // The divisor is at least 1, since an empty month list has returned above. A sum of
            // 9000 over 3 months with rows gives 3000, even when the card runs to month 12.
            const QVariant averageText = (*value / monthsWithRow).toString();
            sheet.values[k][total] = sumText;
            sheet.values[k][average] = averageText;
            sheet.texts[k][total] = gridValueText(sumText, r.decimals);
            sheet.texts[k][average] = gridValueText(averageText, r.decimals);
        }
        // A single row would make the divisor 0, hence the test. With 5 rows, k = 2 reports 50.
        report(m_rows.size() > 1 ? int(k * 100 / (m_rows.size() - 1)) : 0);
    }
    return sheet;
}

// --- the chooser ---------------------------------------------------------------

CardChooser::CardChooser(CardChooserEnv env)
    : m_env(std::move(env))
{
}

// Compares whole texts, so "3" passes while "03", " 3" and an empty text do not.
bool CardChooser::IsValidMonth(const QString& text)
{
    for (int m = 1; m <= 12; ++m)
        if (text == QString::number(m))
            return true;
    return false;
}

int CardChooser::nodeOfKey(const QString& key) const
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].key == key)
            return int(i);
    return -1;
}

// An ok result may still carry a message: the warning that the operator has no department rights,
// with the tree left empty. No message means the tree is ready.
Result<std::optional<ChooserMessage>> CardChooser::load()
{
    // Reset before reading, so after a failure the tree is empty and nothing is selected;
    // SubtreeHasPsn(-1) then answers false.
    m_nodes.clear();
    m_selected = -1;
    m_hasDeptAuth = true;
    if (m_env.depts.isNone()) {
        m_hasDeptAuth = false;
        return std::optional<ChooserMessage>(ChooserMessage{u"你没有任何部门的访问权限！"_s,
                                                            ChooserMessage::Icon::Warning, u"工资管理"_s});
    }
    const db::SuiteRecordset departments = m_env.store->departments(m_env.category, m_env.depts);
    if (!departments.isOpen())
        return logged(lcReports(), departments.failure(), u"reading the chooser's departments"_s);
    const Result<QList<CardPerson>> persons = m_env.store->paidPersons(m_env.category, m_env.month, m_env.depts);
    if (!persons.ok())
        return persons.error();

    CardNode root;
    root.key = QString::fromUtf16(shell::kDeptRootKey);
    root.text = m_env.accName;
    m_nodes << root;
    QHash<QString, int> byKey{{root.key, 0}};
    // Persons come ordered by department, then number; each department takes its
    // own as it is added, before any sub-department is.
    QHash<QString, QList<CardPerson>> personsOf;
    for (const CardPerson& p : *persons)
        personsOf[p.deptCode].append(p);
    for (const shell::DeptTreeNode& d : shell::deptTreeNodes(departments, m_env.codingRule)) {
        CardNode node;
        node.kind = CardNode::Kind::Department;
        node.key = d.key;
        node.text = d.name;
        node.code = d.code;
        // Falls back to index 0, the root, for a parent not added so far, so parents have to come
        // before their sub-departments.
        node.parent = byKey.value(d.parentKey, 0);
        // Nodes refer to each other by index because appending to m_nodes may move them, which
        // would void a reference or pointer.
        const int index = int(m_nodes.size());
        m_nodes << node;
        m_nodes[node.parent].children << index;
        byKey.insert(node.key, index);
        // Persons are reached only through their department's code, so one whose department is not
        // in the tree gets no node.
        for (const CardPerson& p : personsOf.value(d.code)) {
            CardNode person;
            person.kind = CardNode::Kind::Person;
            // clickNode() gets the number back by cutting off this one-letter prefix.
            person.key = u"P"_s + p.num.trimmed();
            person.text = p.name;
            person.code = d.code;
            person.num = p.num;
            person.parent = index;
            m_nodes[index].children << int(m_nodes.size());
            m_nodes << person;
        }
    }
    m_selected = 0;
    return std::optional<ChooserMessage>();
}

void CardChooser::clickNode(int node)
{
    if (node < 0 || node >= m_nodes.size())
        return;
    m_selected = node;
    const CardNode& n = m_nodes[node];
    if (n.kind == CardNode::Kind::Person) {
        const CardNode& dept = m_nodes[n.parent];
        m_strDeptCode = dept.code;
        DeptName = dept.text;
        PsnName = n.text;
        PsnNum = n.key.mid(1);
        return;
    }
    DeptName = n.text;
    PsnName.clear();
    PsnNum.clear();
    // An empty code stands for the root, and CheckChoice() then sets no department condition.
    m_strDeptCode = n.kind == CardNode::Kind::Root ? QString() : n.code;
}

bool CardChooser::UpdateOkButton() const
{
    return !PsnName.trimmed().isEmpty() || !DeptName.trimmed().isEmpty() || !PsnNum.trimmed().isEmpty();
}

// Searches depth first and stops at the first person. It ends because load() gives each node a
// single, earlier parent, so there are no cycles.
bool CardChooser::SubtreeHasPsn(int node) const
{
    if (node < 0 || node >= m_nodes.size())
        return false;
    const CardNode& n = m_nodes[node];
    if (n.kind == CardNode::Kind::Person)
        return true;
    for (const int child : n.children)
        if (SubtreeHasPsn(child))
            return true;
    return false;
}

// Looks up the name for the typed number. Only a hit changes PsnName; a blank number does nothing,
// and an unknown one returns a message and leaves the fields alone.
Result<std::optional<ChooserMessage>> CardChooser::enterNumber()
{
    const QString num = PsnNum.trimmed();
    if (num.isEmpty())
        return std::optional<ChooserMessage>();
    const bool inDept = !DeptName.isEmpty();
    const Result<std::optional<QString>> name = m_env.store->nameOfNumber(
        m_env.category, num, inDept ? std::optional<QString>(m_strDeptCode) : std::nullopt, m_env.depts);
    if (!name.ok())
        return name.error();
    if (*name) {
        PsnName = **name;
        return std::optional<ChooserMessage>();
    }
    const QString text = inDept ? QString(u"部门 "_s + DeptName + u" 中不存在编号为"_s + num + u"的员工！"_s)
                                : QString(u"不存在编号为"_s + num + u"的员工！"_s);
    return std::optional<ChooserMessage>(ChooserMessage{text, ChooserMessage::Icon::Information, kCardTitle});
}

Result<CardChooser::Choice> CardChooser::CheckChoice()
{
    Choice choice;
    const auto refuse = [&](const QString& text, ChooserMessage::Focus focus = ChooserMessage::Focus::None) {
        choice.refusal = ChooserMessage{text, ChooserMessage::Icon::Information, kCardTitle, focus};
        return choice;
    };
    const QString noPerson = u"部门："_s + DeptName + u"不存在员工！"_s;
    // Blank fields become nullopt, so they are told apart from typed ones; the trimming is for
    // this test only, and the text is passed on as typed.
    const std::optional<QString> name =
        PsnName.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(PsnName);
    const std::optional<QString> num = PsnNum.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(PsnNum);
    const std::optional<QString> dept = DeptName.isEmpty() ? std::nullopt : std::optional<QString>(m_strDeptCode);

    // The selected branch is tested before the typed fields, so a valid number is still refused
    // while a branch without persons is selected.
    if (!SubtreeHasPsn(m_selected))
        return refuse(noPerson);

    if (name || num) {
        // Searched without the rights, so that a person outside them is found and gets the refusal
        // about rights below, not the one about an unknown person.
        const Result<QList<CardPerson>> found =
            m_env.store->matches(m_env.category, m_env.month, name, num, dept, std::nullopt);
        if (!found.ok())
            return found.error();
        if (found->isEmpty())
            return refuse(u"不存在该员工。"_s, ChooserMessage::Focus::PsnName);
        // Several matches cannot be narrowed here, so the operator is sent to the number field.
        if (found->size() > 1)
            return refuse(u"员工姓名重名，请输入员工编号。"_s, ChooserMessage::Focus::PsnNum);
        const CardPerson& person = found->first();
        // An unset isAccMaster counts as no master. A master or an operator with all departments
        // skips the department test.
        const bool master = m_env.isAccMaster && m_env.isAccMaster();
        if (!master && !m_env.depts.isAll() && !m_env.depts.contains(person.deptCode.trimmed()))
            return refuse(u"没有访问该员工的权限。"_s, ChooserMessage::Focus::PsnNum);
        // Uses the number of the person found, so a choice by name alone also ends in a condition
        // on one number.
        choice.condition = db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, person.num);
        return choice;
    }

    // A department, or the root: its paid persons within the rights.
    const Result<QList<CardPerson>> found =
        m_env.store->matches(m_env.category, m_env.month, std::nullopt, std::nullopt, dept, m_env.depts);
    if (!found.ok())
        return found.error();
    if (found->isEmpty())
        return refuse(noPerson);
    choice.gSelDept = shell::SelDept{DeptName, 0, m_strDeptCode};
    // A prefix match takes in the sub-departments: "01" also covers "0102". For the root the
    // condition stays unset.
    if (!m_strDeptCode.isEmpty())
        choice.condition = db::Condition::startsWith(u"cDept_Num"_s, m_strDeptCode);
    return choice;
}

} // namespace wj::reports
