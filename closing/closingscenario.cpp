/*
 * Turns a JSON scenario into the database rows a closing starts from, and prints the closing
 * tables as CSV. fromJson() lets CalcScenario read the calculation keys and a Reader the closing
 * keys, and calls itself for each further category. loadClosingScenario() depends on its order:
 * tables and migrations, then each category with its sums, then the settings of the whole account,
 * the calculated marks and the ledger. closingTableCsv() reads a table back with its rows sorted
 * by key and its item columns by id.
 */
#include "closing/closingscenario.h"

#include "payroll/monthgate.h"
#include "platform/db/identifiers.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "platform/suite/suiteschema.h"
#include "setup/schema.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/moduleregistries.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the closing keys, failing at the first value of the wrong type.
class Reader
{
public:
    // The error pointer may be null; the reader then keeps only the fact that it failed.
    explicit Reader(QString* error)
        : m_error(error)
    {}
    bool failed() const { return m_failed; }
    // The first message wins, later ones being mostly its consequences. Reading goes on with
    // default values after a failure, so whatever was read counts only once failed() has been
    // asked.
    void fail(const QString& what)
    {
        if (!m_failed && m_error)
            *m_error = what;
        m_failed = true;
    }
    int integer(const QJsonObject& o, const QString& key, int fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        // toInt() answers 0 for a number that is not whole or does not fit an int, so 2.5 is
        // compared with 0 and fails. A JSON null is not undefined and fails too; only a missing
        // key takes the fallback.
        if (!v.isDouble() || v.toDouble() != double(v.toInt()))
            fail(key + u": not a whole number"_s);
        return v.toInt();
    }
    bool flag(const QJsonObject& o, const QString& key, bool fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(key + u": not true or false"_s);
        return v.toBool();
    }
    QString text(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isString())
            fail(key + u": not a text"_s);
        return v.toString();
    }
    QDate date(const QJsonObject& o, const QString& key, QDate fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        // A null or a number gives an empty text here and so an invalid date, which fails. An
        // invalid fallback passes, which lets callers recognise a missing key by isValid().
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            fail(key + u": not a date YYYY-MM-DD"_s);
        return d;
    }
    QJsonArray array(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isArray())
            fail(key + u": not a list"_s);
        return v.toArray();
    }
    QJsonObject object(const QJsonValue& v, const QString& what)
    {
        if (!v.isObject())
            fail(what + u": not an object"_s);
        return v.toObject();
    }
    QList<int> periods(const QJsonObject& o, const QString& key)
    {
        QList<int> out;
        for (const QJsonValue& v : array(o, key)) {
            // A fraction such as 2.5 becomes 0 in toInt() and fails the lower bound, so no
            // separate check for whole numbers is needed.
            if (!v.isDouble() || v.toInt() < 1 || v.toInt() > 12)
                fail(key + u": periods are 1 to 12"_s);
            out << v.toInt();
        }
        return out;
    }
    QList<std::pair<QString, QVariant>> values(const QJsonObject& o, const QString& what)
    {
        QList<std::pair<QString, QVariant>> out;
        const QJsonValue v = o.value(u"values"_s);
        if (!v.isUndefined() && !v.isObject())
            fail(what + u": values: not an object"_s);
        const QJsonObject values = v.toObject();
        for (auto it = values.begin(); it != values.end(); ++it) {
            // The invalid variant ends up as a Null in the item's column, whereas an item the
            // scenario does not name gets no column in the insert at all.
            if (it.value().isNull())
                out.append({it.key(), QVariant()});
            else if (it.value().isDouble())
                out.append({it.key(), money::Decimal::fromDouble(it.value().toDouble()).value_or(money::Decimal()).toString()});
            else if (it.value().isString())
                out.append({it.key(), it.value().toString()});
            else
                fail(what + u": the value of "_s + it.key() + u" is a number, a text or null"_s);
        }
        return out;
    }

private:
    QString* m_error;
    bool m_failed = false;
};

