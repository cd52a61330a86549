/*
 * Turns a JSON description of one payroll month into database rows, runs the calculation or the
 * summing on them, and writes the stored item values out as CSV. Parsing touches no database: it
 * gives a complete scenario, or nothing together with the first fault found. Loading makes the
 * tables first and then writes settings, items, formulas, tax tables and persons in one
 * transaction that commits at the very end. Calculating, summing and the CSV find the month in the
 * database by the scenario's category and month, so the scenario must have been loaded before they
 * run.
 */
#include "payroll/calcscenario.h"

#include "items/itemrules.h"
#include "payroll/calcengine.h"
#include "payroll/calcstore.h"
#include "payroll/changecontext.h"
#include "payroll/changewindowstore.h"
#include "payroll/monthsummary.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "platform/text/gbktext.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/moduleregistries.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// Goes into both the category's currency text and its foreigncurrency row, so that the two spell
// the name alike.
const QString kForeignCurrency = u"美元"_s;

// The fixed items' names, by id 1 to 6.
const QStringList& fixedItemNames()
{
    // The position is the id less one, and callers read the list by id - 1: id 3, the default tax
    // base, is 实发合计. Another order would tie names in formulas and persons' values to the wrong
    // item.
    static const QStringList names = {u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s,
                                      u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s};
    return names;
}

// A JSON number has already passed through a double, while a string goes to Decimal as written, so
// an amount with more digits than a double holds belongs in quotes. A bool, a null, a list or an
// object gives nothing.
std::optional<Decimal> decimalOf(const QJsonValue& v)
{
    if (v.isDouble())
        return Decimal::fromDouble(v.toDouble());
    if (v.isString())
        return Decimal::fromText(v.toString());
    return std::nullopt;
}

// Reads the scenario's keys by their type: a value of another type is an
// unreadable scenario, never read as 0 or empty. The first fault is kept,
// named by where it stands ("person D1: category").
class Reader
{
public:
    // error may be null: a fault then still counts through m_failed, only its text is lost.
    explicit Reader(QString* error)
        : m_error(error)
    {}
    bool failed() const { return m_failed; }
    void fail(const QString& what)
    {
        if (!m_failed && m_error)
            *m_error = what;
        m_failed = true;
    }
    // Unlike the readers below, it takes an absent value for a fault, so callers ask contains()
    // first where the key is optional. The zero returned after a fault only lets the reading go
    // on.
    Decimal number(const QJsonValue& v, const QString& what)
    {
        const std::optional<Decimal> d = decimalOf(v);
        if (!d)
            fail(what + u": not a number"_s);
        return d.value_or(Decimal());
    }
    QString text(const QJsonObject& o, const QString& key, const QString& where, const QString& absent = {})
    {
        const QJsonValue v = o.value(key);
        // Undefined means the key is absent. A key given as null is not undefined and falls
        // through to the type check as a fault.
        if (v.isUndefined())
            return absent;
        if (!v.isString())
            fail(where + key + u": a text expected"_s);
        return v.toString();
    }
    int whole(const QJsonObject& o, const QString& key, const QString& where, int absent = 0)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return absent;
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::trunc(d) || std::abs(d) > 1e9) {
            fail(where + key + u": a whole number expected"_s);
            return absent;
        }
        return int(d);
    }
    bool flag(const QJsonObject& o, const QString& key, const QString& where, bool absent = false)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return absent;
        if (!v.isBool())
            fail(where + key + u": true or false expected"_s);
        return v.toBool(absent);
    }
    QJsonObject object(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QJsonValue v = o.value(key);
        // An absent section is no fault and comes back as an empty object, so the fields read from
        // it take their defaults.
        if (!v.isUndefined() && !v.isObject())
            fail(where + key + u": an object expected"_s);
        return v.toObject();
    }
    // For the elements of a list, where there is no absent case: whatever is not an object is a
    // fault.
    QJsonObject object(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject())
            fail(where + u": an object expected"_s);
        return v.toObject();
    }
    QJsonArray list(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QJsonValue v = o.value(key);
        // An absent list comes back empty, and the loop over it simply does not run.
        if (!v.isUndefined() && !v.isArray())
            fail(where + key + u": a list expected"_s);
        return v.toArray();
    }

private:
    QString* m_error;
    bool m_failed = false;
};

} // namespace

