#include "reports/manager/userreportsources.h"

#include "platform/core/log.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/itemlist.h"
#include "reports/manager/worktable.h"
#include "setup/extrafieldstore.h"
#include "shell/notifier.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kMonths = u"月数"_s;
// The older name of the detail source, whose rows go as well.
const QString kOlderDetail = u"个人明晰数据表"_s;

// A column of a source: its name, the expression that fills it, whether its sums mean something.
struct SourceColumn
{
    QString name;
    QString sql;
    db::ColumnType type = db::ColumnType::Text;
    int decimals = 0;     // an amount's
    bool number = false;  // an item or head count: its sums mean something
};

SourceColumn text(const QString& name, const QString& sql)
{
    return {name, sql};
}
SourceColumn whole(const QString& name, const QString& sql, bool number = false)
{
    return {name, sql, db::ColumnType::Int, 0, number};
}
SourceColumn flag(const QString& name, const QString& sql)
{
    return {name, sql, db::ColumnType::Flag};
}

struct Source
{
    QString table;
    QString define;
    QList<SourceColumn> columns; // 月数 not included: the statement adds it
    QString base;                // the table whose rows the source copies, one row each
    QString joins;               // what follows the base in FROM … WHERE …, with the values of its placeholders
    QVariantList params;
    QStringList order;
    // The base is read whole rather than through an index: see fillSql.
    bool scan = false;

    QString from() const { return u" FROM "_s + base + joins; }
};

// The category's person file entries and departments, each with the name it
// lends the payroll rows, in TEMP tables of the run: a payroll row then finds
// its entry and its department in one search each of a small table, where the
// account's tables took five (the person file's index and wide row, its
// category, the category's department and the department's name).
const QString kPersons = u"WATmp_UseRepPsn"_s;
const QString kDepartments = u"WATmp_UseRepDept"_s;

// Payroll rows joined with their person file entry (same category, number and
// name), the entry's person category and the category's department, if any:
// a department or person category deleted since leaves its rows, unnamed.
const QString kDataJoins = u" INNER JOIN "_s + kPersons + u" p ON p.cPsn_Num = WA_WjData.cPsn_Num "
                           "AND p.cPsn_Name = WA_WjData.cPsn_Name LEFT JOIN "_s + kDepartments
                           + u" d ON d.cDept_Num = WA_WjData.cDept_Num WHERE WA_WjData.cWjGradeNum = ?"_s;
// Summary rows with their person category and department, if any, as above.
const QString kSummaryJoins =
    u" LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjHZB.iPsnGrd_id "
    "LEFT JOIN Department ON Department.cDepCode = WA_WjHZB.cDept_Num "
    "WHERE WA_WjHZB.cWjGradeNum = ?"_s;

QString quoted(const QString& name)
{
    return db::ident::escapeIdentifier(name);
}

bool clashes(const QStringList& fixed, const QString& name)
{
    const QString n = name.trimmed();
    return std::any_of(fixed.cbegin(), fixed.cend(),
                       [&](const QString& f) { return f.compare(n, Qt::CaseInsensitive) == 0; });
}

// The source's table: its columns named exactly as the operator knows them, 月数 last.
QString createSql(const db::SuiteDatabase& db, const Source& s)
{
    db::TableDef layout(s.table);
    layout.temporary = true;
    // PostgreSQL would bring every amount to a declared numeric(18,d) as it
    // stores it, a call per value over a year's wide rows, and would refuse one
    // the payroll column, widened past 18 digits, holds. The payroll columns
    // already keep the item's decimals, so an undeclared numeric stores the
    // same values. SQLite's affinity is the same either way.
    const int precision = db.backend() == db::Backend::Postgres ? 0 : 18;
    for (const SourceColumn& c : s.columns) {
        db::ColumnDef def = c.type == db::ColumnType::Amount ? db::ColumnDef::amount(quoted(c.name), c.decimals, precision)
                            : c.type == db::ColumnType::Text ? db::ColumnDef::text(quoted(c.name), 255)
                                                              : db::ColumnDef::of(quoted(c.name), c.type);
        layout.col(def);
    }
    layout.col(db::ColumnDef::of(quoted(kMonths), db::ColumnType::Int));
    return db::createTableSql(db.dialect(), layout, false);
}