// Payroll rows under the key "rows" of an object.
QList<ClosingScenario::Row> readRows(Reader& r, const QJsonObject& o)
{
    QList<ClosingScenario::Row> rows;
    for (const QJsonValue& v : r.array(o, u"rows"_s)) {
        const QJsonObject row = r.object(v, u"rows"_s);
        ClosingScenario::Row out;
        // The fallback 0 lies outside the range, so a row without a month fails like one with a
        // wrong month.
        out.month = r.integer(row, u"month"_s, 0);
        if (out.month < 1 || out.month > 12)
            r.fail(u"rows: month 1 to 12"_s);
        out.person.number = r.text(row, u"number"_s);
        if (out.person.number.isEmpty())
            r.fail(u"rows: every row has a number"_s);
        // Only a missing key borrows the number as the name; an empty name given in the scenario
        // stays empty.
        out.person.name = row.contains(u"name"_s) ? r.text(row, u"name"_s) : out.person.number;
        out.person.dept = r.text(row, u"dept"_s);
        out.person.category = r.integer(row, u"category"_s, 0);
        out.person.stopped = r.flag(row, u"stopped"_s, false);
        out.person.transferred = r.flag(row, u"transferred"_s, false);
        out.person.values = r.values(row, u"rows"_s);
        rows << out;
    }
    return rows;
}

// The closing keys of one category; calc is read already.
void readClosingKeys(Reader& r, const QJsonObject& o, ClosingScenario& s)
{
    const int year = s.calc.year;
    s.name = r.text(o, u"name"_s);
    // By default everything before the calculated month is closed: month 5 gives 4, and month 1
    // gives 0, which stands for no closed month.
    s.lastClosed = r.integer(o, u"lastClosed"_s, s.calc.month - 1);
    if (s.lastClosed < 0 || s.lastClosed > 12)
        r.fail(u"lastClosed: 0 to 12"_s);
    s.startDate = r.date(o, u"startDate"_s, QDate(year, 1, 1));
    s.calculated = r.flag(o, u"calculated"_s, true);
    s.summed = r.flag(o, u"summed"_s, true);
    s.summaryTick = r.flag(o, u"summaryTick"_s, false);
    s.rows = readRows(r, o);
    for (const QJsonValue& v : r.array(o, u"taxRows"_s)) {
        const QJsonObject row = r.object(v, u"taxRows"_s);
        ClosingScenario::TaxRow out;
        out.month = r.integer(row, u"month"_s, 0);
        out.number = r.text(row, u"number"_s);
        const QJsonValue tax = row.value(u"tax"_s);
        // The tax is kept as text from a number or from a text that reads as one. When the key is
        // missing it stays empty, and loadCategory() writes it as 0.
        if (tax.isDouble())
            out.tax = money::Decimal::fromDouble(tax.toDouble()).value_or(money::Decimal()).toString();
        else if (tax.isString() && money::Decimal::fromText(tax.toString()))
            out.tax = tax.toString();
        else if (!tax.isUndefined())
            r.fail(u"taxRows: tax is a number"_s);
        if (out.month < 1 || out.month > 12 || out.number.isEmpty())
            r.fail(u"taxRows: month 1 to 12 and a number"_s);
        s.taxRows << out;
    }
    for (const QJsonValue& v : r.array(o, u"vouchers"_s)) {
        const QJsonObject row = r.object(v, u"vouchers"_s);
        // Appended first and checked afterwards; an entry out of range does no harm, since a
        // failed reader makes fromJson() drop the whole scenario.
        s.vouchers.append({r.integer(row, u"month"_s, 0), r.flag(row, u"reversed"_s, false)});
        if (s.vouchers.last().month < 1 || s.vouchers.last().month > 12)
            r.fail(u"vouchers: month 1 to 12"_s);
    }
    // An object with no items is not the same as a missing key: it still makes loadCategory()
    // write the row that says whether the choice is kept.
    if (o.contains(u"remembered"_s)) {
        const QJsonObject rem = r.object(o.value(u"remembered"_s), u"remembered"_s);
        ClosingScenario::Remembered out;
        for (const QJsonValue& v : r.array(rem, u"items"_s)) {
            if (!v.isString())
                r.fail(u"remembered.items: item names"_s);
            out.items << v.toString();
        }
        out.save = r.flag(rem, u"save"_s, true);
        s.remembered = out;
    }
}

// WA_WjtblSet by name: id, number item, decimals.
struct KnownItem
{
    // An item as the item list has it, for checking a scenario's values and finding their column.
    int id = 0;
    bool number = true;
    int decimals = 2;
    QString name;
};