QString scenarioCsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added, or the outer ones would be
    // doubled too: a,"b" becomes "a,""b""".
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Departments, person categories and items are read before the formulas, the tax and the persons,
// because these are checked against them. A fault does not end the reading; the Reader remembers
// it and the end of the method decides.
std::optional<CalcScenario> CalcScenario::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    // Well-formed JSON with a list at its top is refused here as well. The parser reports no error
    // for it, hence the separate text.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString() : u"not a JSON object"_s;
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    Reader r(error);
    CalcScenario s;
    s.category = r.text(o, u"category"_s, {}, u"001"_s);
    s.year = r.whole(o, u"year"_s, {});
    s.month = r.whole(o, u"month"_s, {});
    // An absent year or month has been read as 0, so this one test also catches the missing keys.
    if (s.year <= 0 || s.month < 1 || s.month > 12)
        r.fail(u"year and month (1 to 12) are required"_s);
    s.taxWithheld = r.flag(o, u"taxWithheld"_s, {});
    s.smallChange = r.flag(o, u"smallChange"_s, {});
    s.smallChangeUnit = r.whole(o, u"smallChangeUnit"_s, {});
    const QJsonObject currency = r.object(o, u"currency"_s, {});
    // Without a currency section the category pays in the local currency.
    s.localCurrency = r.flag(currency, u"local"_s, u"currency."_s, true);
    s.rateMultiply = r.flag(currency, u"rateMultiply"_s, u"currency."_s);
    // Without the key the rate stays empty, and loadScenario then writes no WA_currency row.
    if (currency.contains(u"rate"_s))
        s.rate = r.number(currency.value(u"rate"_s), u"currency.rate"_s);
    for (const QJsonValue& v : r.list(o, u"departments"_s, {})) {
        const QJsonObject d = r.object(v, u"departments"_s);
        s.departments.append({r.text(d, u"code"_s, u"departments: "_s), r.text(d, u"name"_s, u"departments: "_s)});
    }
    for (const QJsonValue& v : r.list(o, u"personCategories"_s, {})) {
        const QJsonObject c = r.object(v, u"personCategories"_s);
        s.personCategories.append(
            {r.whole(c, u"id"_s, u"personCategories: "_s), r.text(c, u"name"_s, u"personCategories: "_s)});
    }
    // Item ids and names a formula, the tax base or a person's value may name.
    QSet<int> itemIds;
    // By item name, true for a number item. It starts with the six fixed items, so a scenario's
    // item cannot take one of their names, while persons may still give values for them.
    QHash<QString, bool> itemNumbers;
    for (int id = 1; id <= 6; ++id) {
        itemIds.insert(id);
        itemNumbers.insert(fixedItemNames()[id - 1], true);
    }
    for (const QJsonValue& v : r.list(o, u"items"_s, {})) {
        const QJsonObject i = r.object(v, u"items"_s);
        Item item;
        item.id = r.whole(i, u"id"_s, u"items: "_s);
        item.name = r.text(i, u"name"_s, u"items: "_s);
        const QString where = u"item "_s + item.name + u": "_s;
        const QString type = r.text(i, u"type"_s, where, u"number"_s);
        if (type != u"number"_s && type != u"text"_s)
            r.fail(where + u"type is number or text"_s);
        item.number = type == u"number"_s;
        // The default length follows the type: 10 for a number, 20 for a text.
        item.length = r.whole(i, u"length"_s, where, item.number ? 10 : 20);
        // Decimals given for a text item are not read at all; it gets 0.
        item.decimals = item.number ? r.whole(i, u"decimals"_s, where, 2) : 0;
        item.prop = r.whole(i, u"prop"_s, where, 2);
        // Ids 1 to 6 belong to the fixed items. An item without an id has been read as 0 and is
        // refused here too.
        if (item.id <= 6 || item.name.isEmpty())
            r.fail(u"item ids are above 6 and items are named"_s);
        // Names must be unique as well as ids, because persons' values find their item by name,
        // here and again in loadPersons.
        if (itemIds.contains(item.id) || itemNumbers.contains(item.name))
            r.fail(where + u"id "_s + QString::number(item.id) + u" or name given twice"_s);
        // What the item set-up would take.
        if (item.number && (item.length < 2 || item.length > items::kLongestNumberItem))
            r.fail(where + u"length "_s + QString::number(item.length) + u": a number item is 2 to "_s +
                   QString::number(items::kLongestNumberItem) + u" long"_s);
        else if (!item.number && (item.length < 1 || item.length > items::kLongestTextItem))
            r.fail(where + u"length "_s + QString::number(item.length) + u": a text item is 1 to "_s +
                   QString::number(items::kLongestTextItem) + u" long"_s);
        else if (item.number && (item.decimals < 0 || item.decimals > items::mostDecimalsOf(item.length)))
            r.fail(where + u"decimals "_s + QString::number(item.decimals) + u": 0 to "_s +
                   QString::number(items::mostDecimalsOf(item.length)) + u" at length "_s +
                   QString::number(item.length));
        // Entered only after the checks, or the item would be found as its own duplicate.
        itemIds.insert(item.id);
        itemNumbers.insert(item.name, item.number);
        s.items.append(item);
    }
    for (const QJsonValue& v : r.list(o, u"formulas"_s, {})) {
        const QJsonObject f = r.object(v, u"formulas"_s);
        const Formula formula{r.whole(f, u"item"_s, u"formulas: "_s), r.text(f, u"text"_s, u"formulas: "_s)};
        // The fixed ids are in the set too, so a formula may be given for item 3, for example.
        if (!itemIds.contains(formula.item))
            r.fail(u"formulas: item "_s + QString::number(formula.item) + u" is not among the items"_s);
        // The order of the list matters: loadScenario numbers the formulas by it.
        s.formulas.append(formula);
    }
    if (o.contains(u"tax"_s)) {
        const QJsonObject t = r.object(o, u"tax"_s, {});
        // The key alone sets this. An empty tax object therefore replaces the category's tax row
        // with base item 3 and the default deductions 2000 and 2800, while without the key that
        // row stays as seeded.
        s.taxGiven = true;
        s.taxBaseItem = r.whole(t, u"baseItem"_s, u"tax."_s, 3);
        if (!itemIds.contains(s.taxBaseItem))
            r.fail(u"tax.baseItem "_s + QString::number(s.taxBaseItem) + u" is not among the items"_s);
        if (t.contains(u"deduction"_s))
            s.deduction = r.number(t.value(u"deduction"_s), u"tax.deduction"_s);
        if (t.contains(u"extraDeduction"_s))
            s.extraDeduction = r.number(t.value(u"extraDeduction"_s), u"tax.extraDeduction"_s);
        // A list given empty differs from no list: loadScenario then removes the seeded brackets
        // and writes none.
        if (t.contains(u"brackets"_s)) {
            QList<Bracket> brackets;
            for (const QJsonValue& b : r.list(t, u"brackets"_s, u"tax."_s)) {
                // An element that is no list turns into an empty one here, so the size test
                // catches it as well.
                const QJsonArray a = b.toArray();
                if (a.size() != 4)
                    r.fail(u"a bracket is [min, max, rate, quick]"_s);
                // Reading past the end of a short list is allowed: QJsonArray::at() gives an
                // undefined value there. The further faults this raises are dropped, since the one
                // about the four fields came first.
                brackets.append({r.number(a.at(0), u"bracket"_s), r.number(a.at(1), u"bracket"_s),
                                 r.number(a.at(2), u"bracket"_s), r.number(a.at(3), u"bracket"_s)});
            }
            s.brackets = brackets;
        }
    }
    QSet<QString> deptCodes;
    for (const auto& [code, name] : std::as_const(s.departments))
        deptCodes.insert(code);
    QSet<int> categoryIds;
    for (const auto& [id, name] : std::as_const(s.personCategories))
        categoryIds.insert(id);
    QSet<QString> numbers;
    for (const QJsonValue& v : r.list(o, u"persons"_s, {})) {
        const QJsonObject po = r.object(v, u"persons"_s);
        Person p;
        p.number = r.text(po, u"number"_s, u"persons: "_s);
        if (p.number.isEmpty())
            r.fail(u"every person has a number"_s);
        const QString where = u"person "_s + p.number + u": "_s;
        // The number is the only thing in the CSV that tells one person's line from another's.
        if (numbers.contains(p.number))
            r.fail(where + u"number given twice"_s);
        numbers.insert(p.number);
        p.name = r.text(po, u"name"_s, where, p.number);
        p.dept = r.text(po, u"dept"_s, where);
        // An absent dept has been read as empty text, so it is refused unless a department with an
        // empty code is listed.
        if (!deptCodes.contains(p.dept))
            r.fail(where + u"dept "_s + p.dept + u" is not among the departments"_s);
        // The id of a person category, not the payroll category held in s.category.
        p.category = r.whole(po, u"category"_s, where);
        if (!categoryIds.contains(p.category))
            r.fail(where + u"category "_s + QString::number(p.category) + u" is not among the personCategories"_s);
        p.taxed = r.flag(po, u"taxed"_s, where, true);
        p.foreign = r.flag(po, u"foreign"_s, where);
        p.stopped = r.flag(po, u"stopped"_s, where);
        p.transferred = r.flag(po, u"transferred"_s, where);
        const QJsonObject values = r.object(po, u"values"_s, where);
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QJsonValue value = it.value();
            const auto item = itemNumbers.constFind(it.key());
            // Null is tested before the item's type, so both kinds of item accept it. For a number
            // item 12.5 and "12.5" are both taken and kept as decimal text, while a text item
            // refuses a bare 12.5.
            if (item == itemNumbers.cend())
                r.fail(where + u"values: no item "_s + it.key());
            else if (value.isNull())
                p.values.append({it.key(), QVariant()});
            else if (*item && (value.isDouble() || value.isString()))
                p.values.append({it.key(), r.number(value, where + u"values: "_s + it.key()).toString()});
            else if (!*item && value.isString())
                p.values.append({it.key(), value.toString()});
            else
                r.fail(where + u"values: "_s + it.key() +
                       (*item ? u": a number or null expected"_s : u": a text or null expected"_s));
        }
        s.persons.append(p);
    }
    if (r.failed())
        return std::nullopt;
    return s;
}

