/*
 * Keeps one payroll category's list of persons for the business month and shows it in a table
 * model. Two queries drive the list: an unfiltered base and the one in force, which is copied from
 * the base and may carry a condition. prepare() must build them before open() reads rows through
 * the store, and each successful read puts the position back at the first row. Deletion runs
 * through the same store and then rereads. The model holds its own rows and field names, so its
 * owner must hand them over again after a reread or a change of fields.
 */
#include "personnel/personlist.h"

#include "platform/core/log.h"
#include "setup/extrafieldstore.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/statustexts.h"

#include <optional>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

ListContext ListContext::of(const shell::LoginContext& login, const shell::Grade& grade)
{
    ListContext c;
    c.category = grade.cWjGradeNum;
    c.month = login.giMonth;
    c.lastMonth = grade.iLastMonth;
    c.accYear = login.giAccYear;
    c.bizYear = login.giBizYear;
    c.bizMonth = login.giBizMonth;
    return c;
}

PersonList::PersonList(PersonStore& store, ListContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

bool PersonList::readOnly() const
{
    // Editable only while the last month lies before the business month: 3 against 4 may be
    // edited, 4 against 4 may not.
    return !(m_context.lastMonth < m_context.month && m_context.category != u"998"_s);
}

Status PersonList::prepare()
{
    // Starts from a blank query, so a condition or fields from an earlier run cannot linger.
    SqlPsnall = ListQuery{};
    SqlPsnall.category = m_context.category;
    SqlPsnall.month = m_context.month;
    SqlPsnall.depts = m_context.depts;
    if (Status fields = refreshFields(); !fields.ok())
        return fields;
    // Copied last, once the base has its additional fields; this also drops any filter set before.
    SqlPsnfilter = SqlPsnall;
    return {};
}

Status PersonList::refreshFields()
{
    const Result<QList<setup::ExtraField>> fields = setup::ExtraFieldStore(m_store.database()).read();
    if (!fields.ok()) {
        m_error = fields.error().text();
        return fields.error();
    }
    // Reached only after a successful read, so a failure leaves the fields and both queries as
    // they were. Rows already loaded keep their old extras until the list is opened again.
    m_fields = fields.value();
    QList<int> numbers;
    for (const setup::ExtraField& f : m_fields)
        numbers << f.number;
    SqlPsnall.extraFields = numbers;
    SqlPsnfilter.extraFields = numbers;
    return {};
}

Status PersonList::open(const std::function<void(int, int)>& progress)
{
    Result<PagedRows<PersonRow>> rows = m_store.list(SqlPsnfilter, progress);
    if (!rows.ok()) {
        m_error = rows.error().text();
        return rows.error();
    }
    m_rows = std::move(rows).value();
    m_pos = m_rows.isEmpty() ? -1 : 0;
    return {};
}

Status PersonList::applyFilter(const db::Condition& condition)
{
    // Built from the base rather than the filter in force, so a second filter replaces the first
    // instead of narrowing it.
    ListQuery query = SqlPsnall;
    query.condition = condition;
    Result<PagedRows<PersonRow>> rows = m_store.list(query);
    if (!rows.ok()) {
        m_error = rows.error().text();
        return rows.error();
    }
    SqlPsnfilter = std::move(query);
    m_rows = std::move(rows).value();
    m_pos = m_rows.isEmpty() ? -1 : 0;
    return {};
}

Status PersonList::clearFilter()
{
    SqlPsnfilter = SqlPsnall;
    return open();
}

void PersonList::setPosition(int pos)
{
    // The empty case comes first because std::clamp needs its lower bound not above its upper one,
    // and count() - 1 would be -1. moveLast() on an empty list relies on this.
    m_pos = m_rows.isEmpty() ? -1 : std::clamp(pos, 0, count() - 1);
}

const PersonRow* PersonList::current() const
{
    return m_pos >= 0 && m_pos < count() ? &m_rows[m_pos] : nullptr;
}

PersonList::DeleteOutcome PersonList::deletePerson(int line, const std::function<bool()>& askYes,
                                                   shell::TaskGate* tasks)
{
    if (m_rows.isEmpty())
        return DeleteOutcome::NotAsked;
    const int index = std::clamp(line, 1, count()) - 1;
    if (!askYes())
        return DeleteOutcome::Declined;
    const PersonRow person = m_rows[index];
    // Told before the task is taken; the deletion's transaction asks again.
    const Result<bool> data = m_store.hasPayrollData(m_context.category, person.number);
    if (!data.ok()) {
        m_error = shell::failureText(lcPersonnel(), data.error(), u"reading a person's payroll data"_s);
        return DeleteOutcome::Failed;
    }
    if (*data)
        return DeleteOutcome::HasData;

    // The deletion's task beside the list's: given up meanwhile, the list's
    // could go to another workstation and this list would edit on without it.
    const std::optional<Result<shell::MonthWritten>> removed = [&]() -> std::optional<Result<shell::MonthWritten>> {
        // Lives only inside the lambda, so it is gone before the list is reread. The empty
        // optional tells a refused task from an error of the store.
        const shell::StepTask step(tasks, u"WA03012"_s);
        if (!step.held())
            return std::nullopt;
        return m_store.remove({m_context.category, m_context.month, m_context.accYear}, person.number, person.name);
    }();
    if (!removed)
        return DeleteOutcome::TaskRefused;
    // Another workstation saved his pay since the check above.
    if (removed->is(ErrorKind::Refused))
        return DeleteOutcome::HasData;
    // Refused is an error as well, so it has to be sorted out before this general test or it would
    // end as Failed.
    if (!removed->ok()) {
        m_error = shell::failureText(lcPersonnel(), removed->error(), u"deleting a person"_s);
        return DeleteOutcome::Failed;
    }
    // A closed month arrives as a successful result with a flag, hence a test of its own after the
    // errors.
    if ((*removed)->monthClosed) {
        m_error = shell::monthAlreadyClosedText();
        return DeleteOutcome::MonthClosed;
    }
    const int keep = index;
    if (!open().ok())
        return DeleteOutcome::Failed;
    // open() went back to the first row. The old index now names the person who followed; after
    // deleting the last of 5, index 4 is clamped to 3.
    setPosition(keep);
    return DeleteOutcome::Deleted;
}

void PersonList::fillPrintHead(shell::PrnHead& head, const QString& countLabel) const
{
    // Skips the four characters of the prefix that countText() puts first: "总人数：25" gives "25".
    head.cPsnAmt = countLabel.mid(4);
    head.cDate = QString::number(m_context.bizYear) + u"年"_s + QString::number(m_context.bizMonth) + u"月"_s;
    head.cFlag = u"工资打印标志"_s;
    // Never the previous report's title.
    head.cTitle = u"人员档案"_s;
}

// --- the grid's model ---------------------------------------------------------

namespace {

// Has to agree with the headers, the widths and the cases of text(). Additional fields start at
// this column, so column 9 shows extras entry 0.
constexpr int kFixedColumns = 9;

} // namespace

PersonListModel::PersonListModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

QStringList PersonListModel::fixedHeaders()
{
    return {u"部门名称"_s, u"人员编号"_s, u"人员姓名"_s, u"人员类别"_s, u"账号"_s,
            u"中方人员"_s, u"是否计税"_s, u"工资停发"_s, u"进入日期"_s};
}

int PersonListModel::columnWidth(int col)
{
    static const int widths[kFixedColumns] = {1950, 1200, 1200, 1200, 1950, 1200, 1200, 1200, 1200};
    return col < kFixedColumns ? widths[col] : 1500;
}

Qt::Alignment PersonListModel::columnAlignment(int col)
{
    const bool centred = col >= 5 && col <= 8;
    return (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

void PersonListModel::setFields(const QStringList& fieldNames)
{
    beginResetModel();
    m_fieldNames = fieldNames;
    endResetModel();
}

void PersonListModel::setRows(const PagedRows<PersonRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    m_provisional.clear();
    endResetModel();
}

void PersonListModel::appendProvisional(const PersonRow& row)
{
    const bool wasEmpty = personCount() == 0;
    // An empty list already shows one blank line, so row 0 is announced as changed; announcing an
    // insertion would make views count two lines.
    if (wasEmpty) {
        // The empty list's line becomes the new person's.
        m_provisional.append(row);
        Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
        return;
    }
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_provisional.append(row);
    endInsertRows();
}

int PersonListModel::personCount() const
{
    return static_cast<int>(m_rows.size() + m_provisional.size());
}

int PersonListModel::rowCount(const QModelIndex& parent) const
{
    // At least one line, even without persons; rowAt() then returns null for it and text() gives
    // an empty string. A valid parent has no children, as the table is flat.
    return parent.isValid() ? 0 : std::max(1, personCount());
}

int PersonListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFixedColumns + static_cast<int>(m_fieldNames.size());
}

const PersonRow* PersonListModel::rowAt(int row) const
{
    const int stored = static_cast<int>(m_rows.size());
    if (row < stored)
        return &m_rows.at(row);
    // Provisional persons follow the stored ones: with 10 stored, row 11 is provisional entry 1.
    row -= stored;
    return row < m_provisional.size() ? &m_provisional[row] : nullptr;
}

QString PersonListModel::text(int row, int col) const
{
    const PersonRow* p = rowAt(row);
    if (!p)
        return {};
    switch (col) {
    case 0:
        return p->deptName;
    case 1:
        return p->number;
    case 2:
        return p->name;
    case 3:
        return p->grade;
    case 4:
        return p->account;
    case 5:
        // The column asks whether the person is Chinese staff, so the foreign flag is shown
        // inverted.
        return p->foreign ? u"否"_s : u"是"_s;
    case 6:
        return p->taxed ? u"是"_s : u"否"_s;
    case 7:
        // A transfer outranks a stop: with both flags set the cell reads "调出".
        return p->transferred ? u"调出"_s : (p->stopped ? u"是"_s : u"否"_s);
    case 8:
        return p->inTime.isValid() ? p->inTime.toString(u"yyyy-M-d"_s) : QString();
    default:
        // Extras are matched to headers by order alone, so rows and field names must come from the
        // same field list. value() yields an empty text where a row has fewer extras.
        return p->extras.value(col - kFixedColumns);
    }
}

QVariant PersonListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(index.column()));
    return {};
}

QVariant PersonListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        if (section < kFixedColumns)
            return fixedHeaders().value(section);
        return m_fieldNames.value(section - kFixedColumns);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

} // namespace wj::personnel