Result<QHash<QString, KnownItem>> knownItems(db::SuiteDatabase& db)
{
    const Result<db::Rows> rows =
        db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iDecimal FROM WA_WjtblSet"_s);
    if (!rows.ok())
        return rows.error();
    QHash<QString, KnownItem> out;
    // Style 0 marks a number item, any other style a text. The map is keyed by name, so of two
    // items with one name the later row read stays.
    for (const QList<QVariant>& r : rows.value())
        out.insert(r[1].toString(), {r[0].toInt(), r[2].toInt() == 0, r[3].toInt(), r[1].toString()});
    return out;
}

Status execute(db::SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    // The start of the statement goes into the message, enough to tell which of the many writes
    // failed; the bound values are left out.
    if (const db::ExecResult r = db.execute(sql, params); !r)
        return r.failure().withMessage(sql.left(60));
    return {};
}

// Writes one payroll row, and the person first when the category does not have the number yet. A
// person with rows in several months therefore keeps the name, department and person category of
// the first, while each payroll row carries its own. Year and month come from the caller, and the
// month fills both iMonth and iAccMonth.
Status writeRow(db::SuiteDatabase& db, const QString& category, int year, int month,
                const payroll::CalcScenario::Person& p, const QHash<QString, KnownItem>& items)
{
    const Result<bool> known = db.exists(u"SELECT 1 FROM WA_psn WHERE cWjGradeNum = ? AND cPsn_Num = ?"_s,
                                         {category, p.number});
    if (!known.ok())
        return known.error();
    if (!known.value())
        if (Status s = execute(db,
                               u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, bTaxBz, "
                               "bForeign) VALUES (?, ?, ?, ?, ?, 1, 0)"_s,
                               {category, p.number, p.name, p.dept, p.category});
            !s.ok())
            return s;
    QString columns = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, bTFBZ, "
                      "bDCBZ"_s;
    QString marks = u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?"_s;
    // columns, marks and params must grow in step, since the values are bound by position: ten
    // fixed ones here, one more of each for every item below.
    QVariantList params{category, p.number, p.name, p.dept, p.category, year, month, month,
                        p.stopped ? 1 : 0, p.transferred ? 1 : 0};
    for (const auto& [name, value] : p.values) {
        const auto it = items.constFind(name);
        // The item's name only looks up the id, and the column name is made from that id, so no
        // text of the scenario gets into the statement.
        if (it == items.cend())
            return Error::invalid(u"rows: person "_s + p.number + u": no item "_s + name);
        // An invalid variant is the Null of the scenario and passes for number items too.
        if (it->number && value.isValid() && !money::Decimal::fromText(value.toString()))
            return Error::invalid(u"rows: person "_s + p.number + u": "_s + name + u" is no number"_s);
        columns += u", "_s + db::ident::itemColumn(it->id);
        marks += u", ?"_s;
        params << value;
    }
    return execute(db, u"INSERT INTO WA_WjData ("_s + columns + u") VALUES ("_s + marks + u')', params);
}