// Its rows in one statement, each with the number of distinct months among
// them. The count asks each month of the category's rows whether one of them
// passes the source's joins and filters, which stops at the first that does
// (the OFFSET keeps PostgreSQL from turning that into a join over every row);
// counting over the copied rows instead would hold the whole wide copy once
// more before it is written.
// The rows go in unsorted and the order is kept as an index (orderSql): a
// year's wide rows sorted spilled to disk on both backends and cost more than
// the copy. SQLite reads the payroll rows whole: given the rights' key table it
// walks the department index and fetches every row of the year at random.
QString fillSql(const db::SuiteDatabase& db, const Source& s)
{
    QStringList names;
    QStringList select;
    for (const SourceColumn& c : s.columns) {
        names << quoted(c.name);
        select << c.sql + u" AS "_s + quoted(c.name);
    }
    const QString months = u"(SELECT count(*) FROM (SELECT DISTINCT iMonth FROM "_s + s.base
                           + u" WHERE cWjGradeNum = ?) months WHERE EXISTS (SELECT 1"_s + s.from() + u" AND "_s + s.base
                           + u".iMonth = months.iMonth LIMIT 1 OFFSET 0))"_s;
    const QString whole = s.scan && db.backend() == db::Backend::Sqlite ? u" NOT INDEXED"_s : QString();
    return u"INSERT INTO "_s + s.table + u" ("_s + names.join(u", "_s) + u", "_s + quoted(kMonths) + u") SELECT "_s
           + select.join(u", "_s) + u", "_s + months + u" FROM "_s + s.base + whole + s.joins;
}

// The source's order, kept as an index that a report sorted by it reads through.
QString orderSql(const Source& s)
{
    return u"CREATE INDEX "_s + s.table + u"_order ON "_s + s.table + u" ("_s + s.order.join(u", "_s) + u')';
}

// The lookups of kDataJoins, filled from the category; the person entries carry
// the additional fields the person source shows.
Status makeLookups(db::SuiteDatabase& db, const QString& category, const QList<setup::ExtraField>& fields)
{
    db::TableDef persons(kPersons);
    persons.temporary = true;
    persons.col(db::ColumnDef::text(u"cPsn_Num"_s, 10))
        .col(db::ColumnDef::text(u"cPsn_Name"_s, 50))
        .col(db::ColumnDef::text(u"cPsnGrd"_s, 50));
    QStringList extra;
    for (const setup::ExtraField& f : fields) {
        const QString column = db::ident::extraFieldColumn(f.number);
        if (extra.contains(column))
            continue;
        persons.col(db::ColumnDef::text(column, 200));
        extra << column;
    }
    // On SQLite every column is in the index: the joins read the entry from it
    // alone. PostgreSQL joins by hash and takes no more than 32 columns, or
    // 2.7 kB of them, in an index: a long person file would refuse the sources.
    const QStringList key{u"cPsn_Num"_s, u"cPsn_Name"_s};
    persons.indexes.append({kPersons + u"_key"_s, db.isSqlite() ? key + QStringList{u"cPsnGrd"_s} + extra : key});
    db::TableDef depts(kDepartments);
    depts.temporary = true;
    depts.col(db::ColumnDef::text(u"cDept_Num"_s, 20)).col(db::ColumnDef::text(u"cDepName"_s, 255));
    depts.indexes.append({kDepartments + u"_key"_s, {u"cDept_Num"_s, u"cDepName"_s}});

    QString extraSelect;
    for (const QString& c : extra)
        extraSelect += u", WA_psn."_s + c;
    const std::pair<const db::TableDef*, QString> fills[] = {
        {&persons, u"INSERT INTO "_s + kPersons + u" (cPsn_Num, cPsn_Name, cPsnGrd"_s
                       + QString(extraSelect).replace(u"WA_psn."_s, QString()) + u") SELECT WA_psn.cPsn_Num, "
                       "WA_psn.cPsn_Name, WA_grade.cPsnGrd"_s + extraSelect
                       + u" FROM WA_psn LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id "
                         "WHERE WA_psn.cWjGradeNum = ?"_s},
        {&depts, u"INSERT INTO "_s + kDepartments + u" (cDept_Num, cDepName) SELECT WA_Dept.cDept_Num, "
                 "Department.cDepName FROM WA_Dept LEFT JOIN Department ON Department.cDepCode = WA_Dept.cDept_Num "
                 "WHERE WA_Dept.cWjGradeNum = ?"_s},
    };
    for (const auto& [table, fill] : fills) {
        DropTable(db, table->name);
        if (const db::ExecResult r = db.execute(db::createTableSql(db.dialect(), *table, false)); !r)
            return r;
        if (const db::ExecResult r = db.execute(fill, {category}); !r)
            return r;
        for (const QString& index : db::createIndexSql(*table))
            if (const db::ExecResult r = db.execute(index); !r)
                return r;
        // PostgreSQL never gathers a TEMP table's statistics itself.
        if (db.backend() == db::Backend::Postgres)
            if (const db::ExecResult r = db.execute(u"ANALYZE "_s + table->name); !r)
                return r;
    }
    return {};
}