namespace {

// The persons and their month rows, in bulk: a scenario of 100,000 persons
// loads in seconds, as the person import would. A row names the number items
// it leaves out as 0 and its text items as given; consecutive persons that
// give the same items go in one insert, in the scenario's order.
Status loadPersons(db::SuiteDatabase& db, const CalcScenario& s,
                   const QHash<QString, std::pair<int, bool>>& itemByName)
{
    // A column with a third entry has the same value in each row and is left out of add(). These
    // seven columns therefore take six values per person, in the order of the columns.
    db::BulkInsert persons(db, u"WA_psn"_s,
                           {{u"cWjGradeNum"_s, db::BulkColumn::Kind::Text, s.category},
                            {u"cPsn_Num"_s},
                            {u"cPsn_Name"_s},
                            {u"cDept_num"_s},
                            {u"iPsnGrd_id"_s, db::BulkColumn::Kind::Number},
                            {u"bTaxBz"_s, db::BulkColumn::Kind::Number},
                            {u"bForeign"_s, db::BulkColumn::Kind::Number}});
    if (!persons.isValid())
        return persons.failure().withMessage(u"WA_psn"_s);
    // The type by id, needed below where the columns are built from ids alone.
    QHash<int, bool> isNumber;
    QList<int> numberIds;
    for (const auto& [id, number] : itemByName.values()) {
        isNumber.insert(id, number);
        // itemByName holds the fixed items too, so these also get a 0 in each row that does not
        // name them.
        if (number)
            numberIds << id;
    }
    std::sort(numberIds.begin(), numberIds.end());
    // An insert has its columns set when it is made, so another set of items needs a new one.
    std::unique_ptr<db::BulkInsert> rows;
    QList<int> rowItems; // the item columns of the insert in hand
    for (const CalcScenario::Person& p : s.persons) {
        if (const db::ExecResult r =
                persons.add({p.number, p.name, p.dept, p.category, p.taxed ? 1 : 0, p.foreign ? 1 : 0});
            !r)
            return r.failure().withMessage(u"WA_psn"_s);
        // Starts from 0 for each number item and lays the person's own values over it. A null
        // given for a number item thus replaces the 0 and is stored as NULL, while an item left
        // out stays 0.
        QHash<int, QVariant> values;
        for (int id : numberIds)
            values.insert(id, u"0"_s);
        for (const auto& [name, value] : p.values) {
            // fromJson has checked the names already, but a scenario can also be filled in code
            // without it.
            const auto found = itemByName.constFind(name);
            if (found == itemByName.cend())
                return Error::invalid(u"person "_s + p.number + u": no item "_s + name);
            values.insert(found->first, value);
        }
        // A hash gives its keys in no fixed order. Sorted, the ids can be compared with those of
        // the insert in hand, and the columns and values line up.
        QList<int> ids = values.keys();
        std::sort(ids.begin(), ids.end());
        // If D1 and D2 give text item 8 and D3 does not, D3 ends their insert and starts one
        // without that column. The old insert is finished before it is replaced, so that its
        // failure is still reported.
        if (!rows || ids != rowItems) {
            if (rows)
                if (const db::ExecResult r = rows->finish(); !r)
                    return r.failure().withMessage(u"WA_WjData"_s);
            // Category, year and both months are fixed values. The other six columns are filled
            // from the head of each row below and must keep its order; the item columns follow
            // them.
            QList<db::BulkColumn> columns{{u"cWjGradeNum"_s, db::BulkColumn::Kind::Text, s.category},
                                          {u"cPsn_Num"_s},
                                          {u"cPsn_Name"_s},
                                          {u"cDept_Num"_s},
                                          {u"iPsnGrd_id"_s, db::BulkColumn::Kind::Number},
                                          {u"iYear"_s, db::BulkColumn::Kind::Number, s.year},
                                          {u"iMonth"_s, db::BulkColumn::Kind::Number, s.month},
                                          {u"iAccMonth"_s, db::BulkColumn::Kind::Number, s.month},
                                          {u"bTFBZ"_s, db::BulkColumn::Kind::Number},
                                          {u"bDCBZ"_s, db::BulkColumn::Kind::Number}};
            for (int id : ids)
                columns << db::BulkColumn{db::ident::itemColumn(id), isNumber.value(id) ? db::BulkColumn::Kind::Number
                                                                                        : db::BulkColumn::Kind::Text};
            rows = std::make_unique<db::BulkInsert>(db, u"WA_WjData"_s, columns);
            if (!rows->isValid())
                return rows->failure().withMessage(u"WA_WjData"_s);
            rowItems = ids;
        }
        QVariantList row{p.number, p.name, p.dept, p.category, p.stopped ? 1 : 0, p.transferred ? 1 : 0};
        for (int id : ids)
            row << values.value(id);
        if (const db::ExecResult r = rows->add(row); !r)
            return r.failure().withMessage(u"WA_WjData"_s);
    }
    // Ends the persons' insert; a failure that shows only here still stops the load.
    if (const db::ExecResult r = persons.finish(); !r)
        return r.failure().withMessage(u"WA_psn"_s);
    // Without persons no insert for month rows was ever made.
    if (rows)
        if (const db::ExecResult r = rows->finish(); !r)
            return r.failure().withMessage(u"WA_WjData"_s);
    // The calculation that follows a load is planned on the rows just written.
    db::analyseAfterWrite(db, {u"WA_psn"_s, u"WA_WjData"_s}, s.persons.size());
    return {};
}

} // namespace