// Loads one category: first what the calculation needs, then the closing keys on top in a
// transaction of their own. That transaction starts after loadScenario() has returned, so a
// failure in it comes when the calculation part has already been loaded.
Status loadCategory(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const ClosingScenario& s)
{
    // An Invalid error speaks of the scenario's content and is passed on as it is; other kinds get
    // a message that names the step.
    if (Status loaded = payroll::loadScenario(db, registries, s.calc); !loaded.ok())
        return loaded.error().kind == ErrorKind::Invalid ? loaded : loaded.error().withMessage(u"scenario"_s);
    const QString category = s.calc.category;
    const int year = s.calc.year;
    const Result<QHash<QString, KnownItem>> items = knownItems(db);
    if (!items.ok())
        return items.error();

    return db::withTransaction(db, [&]() -> Status {
        // Month 0 goes with year 0, the state of a category that has closed nothing. Without a
        // name a Null typed as text is bound, and COALESCE keeps the name the row has.
        if (Status st = execute(db,
                                u"UPDATE WA_account SET iLastMonth = ?, iLastYear = ?, dStart_time = ?, "
                                "cWjGradeName = COALESCE(?, cWjGradeName), bHZGrade = ? WHERE cWjGradeNum = ?"_s,
                                {s.lastClosed, s.lastClosed > 0 ? year : 0, s.startDate,
                                 s.name.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.name),
                                 s.summaryTick ? 1 : 0, category});
            !st.ok())
            return st;
        // Comes before the flags are set, as the two calls below work on the category's state.
        if (Status st = shell::seedCalcState(db, category); !st.ok())
            return st;
        // Calculated with the settings the whole scenario leaves (markLoaded).
        if (!shell::SetCalcFlag(db, category, s.calc.month, false)
            || !shell::SetSumFlag(db, category, s.calc.month, s.summed))
            return db.lastFailure().withMessage(u"WA_State"_s);
        for (const ClosingScenario::Row& row : s.rows)
            if (Status st = writeRow(db, category, year, row.month, row.person, items.value()); !st.ok())
                return st;
        db::analyseAfterWrite(db, {u"WA_psn"_s, u"WA_WjData"_s}, s.rows.size());
        for (const ClosingScenario::TaxRow& tax : s.taxRows) {
            // The name is taken from the person's row, so the payroll rows must be written first:
            // they may be what brings the person in. A number found neither there nor among the
            // loaded persons is an error of the scenario.
            const Result<QVariant> name = db.scalar(
                u"SELECT cPsn_Name FROM WA_psn WHERE cWjGradeNum = ? AND cPsn_Num = ?"_s, {category, tax.number});
            if (name.is(ErrorKind::NoRow))
                return Error::invalid(u"taxRows: no person "_s + tax.number);
            if (!name.ok())
                return name.error();
            if (Status st = execute(db,
                                    u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iSD_month, iAccMonth, "
                                    "yTax) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                    {category, tax.number, name.value(), year, tax.month, tax.month,
                                     tax.tax.isEmpty() ? u"0"_s : tax.tax});
                !st.ok())
                return st;
        }
        // Vouchers are numbered 1, 2, 3 in the scenario's order, starting anew for each category.
        // A reversed one carries '1' in cRedFlag, any other a Null rather than '0'.
        int voucher = 0;
        for (const ClosingScenario::Voucher& v : s.vouchers)
            if (Status st = execute(db,
                                    u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, iYear, iMonth, iAccMonth, cRedFlag) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"_s,
                                    {category, QString::number(++voucher), year, v.month, v.month,
                                     v.reversed ? QVariant(u"1"_s) : QVariant(QMetaType(QMetaType::QString))});
                !st.ok())
                return st;
        // Each remembered item is a row of its own, WI followed by its id: an item with id 12 is
        // stored as WI12. One more row, SEY or SEN, tells whether the choice is kept, and it is
        // written even when no item is.
        if (s.remembered) {
            for (const QString& name : s.remembered->items) {
                const auto it = items->constFind(name);
                if (it == items->cend())
                    return Error::invalid(u"remembered: no item "_s + name);
                if (Status st = execute(db, u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s,
                                        {category, QString(u"WI"_s + QString::number(it->id))});
                    !st.ok())
                    return st;
            }
            if (Status st = execute(db, u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s,
                                    {category, s.remembered->save ? u"SEY"_s : u"SEN"_s});
                !st.ok())
                return st;
        }
        return {};
    });
}

Status sumMonth(db::SuiteDatabase& db, const ClosingScenario& s)
{
    // Called after loadCategory() has finished, so that the sums find the category's rows in
    // place. With summed false nothing is summed, matching the flag set there.
    return s.summed ? payroll::sumScenario(db, s.calc) : Status();
}