// The values of fillSql's placeholders: the month count's, then the rows'.
QVariantList fillParams(const Source& s, const QString& category)
{
    return QVariantList{category} + s.params + s.params;
}

// A condition over the payroll rows' department, for the operator's department rights.
struct DeptRights
{
    QString sql;
    QVariantList values;
};

Result<DeptRights> deptRights(db::ConditionKeys& keys, const shell::AuthList& depts, shell::AuthColumn column)
{
    if (depts.kind() != shell::AuthList::Kind::Departments) {
        const shell::BoundCondition c = depts.condition(column);
        return DeptRights{c.andClause(), c.values};
    }
    // A long list goes through a key table of the connection.
    const QString sql = shell::authColumnName(column);
    const Result<db::BoundSql> where =
        keys.resolve(db::Condition::in(u"dept"_s, depts.codes()), [&](const QString&) {
            return std::optional(db::ConditionColumn{sql, db::ConditionColumn::Type::Text});
        });
    if (!where.ok())
        return where.error();
    return DeptRights{u" AND ("_s + where->sql + u')', where->values};
}

} // namespace

const QStringList& UserReportSources::detailColumns()
{
    static const QStringList c{u"人员编号"_s, u"姓名"_s, u"部门名称"_s, u"人员类别"_s, u"部门编号"_s, u"月份"_s, kMonths};
    return c;
}

const QStringList& UserReportSources::summaryColumns()
{
    static const QStringList c{u"部门名称"_s, u"人员类别"_s, u"部门编号"_s, u"部门人员类别人数"_s, u"月份"_s, kMonths};
    return c;
}

const QStringList& UserReportSources::personColumns()
{
    static const QStringList c{u"人员编号"_s, u"姓名"_s, u"部门名称"_s, u"人员类别"_s, u"部门编号"_s,
                               u"调出"_s,     u"停发"_s, u"月份"_s,     kMonths};
    return c;
}

QString UserReportSources::clashText(const QString& prefix, const QString& name)
{
    return prefix + name + u"] 与系统默认项名称相同。  "_s + QChar(13) + u"可能导致无法设置工资报表或所设置的表格不能使用。"_s;
}

QString UserReportSources::failedText(const QString& reason)
{
    return u"数据源生成失败："_s + reason;
}

UserReportSources::UserReportSources(UserReportEnv env)
    : m_env(std::move(env))
{
}

void UserReportSources::say(const QString& text, int icon)
{
    if (m_env.notifier)
        m_env.notifier->notify(text, static_cast<Icon>(icon), u"工资管理"_s);
}

InitRepOutcome UserReportSources::fail(const Error& error, const QString& doing)
{
    const Error& e = logged(lcReports(), error, doing);
    say(failedText(e.detail.isEmpty() ? e.message : e.detail), int(Icon::Critical));
    return InitRepOutcome::Failed;
}

