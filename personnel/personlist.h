#pragma once

#include "personnel/personrecord.h"
#include "personnel/personstore.h"
#include "setup/extrafieldstore.h"
#include "shell/printservice.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace wj::shell {
class TaskGate;
struct Grade;
struct LoginContext;
}

namespace wj::personnel {

// What the list needs of the run.
struct ListContext
{
    QString category;
    int month = 0;      // giMonth
    int lastMonth = 0;  // gGrade.iLastMonth
    int accYear = 0;    // giAccYear
    int bizYear = 0;
    int bizMonth = 0;
    shell::AuthList depts = shell::AuthList::all();

    // The run's open category and business month; every department.
    static ListContext of(const shell::LoginContext& login, const shell::Grade& grade);
};

// The personnel list without its window: the list queries (SqlPsnall, SqlPsnfilter),
// the person recordset RS_Psn (record r is grid line r) with its moves, the
// read-only decision and the deletion.
class PersonList
{
public:
    PersonList(PersonStore& store, ListContext context);

    const ListContext& context() const { return m_context; }
    PersonStore& store() { return m_store; }

    // The business month is closed or the category is the summary '998': nothing may change.
    bool readOnly() const;

    // Reads the additional fields and builds SqlPsnall and SqlPsnfilter.
    Status prepare();
    // Reads the additional fields again and puts them into both queries (RefreshPsnGrid).
    Status refreshFields();
    const QList<setup::ExtraField>& fields() const { return m_fields; }

    ListQuery SqlPsnall;
    ListQuery SqlPsnfilter;

    // Opens RS_Psn from SqlPsnfilter; progress as PersonStore::list.
    Status open(const std::function<void(int, int)>& progress = {});

    // 确认 of "数据筛选": SqlPsnall when the condition is empty, else the
    // filtered query; RS_Psn is opened from it and it becomes SqlPsnfilter.
    // When it cannot be opened both stay as they were and the reason comes back.
    Status applyFilter(const db::Condition& condition);
    // After a replace: SqlPsnfilter and RS_Psn from SqlPsnall.
    Status clearFilter();

    // RS_Psn: every person's line, its columns read with its page when first asked for.
    const PagedRows<PersonRow>& rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int position() const { return m_pos; }
    void setPosition(int pos);
    const PersonRow* current() const;
    void moveFirst() { setPosition(0); }
    void moveLast() { setPosition(count() - 1); }
    bool atFirst() const { return m_pos <= 0; }
    bool atLast() const { return m_pos >= count() - 1; }

    // Deletion.
    enum class DeleteOutcome
    {
        NotAsked,   // nothing to delete
        Declined,   // the operator answered No
        HasData,    // "已有工资数据，不能删除当前人员！"
        TaskRefused,
        MonthClosed, // another workstation closed the month: nothing deleted
        Failed,     // the database's reason in lastError()
        Deleted,
    };
    // Deletes the person of list line `line` (1 …): asks, checks the payroll data, swaps
    // the list's task for the deletion's, deletes in one transaction and reopens RS_Psn.
    DeleteOutcome deletePerson(int line, const std::function<bool()>& askYes, shell::TaskGate* tasks);
    QString lastError() const { return m_error; }

    // The print header: the bare count, "2025年3月" and the ordinary flag.
    void fillPrintHead(shell::PrnHead& head, const QString& countLabel) const;

    // The count label's text.
    static QString countText(int count) { return QStringLiteral("总人数：") + QString::number(count); }

private:
    PersonStore& m_store;
    ListContext m_context;
    QList<setup::ExtraField> m_fields;
    PagedRows<PersonRow> m_rows;
    int m_pos = -1;
    QString m_error;
};

// The grid's model: one line per person, values formatted when drawn; an empty list
// shows one empty line. New persons of the card show as extra last lines until the
// list is filled again.
class PersonListModel final : public QAbstractTableModel
{
public:
    explicit PersonListModel(QObject* parent = nullptr);

    // The header of 9 + n columns and the rows.
    void setFields(const QStringList& fieldNames);
    // A copy (shared until the list reads again), so that RS_Psn may be reopened under it.
    void setRows(const PagedRows<PersonRow>& rows);
    // Adds a line at once (a new person of the card).
    void appendProvisional(const PersonRow& row);
    // Lines shown: persons and provisional lines; the empty list counts none.
    int personCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column texts and properties.
    static QStringList fixedHeaders();
    static int columnWidth(int col); // twips
    static Qt::Alignment columnAlignment(int col);
    QString text(int row, int col) const;

private:
    const PersonRow* rowAt(int row) const;

    PagedRows<PersonRow> m_rows;
    QList<PersonRow> m_provisional;
    QStringList m_fieldNames;
};

} // namespace wj::personnel