// Writes the closed flags of the twelve periods and, in the system database, the dates since which
// the two other modules are in use.
Status loadLedger(db::SuiteDatabase& db, db::SuiteDatabase& systemDb, const QString& accId, const ClosingScenario& s)
{
    ClosingScenario::Ledger ledger;
    if (s.ledger) {
        ledger = *s.ledger;
    } else {
        // Without a ledger the payroll flags follow the first category: lastClosed 3 flags periods
        // 1, 2 and 3, and 0 flags none. The other modules then count as not closed.
        for (int p = 1; p <= s.lastClosed; ++p)
            ledger.closedPeriods << p;
    }
    const Status written = db::withTransaction(db, [&]() -> Status {
        // The table is emptied first and then gets a row for each period from 1 to 12, closed or
        // not, so nothing of an earlier load remains.
        if (Status st = execute(db, u"DELETE FROM GL_mend"_s, {}); !st.ok())
            return st;
        for (int p = 1; p <= 12; ++p)
            if (Status st = execute(db,
                                    u"INSERT INTO GL_mend (iperiod, bflag, bflag_CA, bflag_FA, bflag_WA) "
                                    "VALUES (?, ?, ?, 0, ?)"_s,
                                    {p, ledger.glClosed.contains(p) ? 1 : 0, ledger.costClosed.contains(p) ? 1 : 0,
                                     ledger.closedPeriods.contains(p) ? 1 : 0});
                !st.ok())
                return st;
        return {};
    });
    if (!written.ok())
        return written;
    // These rows lie in another database, outside the transaction above, and are written only once
    // it has succeeded. Delete and insert replace the row of year 9999, so a second load does not
    // double it; a date left out of the scenario leaves an existing row alone.
    for (const auto& [subsystem, since] : {std::pair{u"GL"_s, ledger.glSince}, std::pair{u"CA"_s, ledger.costSince}}) {
        if (!since.isValid())
            continue;
        if (Status st = execute(systemDb, u"DELETE FROM UA_Account_sub WHERE cAcc_Id = ? AND iYear = 9999 AND cSub_Id = ?"_s,
                                {accId, subsystem});
            !st.ok())
            return st;
        if (Status st = execute(systemDb,
                                u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, dSubSysUsed) VALUES (?, 9999, ?, ?)"_s,
                                {accId, subsystem, since});
            !st.ok())
            return st;
    }
    return {};
}

} // namespace

std::optional<ClosingScenario> ClosingScenario::fromJson(const QByteArray& json, QString* error)
{
    // Runs first on the same bytes and reports its own errors, and the closing keys need its year
    // and month for their defaults.
    std::optional<payroll::CalcScenario> calc = payroll::CalcScenario::fromJson(json, error);
    if (!calc)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    Reader r(error);
    ClosingScenario s;
    s.calc = *calc;
    readClosingKeys(r, o, s);
    if (o.contains(u"ledger"_s)) {
        const QJsonObject l = r.object(o.value(u"ledger"_s), u"ledger"_s);
        Ledger ledger;
        ledger.closedPeriods = r.periods(l, u"closedPeriods"_s);
        ledger.glClosed = r.periods(l, u"glClosed"_s);
        ledger.costClosed = r.periods(l, u"costClosed"_s);
        // A missing date stays invalid, which loadLedger() takes as nothing to write.
        ledger.glSince = r.date(l, u"glSince"_s, {});
        ledger.costSince = r.date(l, u"costSince"_s, {});
        s.ledger = ledger;
    }
    if (o.contains(u"nextYear"_s)) {
        const QJsonValue v = o.value(u"nextYear"_s);
        ClosingScenario::NextYear next;
        // The value false says there is no next year, and an object gives its rows. The value true
        // falls through to object() and fails, as it says nothing about the rows.
        if (v.isBool() && !v.toBool())
            next.exists = false;
        else
            next.rows = readRows(r, r.object(v, u"nextYear"_s));
        s.nextYear = next;
    }
    if (o.contains(u"portalPeriod"_s)) {
        s.portalPeriod = r.integer(o, u"portalPeriod"_s, 0);
        if (*s.portalPeriod < 0 || *s.portalPeriod > 12)
            r.fail(u"portalPeriod: 0 to 12"_s);
    }
    for (const QJsonValue& v : r.array(o, u"categories"_s)) {
        // Stops at the first failure, so that no further category is put together from values that
        // were only defaults.
        if (r.failed())
            break;
        QJsonObject c = r.object(v, u"categories"_s);
        QStringList names;
        for (const QJsonValue& n : r.array(c, u"items"_s)) {
            if (!n.isString())
                r.fail(u"categories: items are item names"_s);
            names << n.toString();
        }
        // The account's year, month, departments and person categories; its
        // own items are the named ones of the account's list, so that its
        // persons' values are read against them.
        for (const QString& key : {u"year"_s, u"month"_s, u"departments"_s, u"personCategories"_s})
            c.insert(key, o.value(key));
        QJsonArray own;
        for (const QString& name : names) {
            const QJsonArray all = o.value(u"items"_s).toArray();
            // The named items are copied whole from the account's list, in the order of the names.
            // A name the list lacks ends the search, and the check after the loop ends the reading
            // of categories.
            const auto it = std::find_if(all.begin(), all.end(), [&](const QJsonValue& i) {
                return i.toObject().value(u"name"_s).toString() == name;
            });
            if (it == all.end()) {
                r.fail(u"categories: no item "_s + name);
                break;
            }
            own.append(*it);
        }
        if (r.failed())
            break;
        c.insert(u"items"_s, own);
        // Keeps the call below one level deep: a category's own list of categories is not read.
        c.remove(u"categories"_s);
        std::optional<ClosingScenario> further = fromJson(QJsonDocument(c).toJson(), error);
        if (!further) {
            // The inner read has put its message into the same string, so this repeats it and
            // marks the outer read as failed. Without an error pointer only the mark counts.
            r.fail(error ? *error : QString());
            break;
        }
        if (!c.contains(u"category"_s))
            r.fail(u"categories: every category has a number"_s);
        further->itemNames = names;
        s.categories << *further;
    }
    // When the key is missing, the account counts as having a single category exactly when the
    // scenario lists no further ones.
    if (o.contains(u"singleCategory"_s))
        s.singleCategory = r.flag(o, u"singleCategory"_s, true);
    else
        s.singleCategory = s.categories.isEmpty();
    // The one place where failures of the closing keys turn into an empty answer; until here the
    // reading went on with defaults.
    if (r.failed())
        return std::nullopt;
    return s;
}

