#include "reports/manager/tabledefinitions.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/print/printcontrol.h"
#include "reports/manager/schema.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

const QList<WjbTable>& fixedTables()
{
    static const QList<WjbTable> tables = {
        {1, u"工资发放签名表"_s, true}, {2, u"工资发放条"_s, true},      {3, u"工资卡"_s, true},
        {4, u"部门工资汇总表"_s, false}, {5, u"人员类别汇总表"_s, false}, {6, u"条件汇总表"_s, false},
        {7, u"条件统计表"_s, false},     {8, u"条件明细表"_s, true},      {9, u"工资变动明细表"_s, true},
        {10, u"工资变动汇总表"_s, false},
    };
    return tables;
}

namespace {

const QString kColumnSelect =
    u"SELECT iKey, cWjItemTitle, cExpression, iWjItemWidth, iColWidth FROM WA_WjBItemTitle "
    "WHERE cWjGradeNum = ? AND iWjBName_id = ? ORDER BY iKey"_s;

WjbTable tableOf(const QList<QVariant>& row)
{
    return {row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt() != 0};
}

struct SeedItem
{
    QString name;
    bool number = false;
    int length = 0;
};

} // namespace

TableDefinitions::TableDefinitions(db::SuiteDatabase& db)
    : m_db(db)
{
}

Result<QList<WjbTable>> TableDefinitions::initialise(const QString& category)
{
    if (Status upkept = createReportTables(m_db); !upkept.ok())
        return logged(lcReports(), upkept.error(), u"payroll-table schema upkeep"_s);
    const Status seeded = db::withTransaction(m_db, [&]() -> Status {
        // SQLite's write transaction already runs alone; PostgreSQL's are made to
        // queue behind the category's row.
        if (m_db.backend() == db::Backend::Postgres)
            if (const Result<db::Rows> locked =
                    m_db.rows(u"SELECT cWjGradeNum FROM WA_account WHERE cWjGradeNum = ? FOR UPDATE"_s, {category});
                !locked.ok())
                return locked.error();
        const Result<bool> named =
            m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjBName WHERE cWjGradeNum = ?"_s, 1), {category});
        if (!named.ok())
            return named.error();
        if (!*named)
            if (Status s = SeedWjbNames(category); !s.ok())
                return s;
        const Result<bool> columned = m_db.exists(
            m_db.dialect().limit(u"SELECT 1 FROM WA_WjBItemTitle WHERE cWjGradeNum = ?"_s, 1), {category});
        if (!columned.ok())
            return columned.error();
        if (!*columned)
            return SeedWjbColumns(category);
        return {};
    });
    if (!seeded.ok())
        return logged(lcReports(), seeded.error(), u"seeding the payroll tables of category "_s + category);
    return tables(category);
}

Status TableDefinitions::SeedWjbNames(const QString& category)
{
    for (const WjbTable& t : fixedTables())
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES (?, ?, ?, ?)"_s,
                {category, t.id, t.name, t.detail ? -1 : 0});
            !r)
            return r;
    return {};
}

Status TableDefinitions::SeedWjbColumns(const QString& category)
{
    const Result<db::Rows> read = m_db.rows(
        u"SELECT WA_WjtblSet.cSetWjItemName, WA_WjtblSet.iSetWjItemStyle, WA_WjtblSet.iSetWjItemLenth "
        "FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id "
        "WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder, WA_WjItem.iWjItem_id"_s,
        {category});
    if (!read.ok())
        return read.error();
    QList<SeedItem> items;
    for (const QList<QVariant>& r : *read)
        items.append({r.value(0).toString(), r.value(1).toInt() == 0, r.value(2).toInt()});

    struct Row
    {
        int table;
        QString title;
        QVariant expression;
        int width;
    };
    QList<Row> rows;
    const auto fixed = [&](int table, const QString& word) { rows.append({table, word, word, 6}); };
    const auto everyItem = [&](int table, bool numbersOnly) {
        for (const SeedItem& item : items)
            if (item.number || !numbersOnly)
                rows.append({table, item.name, item.name, item.length});
    };
    fixed(1, u"人员编号"_s);
    fixed(1, u"姓名"_s);
    everyItem(1, false);
    rows.append({1, u"签名"_s, QVariant(QMetaType(QMetaType::QString)), 6});
    fixed(2, u"人员编号"_s);
    fixed(2, u"姓名"_s);
    everyItem(2, false);
    everyItem(3, false);
    everyItem(4, true);
    everyItem(5, true);
    fixed(6, u"部门"_s);
    fixed(6, u"人员类别"_s);
    fixed(6, u"人数"_s);
    everyItem(6, true);
    everyItem(7, true);
    fixed(8, u"人员编号"_s);
    fixed(8, u"姓名"_s);
    everyItem(8, false);

    for (const Row& r : rows)
        if (const db::ExecResult w = m_db.execute(
                u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, iWjItemWidth) "
                "VALUES (?, ?, ?, ?, ?)"_s,
                {category, r.table, r.title, r.expression, r.width});
            !w)
            return w;
    return {};
}