InitRepOutcome UserReportSources::InitRep()
{
    db::SuiteDatabase& db = *m_env.db;
    const Result<QList<ItemListRow>> items = ItemListSql(db, m_env.category, m_env.items);
    if (!items.ok())
        return fail(items.error(), u"reading the category's items"_s);
    const Result<QList<setup::ExtraField>> fields = setup::ExtraFieldStore(db).read();
    if (!fields.ok())
        return fail(fields.error(), u"reading the additional personnel fields"_s);

    // Names first: a clash builds nothing and writes nothing.
    const auto clash = [&](const QString& prefix, const QString& name) {
        say(clashText(prefix, name), int(Icon::Critical));
        return InitRepOutcome::NameClash;
    };
    for (const ItemListRow& item : *items)
        if (clashes(detailColumns(), item.ch2))
            return clash(u"工资项目中 ["_s, item.ch2);
    for (const ItemListRow& item : *items)
        if (clashes(summaryColumns(), item.ch2))
            return clash(u"工资汇总表中 ["_s, item.ch2);
    for (const setup::ExtraField& f : *fields)
        if (clashes(personColumns(), f.name))
            return clash(u"人员附加信息中 ["_s, f.name);
    const auto unusable = [](const QString& name) { return quoted(name).isEmpty(); };
    for (const ItemListRow& item : *items)
        if (unusable(item.ch2))
            return fail(Error::invalid(item.ch2, u"名称不能作为列名：["_s + item.ch2 + u']'), u"naming the columns"_s);
    for (const setup::ExtraField& f : *fields)
        if (unusable(f.name))
            return fail(Error::invalid(f.name, u"名称不能作为列名：["_s + f.name + u']'), u"naming the columns"_s);

    db::ConditionKeys keys(db);
    const QString data = u"WA_WjData"_s;
    Source detail{QString::fromUtf16(kDetailSource.table), QString::fromUtf16(kDetailSource.define), {}, data, {}, {}, {}, true};
    Source summary{QString::fromUtf16(kSummarySource.table), QString::fromUtf16(kSummarySource.define), {}, u"WA_WjHZB"_s,
                   {}, {}, {}};
    Source person{QString::fromUtf16(kPersonSource.table), QString::fromUtf16(kPersonSource.define), {}, data, {}, {}, {}, true};
    const QList<SourceColumn> who{text(u"人员编号"_s, u"WA_WjData.cPsn_Num"_s), text(u"姓名"_s, u"WA_WjData.cPsn_Name"_s),
                                  text(u"部门名称"_s, u"d.cDepName"_s), text(u"人员类别"_s, u"p.cPsnGrd"_s),
                                  text(u"部门编号"_s, u"WA_WjData.cDept_Num"_s)};
    detail.columns = who;
    detail.columns << whole(u"月份"_s, u"WA_WjData.iMonth"_s);
    summary.columns = {text(u"部门名称"_s, u"Department.cDepName"_s), text(u"人员类别"_s, u"WA_grade.cPsnGrd"_s),
                       text(u"部门编号"_s, u"WA_WjHZB.cDept_Num"_s),
                       whole(u"部门人员类别人数"_s, u"WA_WjHZB.iPsnAmt"_s, true), whole(u"月份"_s, u"WA_WjHZB.iMonth"_s)};
    person.columns = who;
    person.columns << flag(u"调出"_s, u"WA_WjData.bDCBZ"_s) << flag(u"停发"_s, u"WA_WjData.bTFBZ"_s)
                   << whole(u"月份"_s, u"WA_WjData.iMonth"_s);
    for (const ItemListRow& item : *items) {
        const bool number = item.ch3 == 0;
        const auto column = [&](const QString& sql) {
            return number ? SourceColumn{item.ch2, sql, db::ColumnType::Amount, std::clamp(item.iDecimal, 0, 6), true}
                          : text(item.ch2, sql);
        };
        detail.columns << column(u"WA_WjData."_s + db::ident::itemColumn(item.ch1));
        summary.columns << column(u"WA_WjHZB."_s + db::ident::itemGroupColumn(item.ch1));
    }
    for (const setup::ExtraField& f : *fields)
        person.columns << text(f.name, u"p."_s + db::ident::extraFieldColumn(f.number));
    detail.order = {quoted(u"部门编号"_s), quoted(u"人员编号"_s)};
    person.order = detail.order;
    summary.order = {quoted(u"部门编号"_s), quoted(u"人员类别"_s)};

    // Which sources came out empty; the transaction then rolls back.
    enum class Empty { None, Data, Summary };
    Empty empty = Empty::None;
    const Status made = db::withTransaction(db, [&]() -> Status {
        const Result<DeptRights> dataDepts = deptRights(keys, m_env.depts, shell::AuthColumn::WjDataDept);
        const Result<DeptRights> sumDepts = deptRights(keys, m_env.depts, shell::AuthColumn::SummaryDept);
        if (!dataDepts.ok())
            return dataDepts.error();
        if (!sumDepts.ok())
            return sumDepts.error();
        // Hash joins throughout: the person join's estimate (number and name
        // matched apart) comes out at a handful of rows, and the planner then
        // looks up each of a year's rows in every small table by its index.
        // Compiling the wide copy took longer than the query saved.
        if (db.backend() == db::Backend::Postgres)
            for (const QString& set : {u"SET LOCAL enable_nestloop = off"_s, u"SET LOCAL jit = off"_s})
                if (const db::ExecResult r = db.execute(set); !r)
                    return r;
        if (const Status made = makeLookups(db, m_env.category, *fields); !made.ok())
            return made;
        // The person source keeps stopped and transferred persons; the detail source does not.
        detail.joins = kDataJoins
                      + u" AND (WA_WjData.bTFBZ = 0 OR WA_WjData.bTFBZ IS NULL)"
                        " AND (WA_WjData.bDCBZ = 0 OR WA_WjData.bDCBZ IS NULL)"_s
                      + dataDepts->sql;
        detail.params = QVariantList{m_env.category} + dataDepts->values;
        person.joins = kDataJoins + dataDepts->sql;
        person.params = detail.params;
        summary.joins = kSummaryJoins + sumDepts->sql;
        summary.params = QVariantList{m_env.category} + sumDepts->values;
        for (const Source* s : {&detail, &summary, &person}) {
            DropTable(db, s->table);
            if (const db::ExecResult r = db.execute(createSql(db, *s)); !r)
                return r.failure();
            if (const db::ExecResult r = db.execute(fillSql(db, *s), fillParams(*s, m_env.category)); !r)
                return r.failure();
            if (const db::ExecResult r = db.execute(orderSql(*s)); !r)
                return r.failure();
            if (s == &person)
                break;
            const Result<bool> any = db.exists(db.dialect().limit(u"SELECT 1 FROM "_s + s->table, 1));
            if (!any.ok())
                return any.error();
            if (!*any) {
                empty = s == &detail ? Empty::Data : Empty::Summary;
                return Error{ErrorKind::Refused, {}, {}};
            }
        }
        DropTable(db, kPersons);
        DropTable(db, kDepartments);
        return {};
    });
    if (empty != Empty::None) {
        say(empty == Empty::Data ? u"当前无数据。  "_s : u"当前无工资汇总数据。  "_s, int(Icon::Critical));
        return empty == Empty::Data ? InitRepOutcome::NoData : InitRepOutcome::NoSummary;
    }
    if (!made.ok())
        return fail(made.error(), u"making the user reports' data sources"_s);

    if (m_env.lockDictionary && !m_env.lockDictionary())
        return InitRepOutcome::LockRefused;
    const Status registered = db::withTransaction(db, [&]() -> Status {
        if (const db::ExecResult r = db.execute(u"DELETE FROM RPT_GrpDEF WHERE SystemID = 'WA'"_s); !r)
            return r;
        if (const db::ExecResult r = db.execute(u"DELETE FROM RPT_ItmDEF WHERE TableDef IN (?, ?, ?, ?)"_s,
                                                {kOlderDetail, detail.define, summary.define, person.define});
            !r)
            return r;
        db::BulkInsert rows(db, u"RPT_ItmDEF"_s,
                            {{u"FieldName"_s}, {u"TableName"_s}, {u"FieldDef"_s}, {u"TableDef"_s},
                             {u"iFieldType"_s, db::BulkColumn::Kind::Number}});
        if (!rows.isValid())
            return rows.failure();
        for (const Source* s : {&detail, &summary, &person}) {
            if (const db::ExecResult r = db.execute(
                    u"INSERT INTO RPT_GrpDEF (SystemID, TableName, TableDefine, GroupDefine) VALUES ('WA', ?, ?, '工资')"_s,
                    {s->table, s->define});
                !r)
                return r;
            QList<SourceColumn> columns = s->columns;
            columns << whole(kMonths, {});
            for (const SourceColumn& c : columns)
                if (const db::ExecResult r = rows.add({c.name, s->table, c.name, s->define, c.number ? 0 : 1}); !r)
                    return r;
        }
        return rows.finish();
    });
    if (m_env.unlockDictionary)
        m_env.unlockDictionary();
    if (!registered.ok())
        return fail(registered.error(), u"registering the data sources in the report dictionary"_s);
    return InitRepOutcome::Built;
}

} // namespace wj::reports