Status loadClosingScenario(db::SuiteDatabase& db, db::SuiteDatabase& systemDb, const QString& accId,
                           const shell::ModuleRegistries& registries, const ClosingScenario& s)
{
    // The tables must exist before the migrations and before the query on WA_account below.
    if (Status made = setup::ensureTables(db, suite::accountTables()); !made.ok())
        return made;
    if (Status migrated = registries.migrateAccountDatabase(db); !migrated.ok())
        return migrated;
    // The account row the first category makes starts with the account.
    const Result<bool> hadAccountRow = db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum = '000'"_s);
    if (!hadAccountRow.ok())
        return hadAccountRow.error();
    if (Status loaded = loadCategory(db, registries, s); !loaded.ok())
        return loaded;
    if (Status summed = sumMonth(db, s); !summed.ok())
        return summed;
    for (const ClosingScenario& further : s.categories) {
        if (Status loaded = loadCategory(db, registries, further); !loaded.ok())
            return loaded;
        if (Status summed = sumMonth(db, further); !summed.ok())
            return summed;
    }
    // Only a row this load has made is set back to nothing closed; an account that had its row
    // before keeps the months and the start date in it.
    if (!hadAccountRow.value())
        if (Status st = execute(db,
                                u"UPDATE WA_account SET iLastMonth = 0, iLastYear = 0, dStart_time = ? "
                                "WHERE cWjGradeNum = '000'"_s,
                                {s.startDate});
            !st.ok())
            return st;
    // Has no condition on purpose of scope: the category rows and the '000' row all get the same
    // value.
    if (Status st = execute(db, u"UPDATE WA_account SET bOnlyWjGrade = ?"_s, {s.singleCategory ? 1 : 0}); !st.ok())
        return st;
    // A loaded month is calculated as it stands, with the settings as loaded.
    QList<const ClosingScenario*> loaded{&s};
    for (const ClosingScenario& further : s.categories)
        loaded << &further;
    // A second pass, after the last write to the account rows. loadCategory() has set each loaded
    // month to not calculated, so a scenario with calculated false simply stays that way.
    for (const ClosingScenario* c : loaded)
        if (c->calculated)
            if (Status st = payroll::recordCalculated(db, c->calc.category, c->calc.month); !st.ok())
                return st;
    // The ledger belongs to the account, so only the first scenario's is written; one given under
    // a further category has no effect here.
    return loadLedger(db, systemDb, accId, s);
}

// Puts rows into the next year's database, under category '001' whichever category the scenario is
// about. Item names are looked up in that database's own list, whose ids may differ from this
// year's, and persons it lacks are added with their first row.
Status loadNextYearRows(db::SuiteDatabase& next, int year, const QList<ClosingScenario::Row>& rows)
{
    const Result<QHash<QString, KnownItem>> items = knownItems(next);
    if (!items.ok())
        return items.error();
    return db::withTransaction(next, [&]() -> Status {
        for (const ClosingScenario::Row& row : rows)
            if (Status st = writeRow(next, u"001"_s, year, row.month, row.person, items.value()); !st.ok())
                return st;
        db::analyseAfterWrite(next, {u"WA_psn"_s, u"WA_WjData"_s}, rows.size());
        return {};
    });
}

