#include "reports/manager/worktable.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/notifier.h"

#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

QString badColumnText(const QString& title)
{
    return u"栏目'"_s + title + u"'的加减项设置不正确!"_s;
}

QString buildFailedText(const QString& reason)
{
    return u"工资表数据生成失败："_s + reason;
}

namespace {

const QString kTitle = u"工资表"_s;

// The build's fields and the SQL each stands for.
db::ColumnResolver fieldResolver(const ItemCatalog& items, bool summary)
{
    return [&items, summary](const QString& field) -> std::optional<db::ConditionColumn> {
        using T = db::ConditionColumn::Type;
        const QString base = summary ? u"WA_WjHZB."_s : u"WA_WjData."_s;
        static const QHash<QString, std::pair<QString, T>> detail = {
            {u"cPsn_Num"_s, {u"WA_WjData.cPsn_Num"_s, T::Text}},
            {u"cPsn_Name"_s, {u"WA_WjData.cPsn_Name"_s, T::Text}},
            {u"cDept_Num"_s, {u"WA_WjData.cDept_Num"_s, T::Text}},
            {u"cDepName"_s, {u"Department.cDepName"_s, T::Text}},
            {u"iPsnGrd_id"_s, {u"WA_WjData.iPsnGrd_id"_s, T::Number}},
            {u"cPsnGrd"_s, {u"WA_grade.cPsnGrd"_s, T::Text}},
            {u"iMonth"_s, {u"WA_WjData.iMonth"_s, T::Number}},
        };
        static const QHash<QString, std::pair<QString, T>> sum = {
            {u"cDept_Num"_s, {u"WA_WjHZB.cDept_Num"_s, T::Text}},
            {u"cDepName"_s, {u"Department.cDepName"_s, T::Text}},
            {u"iPsnGrd_id"_s, {u"WA_WjHZB.iPsnGrd_id"_s, T::Number}},
            {u"cPsnGrd"_s, {u"WA_grade.cPsnGrd"_s, T::Text}},
            {u"iMonth"_s, {u"WA_WjHZB.iMonth"_s, T::Number}},
            {u"iPsnAmt"_s, {u"WA_WjHZB.iPsnAmt"_s, T::Number}},
        };
        const auto& fixed = summary ? sum : detail;
        if (const auto it = fixed.constFind(field); it != fixed.cend())
            return db::ConditionColumn{it->first, it->second};
        const int id = db::ident::itemIdOfColumn(field);
        const bool group = field.startsWith(u"FG_"_s, Qt::CaseInsensitive);
        if (id <= 0 || group != summary || !items.inCategory(id))
            return std::nullopt;
        const CatalogItem* item = items.byId(id);
        if (!item)
            return std::nullopt;
        const QString column = summary ? db::ident::itemGroupColumn(id) : db::ident::itemColumn(id);
        return db::ConditionColumn{base + column, item->style == 0 ? T::Number : T::Text};
    };
}

// The work table in the connection's temporary schema, for statements that must
// not reach a permanent table of the same name.
QString temporaryName(const db::SuiteDatabase& db, const QString& name)
{
    return (db.backend() == db::Backend::Postgres ? u"pg_temp."_s : u"temp."_s) + name;
}

// A number column of the work table. PostgreSQL would bring every value of a
// numeric(18,6) column to that scale as it stores it, a call per value that
// took half of a year's build; items hold six decimals at most, so an
// undeclared scale stores the same amounts. SQLite's affinity is the same
// either way.
db::ColumnDef numberColumn(const db::SuiteDatabase& db, const QString& name)
{
    return db::ColumnDef::amount(name, 6, db.backend() == db::Backend::Postgres ? 0 : 18);
}

struct Planned
{
    WjbBuildFacts facts;
    ColumnRights rights;
    int hasPsnNum = -1;
    int nonZero = -1;
    QList<db::ColumnDef> columns; // C_0 …
    QStringList insert;           // C_i with a value
    QStringList select;           // its expression
    QList<int> dates;
};

} // namespace