Status loadScenario(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const CalcScenario& s)
{
    // Of the suite's tables only these two are made here, since the load itself writes to them;
    // the payroll tables come from the migrators that follow.
    QList<db::TableDef> suiteTables;
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"Department"_s || t.name == u"foreigncurrency"_s)
            suiteTables << t;
    if (const Status made = setup::ensureTables(db, suiteTables); !made.ok())
        return made.error();
    if (const Status migrated = registries.migrateAccountDatabase(db); !migrated.ok())
        return migrated.error();

    // Opened after the tables are made. What follows, loadPersons included, runs inside it, and an
    // early return leaves before commit() is reached.
    db::Transaction transaction(db);
    if (!transaction.active())
        return transaction.beginError();
    // The statement's head says which of the many inserts failed.
    Error failed;
    // Gives a bool so that statements can be chained with ||, which stops at the first failure.
    // The reason waits in failed, which the caller must return.
    auto exec = [&](const QString& sql, const QVariantList& params) {
        const db::ExecResult r = db.execute(sql, params);
        if (!r)
            failed = r.failure().withMessage(sql.left(120));
        return bool(r);
    };
    // Name and code, as the module stores a category's currency: opening a
    // category asks the portal for the currency by its name.
    const QString currency = s.localCurrency ? CalcScenario::localCurrencyName() + u" RMB"_s
                                             : kForeignCurrency + u" USD"_s;
    // The card, the import and the next new category all go by the length:
    // the scenario's numbers set it, within the 1 to 10 bytes a length may be.
    int numberLength = 0;
    for (const CalcScenario::Person& p : s.persons)
        numberLength = std::max(numberLength, text::ansiLen(p.number));
    // Without persons the length is 10. Numbers of 4 and 6 bytes give 6, and a longest one of 12
    // bytes gives 10.
    numberLength = numberLength == 0 ? 10 : std::clamp(numberLength, 1, 10);
    // The month before the scenario's is stored as the last one: month 5 writes 4, and month 1
    // writes 0 with the same year.
    if (!exec(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, cMoney, bMinus_tax, bInteger, iInteger_DW, "
              "iPsn_len, iLastMonth, iLastYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
              {s.category, QString(u"类别"_s + s.category), currency, s.taxWithheld ? 1 : 0, s.smallChange ? 1 : 0,
               s.smallChangeUnit, numberLength, s.month - 1, s.year}))
        return failed;
    // The account's own row, which the module reads with no category open
    // and a new category copies when it is the only row.
    const Result<bool> hasAccountRow = db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum = '000'"_s);
    if (!hasAccountRow.ok())
        return hasAccountRow.error();
    // When a further category is loaded into the account the row is there already and keeps its
    // own length and month.
    if (!*hasAccountRow
        && !exec(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iPsn_len, iLastMonth, iLastYear) "
                 "VALUES ('000', ?, ?, ?, ?)"_s,
                 {u"原始数据"_s, numberLength, s.month - 1, s.year}))
        return failed;
    // The currencies the category may pay in: the calculation reads the local
    // one and how the foreign one converts from the table.
    if (!exec(u"DELETE FROM foreigncurrency WHERE cexch_name IN (?, ?)"_s,
              {CalcScenario::localCurrencyName(), kForeignCurrency})
        || !exec(u"INSERT INTO foreigncurrency (i_id, cexch_name, cexch_code, iotherused, bcal) VALUES "
                 "(1, ?, 'RMB', -1, 1), (2, ?, 'USD', 0, ?)"_s,
                 {CalcScenario::localCurrencyName(), kForeignCurrency, s.rateMultiply ? 1 : 0}))
        return failed;
    // Runs before the scenario's items, formulas and tax tables are written: the items are
    // numbered after the seeded ones, and the tax rows given below replace the seeded ones.
    if (const Status seeded = setup::SeedGrade(db, registries, s.category, {s.taxWithheld, s.smallChange});
        !seeded.ok())
        return seeded.error();

    // Person categories carry no payroll category, so the id may be held already, from seeding or
    // an earlier load. Deleting first makes the scenario's name win.
    for (const auto& [id, name] : s.personCategories) {
        if (!exec(u"DELETE FROM WA_grade WHERE iPsnGrd_id = ?"_s, {id})
            || !exec(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name}))
            return failed;
    }
    // Department is likewise shared by the account's categories and replaced by code, while the
    // WA_Dept row ties the department to this category alone.
    for (const auto& [code, name] : s.departments) {
        if (!exec(u"DELETE FROM Department WHERE cDepCode = ?"_s, {code})
            || !exec(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES (?, ?, 1, 1)"_s,
                     {code, name})
            || !exec(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s, {s.category, code}))
            return failed;
    }

    // Filled as the items are written and handed to loadPersons, which turns the names in persons'
    // values into ids and column types with it.
    QHash<QString, std::pair<int, bool>> itemByName; // name → id, number
    for (int id = 1; id <= 6; ++id)
        itemByName.insert(fixedItemNames()[id - 1], {id, true});
    const Result<QVariant> lastOrder = db.scalar(u"SELECT max(iOrder) FROM WA_WjItem WHERE cWjGradeNum = ?"_s,
                                                 {s.category});
    if (!lastOrder.ok())
        return lastOrder.error();
    // max() over no rows is NULL and reads as 0, so the first item gets 1. After a greatest order
    // of 6 it gets 7.
    int order = lastOrder.value().toInt();
    // Becomes true once an item's id has been written by hand; items the account already held do
    // not count.
    bool numbered = false;
    for (const CalcScenario::Item& item : s.items) {
        // A further category of the account lists items the account already holds.
        const Result<bool> held = db.exists(u"SELECT 1 FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {item.id});
        if (!held.ok())
            return held.error();
        // The account holds an item once, with one column for all its categories. A known id is
        // only listed for this category: its stored name, type and length stay, and its column
        // must not be added again.
        if (held.value()) {
            if (!exec(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                      {s.category, item.id, ++order}))
                return failed;
            itemByName.insert(item.name, {item.id, item.number});
            continue;
        }
        if (!exec(u"INSERT INTO WA_WjtblSet (iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
                  "iSetWjItemProp, iWjNum) VALUES (?, ?, ?, ?, ?, ?, 0)"_s,
                  {item.id, item.name, item.number ? 0 : 1, item.length, item.decimals, item.prop}))
            return failed;
        // Each new item needs a column in the month rows and one in the sums table. Both must
        // exist before loadPersons and sumScenario name them.
        const QString column = db::ident::itemColumn(item.id);
        const db::ColumnDef data = item.number ? db::ColumnDef::amount(column, item.decimals)
                                               : db::ColumnDef::text(column, 20);
        const db::ColumnDef group = item.number
                                        ? db::ColumnDef::amount(db::ident::itemGroupColumn(item.id), item.decimals)
                                        : db::ColumnDef::text(db::ident::itemGroupColumn(item.id), 20);
        if (const db::ExecResult r = db.addColumn(u"WA_WjData"_s, data); !r)
            return r.failure().withMessage(u"WA_WjData"_s);
        if (const db::ExecResult r = db.addColumn(u"WA_WjHZB"_s, group); !r)
            return r.failure().withMessage(u"WA_WjHZB"_s);
        if (!exec(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                  {s.category, item.id, ++order}))
            return failed;
        itemByName.insert(item.name, {item.id, item.number});
        numbered = true;
    }
    // The ids are given by hand: the generator must move past them, or the next
    // item the module adds is given one of them again.
    if (numbered)
        if (const Status moved = db.resetIdentity(u"WA_WjtblSet"_s, u"iWjItem_id"_s); !moved.ok())
            return moved.error().withMessage(u"WA_WjtblSet"_s);
    // Formulas count from 0 in the scenario's order, unlike the item orders and tax levels, which
    // count from 1.
    int formulaNum = 0;
    for (const CalcScenario::Formula& f : s.formulas) {
        if (!exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
                  {s.category, f.item, f.text, formulaNum++}))
            return failed;
    }

    // The old row goes first, so that the category ends up with one tax base. The amounts are
    // passed as decimal text and so do not go through a double.
    if (s.taxGiven) {
        if (!exec(u"DELETE FROM WA_SDS_p WHERE cWjGradeNum = ?"_s, {s.category})
            || !exec(u"INSERT INTO WA_SDS_p (cWjGradeNum, cSD_article, iWjItem_id, yOutlay, yOutPluslay) "
                     "VALUES (?, ?, ?, ?, ?)"_s,
                     {s.category, u"工资"_s, s.taxBaseItem, s.deduction.toString(), s.extraDeduction.toString()}))
            return failed;
    }
    if (s.brackets) {
        if (!exec(u"DELETE FROM WA_SDS_SL WHERE cWjGradeNum = ?"_s, {s.category}))
            return failed;
        // Levels follow the order of the list, so three brackets are stored as levels 1, 2 and 3.
        // They are not sorted here; the scenario has to give them in rising order if that is
        // wanted.
        int level = 0;
        for (const CalcScenario::Bracket& b : *s.brackets) {
            if (!exec(u"INSERT INTO WA_SDS_SL (cWjGradeNum, iSL_id, yMin_level, yMax_level, iSL, ySSKCS) "
                      "VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {s.category, ++level, b.lower.toString(), b.upper.toString(), b.rate.toString(),
                       b.quick.toString()}))
                return failed;
        }
    }
    // A rate given for a category paid in the local currency is not stored. The date is the year
    // and a two-digit month: year 2024 and month 3 give 2024.03.
    if (!s.localCurrency && s.rate) {
        const QString date = QString::number(s.year) + u'.' + QString::number(s.month).rightJustified(2, u'0');
        if (!exec(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES (?, ?, ?)"_s,
                  {s.category, date, s.rate->toString()}))
            return failed;
    }

    // Comes last because the month rows name the item columns added above and need itemByName
    // complete.
    if (Status persons = loadPersons(db, s, itemByName); !persons.ok())
        return persons;
    if (const Status committed = transaction.commit(); !committed.ok())
        return committed.error();
    return {};
}