QHash<QString, QString> declaredColumnNames(const QList<db::TableDef>& tables)
{
    // Keyed by table and column in lower case, with the declared spelling as the value. PostgreSQL
    // folds unquoted names to lower case, and through this map a header reads the same there as on
    // SQLite.
    QHash<QString, QString> out;
    for (const db::TableDef& t : tables)
        for (const db::ColumnDef& c : t.columns)
            out.insert(t.name.toLower() + u'.' + c.name.toLower(), c.name);
    return out;
}

QStringList closingTables()
{
    return {u"WA_account"_s, u"WA_psn"_s, u"WA_WjData"_s, u"WA_WjHZB"_s, u"WA_SDS"_s, u"WA_FTInfo"_s, u"GL_mend"_s};
}

QStringList printableClosingTables()
{
    // A table added here needs an entry among the keys of closingTableCsv() as well, which refuses
    // any table it has no sort key for.
    return closingTables()
        << QStringList{u"WA_Dept"_s,   u"WA_WjItem"_s,   u"WA_Formula"_s,     u"WA_FT_Sum"_s, u"WA_SDS_p"_s,
                       u"WA_SDS_SL"_s, u"WA_SelectMoney"_s, u"WA_State"_s,    u"WA_JKSet"_s};
}

Result<QString> closingTableCsv(db::SuiteDatabase& db, const QString& table, const QHash<QString, QString>& declared,
                                const QString& label)
{
    // The sort columns of each printable table. The list also limits what can be printed: a table
    // name cannot be bound and goes into the statement as text, so only names found here, in this
    // spelling, get that far.
    static const QHash<QString, QString> keys = {
        {u"WA_account"_s, u"cWjGradeNum"_s},
        {u"WA_psn"_s, u"cWjGradeNum, cPsn_Num"_s},
        {u"WA_WjData"_s, u"cWjGradeNum, iYear, iMonth, cPsn_Num"_s},
        {u"WA_WjHZB"_s, u"cWjGradeNum, iYear, iMonth, cDept_Num, iPsnGrd_id"_s},
        {u"WA_SDS"_s, u"cWjGradeNum, cPsn_Num, iYear, iSD_month"_s},
        {u"WA_FTInfo"_s, u"cWjGradeNum, cFTInfo"_s},
        {u"GL_mend"_s, u"iperiod"_s},
        {u"WA_Dept"_s, u"cWjGradeNum, cDept_Num"_s},
        {u"WA_WjItem"_s, u"cWjGradeNum, iWjItem_id"_s},
        {u"WA_Formula"_s, u"cWjGradeNum, iWjItem_id"_s},
        {u"WA_FT_Sum"_s, u"cWjGradeNum, iJT_ID"_s},
        {u"WA_SDS_p"_s, u"cWjGradeNum"_s},
        {u"WA_SDS_SL"_s, u"cWjGradeNum, iSL_id"_s},
        {u"WA_SelectMoney"_s, u"cWjGradeNum, imoney"_s},
        {u"WA_State"_s, u"cWjGradeNum, iMonth"_s},
        {u"WA_JKSet"_s, u"cJK_id"_s},
    };
    const auto key = keys.constFind(table);
    if (key == keys.cend())
        return Error::invalid(u"no table "_s + table);
    // A year without payroll tables (an account year the module never
    // entered) has no item columns to name.
    const Result<db::Rows> itemRows =
        db.tableExists(u"WA_WjtblSet"_s)
            ? db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iDecimal FROM WA_WjtblSet "
                      "ORDER BY iWjItem_id"_s)
            : Result<db::Rows>(db::Rows{});
    if (!itemRows.ok())
        return itemRows.error();
    // A column to print: its name in the database, its heading, and how its values are written.
    // The decimals matter for numbers only.
    struct Column
    {
        QString name;
        QString header;
        enum Kind { Text, Number, Flag, Date } kind = Text;
        int decimals = 0;
    };
    QList<Column> plain;
    QList<std::pair<int, Column>> itemColumns;
    QHash<QString, std::pair<int, Column>> byColumn;
    for (const QList<QVariant>& r : itemRows.value()) {
        const int id = r[0].toInt();
        Column c{{}, r[1].toString(), r[2].toInt() == 0 ? Column::Number : Column::Text, r[3].toInt()};
        // An item's column has two possible names, depending on the table; both lead to the same
        // item, so one lookup serves every table.
        byColumn.insert(db::ident::itemColumn(id).toLower(), {id, c});
        byColumn.insert(db::ident::itemGroupColumn(id).toLower(), {id, c});
    }
    QSet<QString> extraFields;
    if (table == u"WA_psn"_s)
        for (int n = 1; n <= 100; ++n)
            extraFields.insert(db::ident::extraFieldColumn(n).toLower());
    const QList<db::ColumnInfo> columns = db.columns(table);
    if (columns.isEmpty())
        return db.lastFailure().withMessage(table);
    for (const db::ColumnInfo& info : columns) {
        const QString lower = info.name.toLower();
        // A key the database fills is left out, unless the rows are known by it (GL_mend.iperiod).
        const bool surrogate = info.identity && !key->toLower().split(u", "_s).contains(lower);
        // The calculated mark's record is a digest, which differs from backend
        // to backend; the generation counts the marks' changes, no figure.
        const bool digest = lower == shell::calcRecordColumn().toLower()
                            || lower == shell::calcGenerationColumn().toLower();
        // Column names are joined into the SELECT as text, so one that is not a plain identifier
        // is left out along with the rest.
        if (surrogate || digest || extraFields.contains(lower) || !db::ident::isPlainIdentifier(info.name))
            continue;
        if (const auto item = byColumn.constFind(lower); item != byColumn.cend()) {
            Column c = item->second;
            c.name = info.name;
            itemColumns.append({item->first, c});
            continue;
        }
        // Shaped like an item's column, but its id is not in the item list, so there is no name to
        // head it with.
        if (db::ident::itemIdOfColumn(info.name) > 0)
            continue;
        Column c{info.name, declared.value(table.toLower() + u'.' + lower, info.name), Column::Text, 0};
        // The order of the tests decides: an integer column starting with b, such as bHZGrade,
        // becomes a flag before the number test can claim it, while iMonth goes on to be a number.
        // A negative scale counts as 0 decimals.
        if (info.declaredType == u"date"_s)
            c.kind = Column::Date;
        else if (info.isInteger && lower.startsWith(u'b'))
            c.kind = Column::Flag;
        else if (info.isNumeric || info.isInteger) {
            c.kind = Column::Number;
            c.decimals = std::max(0, info.scale);
        }
        plain << c;
    }
    // The table's own column order depends on when an item's column was added. Sorting by the id
    // as a number puts item 2 before item 10, which sorting by name would not promise.
    std::stable_sort(itemColumns.begin(), itemColumns.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, c] : itemColumns)
        plain << c;

    QStringList names, headers;
    for (const Column& c : plain) {
        names << c.name;
        headers << payroll::scenarioCsvField(c.header);
    }
    // Selects in the order of plain, so that value i of a row belongs to column i below.
    const Result<db::Rows> rows =
        db.rows(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + table + u" ORDER BY "_s + *key);
    if (!rows.ok())
        return rows.error();
    QString out = u"# "_s + (label.isEmpty() ? table : label) + u'\n' + headers.join(u',') + u'\n';
    for (const QList<QVariant>& r : rows.value()) {
        QStringList line;
        for (int i = 0; i < plain.size(); ++i) {
            const QVariant& v = r[i];
            const Column& c = plain[i];
            // SQLite can hold an empty text in a column of any type. It prints as an empty field,
            // just as Null does; otherwise an empty flag would come out as 0.
            if (v.isNull() || (c.kind != Column::Text && v.toString().isEmpty())) {
                line << QString();
                continue;
            }
            switch (c.kind) {
            case Column::Text: line << payroll::scenarioCsvField(v.toString()); break;
            // Any value but 0 prints as 1, so a true stored as -1 looks no different.
            case Column::Flag: line << (v.toInt() != 0 ? u"1"_s : u"0"_s); break;
            case Column::Date: line << v.toDate().toString(Qt::ISODate); break;
            case Column::Number:
                // The decimals come from the item list or the column's scale, not from the form in
                // which the driver hands over the value.
                line << money::Decimal::fromVariant(v).value_or(money::Decimal()).toString(c.decimals);
                break;
            }
        }
        out += line.join(u',') + u'\n';
    }
    return out;
}

} // namespace wj::closing