WorkTableBuilder::WorkTableBuilder(db::SuiteDatabase& db, WjbRun& run, BuildContext context,
                                   shell::Notifier* notifier)
    : m_db(db)
    , m_run(run)
    , m_context(std::move(context))
    , m_notifier(notifier)
{
}

Status WorkTableBuilder::BuildWjbData(BuildRequest request)
{
    request.kind = BuildKind::Detail;
    return build(request);
}

Status WorkTableBuilder::BuildWjbDataByPsn(BuildRequest request)
{
    request.kind = BuildKind::ByPersons;
    return build(request);
}

Status WorkTableBuilder::BuildWjbSumData(BuildRequest request)
{
    request.kind = BuildKind::Summary;
    return build(request);
}

Status WorkTableBuilder::refuse(const Error& error)
{
    if (m_notifier) {
        const bool failed = error.kind != ErrorKind::Refused;
        m_notifier->notify(error.message,
                           failed ? shell::Notifier::Icon::Critical : shell::Notifier::Icon::Information,
                           error.message == kNoColumnsText ? u"工资管理"_s : kTitle);
    }
    return error;
}

Status WorkTableBuilder::build(const BuildRequest& request)
{
    const auto progress = [&](int percent) {
        if (request.progress)
            request.progress(percent);
    };
    if (request.columns.isEmpty())
        return refuse({ErrorKind::Refused, kNoColumnsText, {}});
    if (!db::ident::isPlainIdentifier(m_run.gcWjbTempTable))
        return refuse(logged(lcReports(), Error::invalid(buildFailedText(u"work table has no name"_s)),
                             u"building the work table"_s));
    const bool summary = request.kind == BuildKind::Summary;
    const Result<ItemCatalog> catalog = ItemCatalog::read(m_db, m_context.category);
    if (!catalog.ok())
        return refuse(logged(lcReports(), catalog.error().withMessage(buildFailedText(catalog.error().detail)),
                             u"reading the payroll items"_s));
    const ItemCatalog& items = *catalog;

    // The columns first: a refused expression builds nothing and changes nothing.
    Planned plan;
    plan.facts.kind = request.kind;
    plan.rights.ColAuthInit();
    for (qsizetype i = 0; i < request.columns.size(); ++i) {
        const WjbColumn& row = request.columns[i];
        const QString c = u"C_"_s + QString::number(i);
        BuildColumn column;
        column.title = row.title;
        column.expression = row.expression.isNull() ? QString() : row.expression.toString();
        if (const CatalogItem* named = items.byName(row.title))
            column.itemId = named->id;
        if (!summary && plan.hasPsnNum < 0 && column.expression == u"人员编号"_s)
            plan.hasPsnNum = int(i);
        if (IsEmptyExpression(row.expression)) {
            plan.columns << db::ColumnDef::text(c, 255);
            plan.facts.columns << column;
            continue;
        }
        const Translation t = summary ? TranslateSummaryExpression(items, column.expression)
                                      : TranslateDetailExpression(items, column.expression);
        if (!t.ok)
            return refuse({ErrorKind::Refused, badColumnText(row.title), {}});
        column.kind = t.kind;
        column.terms = t.terms;
        column.date = t.kind == ColumnKind::Date;
        column.allowed = std::all_of(t.terms.cbegin(), t.terms.cend(), [&](const ExpressionTerm& term) {
            return term.itemId == 0 || request.items.contains(term.itemId);
        });
        plan.columns << (t.kind == ColumnKind::Number ? numberColumn(m_db, c) : db::ColumnDef::text(c, 255));
        if (column.date)
            plan.dates << int(i);
        else if (column.allowed) {
            plan.insert << c;
            // A sum of amounts may carry a binary tail on SQLite; PostgreSQL adds them
            // exactly. One item is stored as the month holds it.
            const bool round = t.kind == ColumnKind::Number && t.terms.size() > 1 && m_db.isSqlite();
            plan.select << (round ? m_db.dialect().roundAmount(t.sql, 6) : t.sql);
        }
        if (column.expression == u"实发合计"_s && column.allowed)
            plan.nonZero = int(i);
        plan.rights.ColAuthAdd();
        plan.rights.ColAuthSetTitle(row.title);
        plan.rights.ColAuthSetColNum(int(i));
        if (column.itemId > 0)
            plan.rights.ColAuthSetItemId(column.itemId);
        plan.rights.ColAuthSetAllowed(column.allowed);
        plan.facts.columns << column;
    }
    progress(40);

    // What the rows must meet besides the category and the active flags.
    db::ConditionKeys keys(m_db);
    QList<db::Condition> parts{request.condition};
    const QString monthField = u"iMonth"_s;
    if (!request.months.isEmpty()) {
        QVariantList months;
        for (int m : request.months)
            months << m;
        parts << db::Condition::in(monthField, months);
    }
    if (request.kind == BuildKind::ByPersons && !request.persons.isEmpty())
        parts << db::Condition::in(u"cPsn_Num"_s, request.persons);
    // A long department list is tested through a key table: PostgreSQL compares a
    // bound IN list row by row, three hundred codes for each of a year's rows.
    shell::BoundCondition depts;
    if (request.departments.kind() == shell::AuthList::Kind::Departments
        && request.departments.codes().size() > db::ConditionKeys::kInlineLimit)
        parts << db::Condition::in(u"cDept_Num"_s, request.departments.codes());
    else
        depts = request.departments.condition(summary ? shell::AuthColumn::SummaryDept
                                                      : shell::AuthColumn::WjDataDept);

    const QString table = m_run.gcWjbTempTable;
    db::TableDef layout(table);
    layout.temporary = true;
    QString sql;
    QVariantList params{m_context.category};
    if (summary) {
        layout.col(db::ColumnDef::text(u"cWjGradeNum"_s, 3))
            .col(db::ColumnDef::text(u"cDept_Num"_s, 20))
            .col(db::ColumnDef::of(u"iPsnGrd_id"_s, db::ColumnType::Int))
            .col(db::ColumnDef::of(u"iMonth"_s, db::ColumnType::Int))
            .col(db::ColumnDef::of(u"iPsnAmt"_s, db::ColumnType::Int));
        sql = u"INSERT INTO "_s + table + u" (cWjGradeNum, cDept_Num, iPsnGrd_id, iMonth, iPsnAmt"_s;
        for (const QString& c : plan.insert)
            sql += u", "_s + c;
        sql += u") SELECT WA_WjHZB.cWjGradeNum, WA_WjHZB.cDept_Num, WA_WjHZB.iPsnGrd_id, WA_WjHZB.iMonth, "
               "WA_WjHZB.iPsnAmt"_s;
        for (const QString& s : plan.select)
            sql += u", "_s + s;
        sql += u" FROM WA_WjHZB INNER JOIN Department ON Department.cDepCode = WA_WjHZB.cDept_Num "
               "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjHZB.iPsnGrd_id "
               "WHERE WA_WjHZB.cWjGradeNum = ?"_s;
    } else {
        layout.col(db::ColumnDef::text(u"cWjGradeNum"_s, 3))
            .col(db::ColumnDef::text(u"cPsn_Num"_s, 10))
            .col(db::ColumnDef::text(u"cDept_Num"_s, 20))
            .col(db::ColumnDef::of(u"iMonth"_s, db::ColumnType::Int));
        sql = u"INSERT INTO "_s + table + u" (cWjGradeNum, cPsn_Num, cDept_Num, iMonth"_s;
        for (const QString& c : plan.insert)
            sql += u", "_s + c;
        sql += u") SELECT WA_WjData.cWjGradeNum, WA_WjData.cPsn_Num, WA_WjData.cDept_Num, WA_WjData.iMonth"_s;
        for (const QString& s : plan.select)
            sql += u", "_s + s;
        // A person renamed since a month was written is not that month's person. Both
        // tests are written so that the planners see how many rows pass: the person as
        // a semi-join on number and name (as a join PostgreSQL reckons it meets one row,
        // and SQLite then walks the month by department), a Null flag as a clear one
        // without COALESCE; a year is then joined by hashing, not row by row.
        // The unary plus keeps SQLite from driving the year from the persons' list, a
        // lookup of each person in every month, out of the rows' order: the list is
        // then a test of the rows as they are read.
        sql += u" FROM WA_WjData INNER JOIN Department ON Department.cDepCode = WA_WjData.cDept_Num "
               "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjData.iPsnGrd_id "
               "WHERE WA_WjData.cWjGradeNum = ? "
               "AND ("_s
               + (m_db.isSqlite() ? u"+"_s : QString())
               + u"WA_WjData.cPsn_Num, WA_WjData.cPsn_Name) IN "
                 "(SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name FROM WA_psn WHERE WA_psn.cWjGradeNum = ?) "
                 "AND (WA_WjData.bTFBZ = 0 OR WA_WjData.bTFBZ IS NULL) "
                 "AND (WA_WjData.bDCBZ = 0 OR WA_WjData.bDCBZ IS NULL)"_s;
        params << m_context.category;
    }
    for (const db::ColumnDef& c : plan.columns)
        layout.col(c);
    sql += depts.andClause();
    params += depts.values;

    Result<WjbBuildFacts> built = db::withTransaction(m_db, [&]() -> Result<WjbBuildFacts> {
        // The key tables of long lists are written inside the build's transaction.
        const Result<db::BoundSql> where = keys.resolve(db::Condition::all(parts), fieldResolver(items, summary));
        if (!where.ok())
            return where.error();
        QString fill = sql;
        QVariantList values = params;
        if (!where->isEmpty()) {
            fill += u" AND ("_s + where->sql + u')';
            values += where->values;
        }
        if (const db::ExecResult r = m_db.execute(u"DROP TABLE IF EXISTS "_s + temporaryName(m_db, table)); !r)
            return r.failure();
        if (const db::ExecResult r = m_db.execute(db::createTableSql(m_db.dialect(), layout, false)); !r)
            return r.failure();
        progress(80);
        if (const db::ExecResult r = m_db.execute(fill, values); !r)
            return r.failure();
        progress(90);
        if (!plan.dates.isEmpty()) {
            // One statement for every date column: the accounting year, the row's month.
            QStringList sets;
            QVariantList dateValues;
            for (int i : plan.dates) {
                sets << u"C_"_s + QString::number(i) + u" = CAST(? AS varchar(20)) || CAST(iMonth AS varchar(10)) "
                                                         "|| CAST(? AS varchar(10))"_s;
                dateValues << QString(QString::number(m_context.accYear) + u"年"_s) << u"月"_s;
            }
            if (const db::ExecResult r = m_db.execute(u"UPDATE "_s + table + u" SET "_s + sets.join(u", "_s),
                                                      dateValues);
                !r)
                return r.failure();
        }
        // PostgreSQL never gathers a TEMP table's statistics itself: reckoning a
        // month at a handful of rows, it tested every row's department against
        // the sheet's department choice one by one. A small sample of the
        // columns the readers test is enough; the whole table's statistics took
        // as long as half the build.
        if (m_db.backend() == db::Backend::Postgres)
            for (const QString& step : QStringList{u"SET LOCAL default_statistics_target = 10"_s,
                                                   u"ANALYZE "_s + temporaryName(m_db, table)
                                                       + (summary ? u" (iMonth, cDept_Num)"_s
                                                                  : u" (iMonth, cDept_Num, cPsn_Num)"_s),
                                                   u"RESET default_statistics_target"_s})
                if (const db::ExecResult r = m_db.execute(step); !r)
                    return r.failure();
        return plan.facts;
    });
    if (!built.ok()) {
        const Error& e = built.error();
        if (e.kind == ErrorKind::Invalid)
            return refuse(logged(lcReports(), e.withMessage(buildFailedText(e.message + u": "_s + e.detail)),
                                 u"the condition of a build"_s));
        return refuse(logged(lcReports(), e.withMessage(buildFailedText(e.detail.isEmpty() ? e.message : e.detail)),
                             u"building the work table"_s));
    }
    m_run.facts = std::move(built).value();
    m_run.built = true;
    m_run.rights = plan.rights;
    if (!summary)
        m_run.gbWjbHasPsnNum = plan.hasPsnNum;
    if (request.kind == BuildKind::Detail)
        m_run.gcWjbNonZero = plan.nonZero < 0 ? QString() : u"and C_"_s + QString::number(plan.nonZero) + u"<>0"_s;
    progress(100);
    return {};
}