// Takes the items from the database, not from the scenario, so the fixed items come out too. error
// is written only on failure: if the items cannot be read the result is empty, if the rows cannot
// be read it is the header line alone.
QString scenarioCsv(db::SuiteDatabase& db, const CalcScenario& s, QString* error)
{
    CalcStore store(db, s.category, s.month);
    Result<QList<CalcItem>> read = store.items();
    if (!read.ok()) {
        if (error)
            *error = read.error().text();
        return {};
    }
    QList<CalcItem>* items = &read.value();
    // The header, the selected columns and the values in each line all follow this one order.
    std::sort(items->begin(), items->end(), [](const CalcItem& a, const CalcItem& b) { return a.id < b.id; });
    QStringList header{u"人员编号"_s};
    QString columns = u"cPsn_Num"_s;
    for (const CalcItem& i : *items) {
        header << scenarioCsvField(i.name);
        columns += u", "_s + db::ident::itemColumn(i.id);
    }
    QString out = header.join(u',') + u'\n';
    db::RowReader reader(db,
                         u"SELECT "_s + columns + u" FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? "
                                                  "ORDER BY cPsn_Num"_s,
                         {s.category, s.month});
    if (!reader.isValid()) {
        if (error)
            *error = reader.error();
        return out;
    }
    while (reader.next()) {
        QStringList line{scenarioCsvField(reader.value(0).toString())};
        for (qsizetype c = 0; c < items->size(); ++c) {
            // Column 0 is the person's number, so item c stands in column c + 1.
            const QVariant v = reader.value(int(c) + 1);
            const CalcItem& item = (*items)[c];
            // Tested before the type, so that a NULL stays an empty field and can be told from a
            // stored 0.
            if (v.isNull())
                line << QString();
            else if (item.number)
                line << Decimal::fromVariant(v).value_or(Decimal()).toString(item.decimals);
            else
                line << scenarioCsvField(v.toString());
        }
        out += line.join(u',') + u'\n';
    }
    return out;
}