Result<QList<WjbTable>> TableDefinitions::tables(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjBName_id, cWjBName, bMXBHZB FROM WA_WjBName WHERE cWjGradeNum = ? ORDER BY iWjBName_id"_s,
        {category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the payroll tables"_s);
    QList<WjbTable> out;
    for (const QList<QVariant>& r : *rows)
        out << tableOf(r);
    return out;
}

Result<std::optional<WjbTable>> TableDefinitions::table(const QString& category, int id)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjBName_id, cWjBName, bMXBHZB FROM WA_WjBName WHERE iWjBName_id = ? AND cWjGradeNum = ?"_s,
        {id, category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading a payroll table"_s);
    if (rows->isEmpty())
        return std::optional<WjbTable>{};
    return std::optional<WjbTable>{tableOf(rows->first())};
}

Result<QList<WjbColumn>> TableDefinitions::columns(const QString& category, int id)
{
    const Result<db::Rows> rows = m_db.rows(kColumnSelect, {category, id});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the columns of a payroll table"_s);
    QList<WjbColumn> out;
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2), r.value(3).toInt(), r.value(4)});
    return out;
}

Result<QStringList> TableDefinitions::rememberedDepts(const QString& category, int id, const QString& machine,
                                                      const shell::AuthList& rights)
{
    if (rights.isNone())
        return QStringList();
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cDept_Num FROM WA_WjBItemDept WHERE iWjBName_id = ? AND cMachine = ? AND cWjGradeNum = ? "
        "ORDER BY iKey"_s,
        {id, machine, category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the remembered departments"_s);
    QStringList out;
    for (const QList<QVariant>& r : *rows)
        if (const QString code = r.value(0).toString(); rights.contains(code))
            out << code;
    return out;
}

Status TableDefinitions::rememberDepts(const QString& category, int id, const QString& machine,
                                       const QStringList& codes)
{
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_WjBItemDept WHERE iWjBName_id = ? AND cMachine = ? AND cWjGradeNum = ?"_s,
                {id, machine, category});
            !r)
            return r;
        for (const QString& code : codes)
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) VALUES (?, ?, ?, ?)"_s,
                    {category, id, machine, code});
                !r)
                return r;
        return {};
    });
    if (!saved.ok())
        return logged(lcReports(), saved.error(), u"remembering the chosen departments"_s);
    return saved;
}

Status TableDefinitions::storeColumnWidth(qint64 key, int twips)
{
    return m_db.execute(u"UPDATE WA_WjBItemTitle SET iColWidth = ? WHERE iKey = ?"_s, {twips, key});
}

void SyncColWidths(TableDefinitions& definitions, const QString& category, bool load, int tableId,
                   print::GridAccess& grid)
{
    const Result<QList<WjbColumn>> columns = definitions.columns(category, tableId);
    if (!columns.ok() || columns->isEmpty())
        return;
    const qsizetype rows = columns->size();
    const int n = tableId == 8 ? 3 : int(std::min<qsizetype>(rows, grid.cols()));
    for (int c = 0; c < n; ++c) {
        // No row for the column, or a column the grid lacks: that step is passed over.
        if (c >= rows || c >= grid.cols()) {
            qCDebug(lcReports) << "column widths: no column" << c << "of table" << tableId;
            continue;
        }
        const WjbColumn& column = columns->at(c);
        if (load) {
            const int stored = column.colWidth.isNull() ? 0 : column.colWidth.toInt();
            grid.setColWidth(c, stored == 0 ? kDefaultColWidth : stored);
        } else if (Status s = definitions.storeColumnWidth(column.key, grid.colWidth(c)); !s.ok()) {
            logged(lcReports(), s.error(), u"storing a column width"_s);
        }
    }
    if (load)
        for (int c = n; c < grid.cols(); ++c)
            grid.setColWidth(c, kDefaultColWidth);
}

} // namespace wj::reports