Result<bool> NoMonthData(db::SuiteDatabase& db, const QString& category, int month)
{
    const Result<bool> any = db.exists(
        db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE iMonth = ? AND cWjGradeNum = ?"_s, 1), {month, category});
    if (!any.ok())
        return any.error();
    return !*any;
}

Result<bool> NoMonthSummary(db::SuiteDatabase& db, const QString& category, int month)
{
    const Result<bool> any = db.exists(
        u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_WjHZB WHERE iMonth = ? AND cWjGradeNum = ?)"_s, {month, category});
    if (!any.ok())
        return any.error();
    return !*any;
}

bool ItemsOnlyTable(int position)
{
    return position == 2 || position == 3 || position == 4 || position == 6;
}

void DropTable(db::SuiteDatabase& db, const QString& name)
{
    if (!db::ident::isPlainIdentifier(name))
        return;
    db.executeIgnoringErrors(u"DROP TABLE IF EXISTS "_s + temporaryName(db, name));
}

bool TableExists(db::SuiteDatabase& db, const QString& name)
{
    return db::ident::isPlainIdentifier(name) && db.tableExists(name);
}

int CharsToTwips(int chars)
{
    return int(std::lround(chars * 180.0 / 2.0));
}

QString GetMonthName(int month)
{
    static const char16_t* const names[] = {u"一", u"二", u"三", u"四", u"五", u"六",
                                            u"七", u"八", u"九", u"十", u"十一", u"十二"};
    if (month < 1 || month > 12)
        return u"月"_s;
    return QString::fromUtf16(names[month - 1]) + u"月"_s;
}

namespace {

const QString kIniGroupKey = u"WjB/WjBTempName"_s;
constexpr int kMaxNameBytes = 62;

QString plainPart(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            c = u'_';
    return out;
}

struct Stem
{
    QString machine; // empty at a first run
    QString value;
};

Stem storedStem(const WorkTableNaming& naming)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_]{1,40}$"_s);
    QSettings ini(naming.iniFile, QSettings::IniFormat);
    const QString stored = ini.value(kIniGroupKey).toString();
    if (plain.match(stored).hasMatch())
        return {naming.machine, stored};
    if (!stored.isEmpty())
        qCWarning(lcReports) << "the stored work-table name is no plain name; a fresh one replaces it";
    // A fresh name that no table has yet.
    QString fresh;
    for (int tries = 0; tries < 100; ++tries) {
        fresh = u"tbl_WjB"_s + plainPart(naming.newFragment ? naming.newFragment() : QString::number(tries));
        if (!naming.tableExists || !naming.tableExists(fresh))
            break;
    }
    ini.setValue(kIniGroupKey, fresh);
    ini.sync();
    return {{}, fresh};
}

} // namespace

QString GetWorkTableName(const WorkTableNaming& naming)
{
    const Stem s = storedStem(naming);
    return s.machine + s.value;
}

QString workTableName(const WorkTableNaming& naming)
{
    const Stem s = storedStem(naming);
    QString machine = plainPart(s.machine);
    const QString rest = plainPart(s.value) + u"A"_s + plainPart(naming.runTag);
    if (machine.size() + rest.size() > kMaxNameBytes)
        machine.truncate(std::max<qsizetype>(0, kMaxNameBytes - rest.size()));
    QString name = QString(machine + rest).left(kMaxNameBytes);
    if (!name.isEmpty() && name.front().isDigit())
        name = u'_' + name.left(kMaxNameBytes - 1);
    return name;
}

} // namespace wj::reports