Status sumScenario(db::SuiteDatabase& db, const CalcScenario& s)
{
    // Fills in by hand the context that the store and the summing take their category, month and
    // year from.
    ChangeWindowContext context;
    context.category = s.category;
    context.month = s.month;
    context.accYear = s.year;
    // Every item of the category is summed, the tax and small-change items too.
    context.withholdsTax = true;
    context.carriesSmallChange = true;
    const Result<QList<ChangeItem>> items = ChangeWindowStore(db, context).items();
    if (!items.ok())
        return items.error();
    MonthSummary summary(db, context, nullptr);
    // Only Failed counts as an error; any other outcome is taken as done.
    if (summary.DoSum(items.value()) == MonthSummary::Outcome::Failed)
        return Error::database(summary.error(), u"summing the month"_s);
    return {};
}

// A failed calculation does not end the run: the values are read back in either case, so that the
// caller can see what was stored.
ScenarioOutcome runScenario(db::SuiteDatabase& db, const CalcScenario& s, CalcMode mode)
{
    CalcEngine::Settings settings;
    settings.category = s.category;
    settings.month = s.month;
    // fromJson leaves this at the current date. A check whose formulas ask for the date must set
    // it to get the same result on another day.
    settings.today = s.today;
    settings.taxRule = taxRuleFor(db, {s.category, s.month});
    CalcEngine engine(db, settings);

    // Used for Person and Check only; in Month mode the engine itself picks the rows.
    QStringList active;
    for (const CalcScenario::Person& p : s.persons)
        if (!p.stopped && !p.transferred)
            active << p.number;
    // Sorted as text, not by value: D10 comes before D2.
    std::sort(active.begin(), active.end());

    // Starts as a success, so Person mode with no active person is no failure.
    CalcResult result{true, std::nullopt};
    switch (mode) {
    case CalcMode::Month:
        result = engine.CalculateByFormulas();
        break;
    case CalcMode::Person:
        for (const QString& p : active) {
            // Each person's result replaces the one before, so the outcome is that of the last
            // person calculated, or of the first one that failed.
            result = engine.CalculateByFormulas(p);
            if (!result)
                break;
        }
        break;
    case CalcMode::Check:
        result = engine.CalculateRows(active);
        break;
    }
    ScenarioOutcome out;
    out.ok = result.ok;
    if (result.message)
        out.message = result.message->text;
    QString error;
    out.csv = scenarioCsv(db, s, &error);
    // The calculation's own message goes first; an error in reading back is reported only where
    // there is none.
    if (!error.isEmpty() && out.message.isEmpty()) {
        out.ok = false;
        out.message = error;
    }
    return out;
}

} // namespace wj::payroll
