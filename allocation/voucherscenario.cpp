/*
 * Turns a JSON voucher scenario into rows of an account database and prints the resulting voucher
 * tables as text. fromJson lets the payroll reader parse the text first, then reads the allocation
 * keys from the same text and checks that the names they use exist. loadVoucherScenario writes the
 * outcome in a fixed order: tables, payroll month, sums, accounts with signs, types and
 * compositions, remembered choice, calculated mark. voucherTablesCsv works on the database alone,
 * so it can run after anything else has changed the rows. Parsing gathers failure in one Reader,
 * while the database steps stop at the first error.
 */
#include "allocation/voucherscenario.h"

#include "allocation/allocationstore.h"
#include "payroll/monthgate.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "setup/schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// Reads the voucher keys strictly: the first value of the wrong type fails.
class Reader
{
public:
    // The error text is the caller's and must outlive the reader; null is allowed and only drops
    // the message.
    explicit Reader(QString* error)
        : m_error(error)
    {}
    bool failed() const { return m_failed; }
    void fail(const QString& what)
    {
        // Only the first reason is kept. Reading goes on after a failure with default values, and
        // the follow-up errors these cause must not hide the real one.
        if (!m_failed && m_error)
            *m_error = what;
        m_failed = true;
    }
    QString text(const QJsonObject& o, const QString& key, const QString& what, bool required = true)
    {
        // A missing key fails only when required and otherwise reads as empty text. A JSON null is
        // not undefined, so it fails even for an optional key.
        const QJsonValue v = o.value(key);
        if ((v.isUndefined() && required) || (!v.isUndefined() && !v.isString()))
            fail(what + u'.' + key + u": not a text"_s);
        return v.toString();
    }
    int integer(const QJsonObject& o, const QString& key, const QString& what)
    {
        const QJsonValue v = o.value(key);
        // toInt() gives 0 for a number with a fraction, so 2.5 is compared with 0 and fails, while
        // 3.0 equals 3 and passes. A missing key is no double and fails too.
        if (!v.isDouble() || v.toDouble() != double(v.toInt()))
            fail(what + u'.' + key + u": not a whole number"_s);
        return v.toInt();
    }
    bool flag(const QJsonObject& o, const QString& key, const QString& what, bool fallback)
    {
        const QJsonValue v = o.value(key);
        // Only a missing key takes the fallback; an explicit null is not a bool and fails.
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(what + u'.' + key + u": not true or false"_s);
        return v.toBool();
    }
    // true, false or null (nothing).
    std::optional<bool> maybe(const QJsonObject& o, const QString& key, const QString& what)
    {
        const QJsonValue v = o.value(key);
        // Null and missing differ here: null gives nothing, which is stored as Null, while a
        // missing key goes on to flag() and comes back as false, stored as 0.
        if (v.isNull())
            return std::nullopt;
        return flag(o, key, what, false);
    }
    QJsonArray array(const QJsonObject& o, const QString& key)
    {
        // A missing list reads as an empty one, so the loops over it simply do nothing; null or
        // any other type fails.
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isArray())
            fail(key + u": not a list"_s);
        return v.toArray();
    }
    QJsonObject object(const QJsonValue& v, const QString& what)
    {
        // After a failure an empty object is returned, so the caller can go on reading keys
        // without a check of its own.
        if (!v.isObject())
            fail(what + u": not an object"_s);
        return v.toObject();
    }

private:
    QString* m_error;
    bool m_failed = false;
};

// Every name a composition or the choice gives must be the scenario's own.
void checkReferences(Reader& r, const VoucherScenario& s)
{
    // Types come from the voucher scenario itself; person categories, items and departments come
    // from the payroll scenario inside it. Debit and credit codes are not compared with the
    // subjects.
    QSet<int> types, grades;
    QSet<QString> items, departments;
    for (const VoucherScenario::Type& t : s.types)
        types << t.id;
    for (const auto& [id, name] : s.calc.personCategories)
        grades << id;
    for (const payroll::CalcScenario::Item& i : s.calc.items)
        items << i.name;
    for (const auto& [code, name] : s.calc.departments)
        departments << code;
    for (const VoucherScenario::Composition& c : s.compositions) {
        if (!types.contains(c.type))
            r.fail(u"compositions: no type "_s + QString::number(c.type));
        if (!departments.contains(c.department))
            r.fail(u"compositions: no department "_s + c.department);
        if (!grades.contains(c.personCategory))
            r.fail(u"compositions: no person category "_s + QString::number(c.personCategory));
        if (!items.contains(c.item))
            r.fail(u"compositions: no item "_s + c.item);
    }
    // The remembered choice may name only types and departments of the scenario, though a chosen
    // type needs no composition.
    for (int t : s.choice.types)
        if (!types.contains(t))
            r.fail(u"choice: no type "_s + QString::number(t));
    for (const QString& d : s.choice.departments)
        if (!departments.contains(d))
            r.fail(u"choice: no department "_s + d);
}

Status execute(db::SuiteDatabase& db, const QString& sql, const QVariantList& params = {})
{
    // The start of the statement goes into the message, since many inserts share this helper and
    // the failure alone would not tell which one it was.
    if (const db::ExecResult r = db.execute(sql, params); !r)
        return r.failure().withMessage(sql.left(60));
    return {};
}

QVariant flagOf(const std::optional<bool>& f)
{
    // The empty case is a Null that still carries the integer type, so the bound value matches the
    // column instead of being an untyped one.
    return f ? QVariant(*f ? 1 : 0) : QVariant(QMetaType(QMetaType::Int));
}

// A value as the CSV shows it: amounts with their decimals, numbers without
// trailing zeros, dates as ISO, Null empty.
QString field(const QVariant& v, int decimals)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (decimals >= 0) {
        // A value that cannot be read as a decimal is printed as it stands rather than dropped, so
        // it still shows in the output.
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->toString(decimals) : v.toString();
    }
    if (decimals == -2) {
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->toString() : v.toString();
    }
    // The first ten characters are the date part: 2024-03-31T00:00:00 becomes 2024-03-31, whether
    // or not the backend returns a time with it.
    if (decimals == -3)
        return v.toString().left(10);
    // Only plain text passes through the CSV field helper; the branches above return numbers and
    // dates directly.
    return payroll::scenarioCsvField(v.toString().trimmed());
}

// One table of the output. The column list builds the SELECT and also picks the format of each
// value by position, so the two cannot drift apart.
struct CsvTable
{
    QString name;
    // Column and how it prints: decimals, -1 as text, -2 a number as it is, -3 a date.
    QList<std::pair<QString, int>> columns;
    // The rest of the query after the column list. It starts with a space and holds exactly one
    // placeholder, which is bound to the category.
    QString from;
};

} // namespace

std::optional<VoucherScenario> VoucherScenario::fromJson(const QByteArray& json, QString* error)
{
    // The payroll part is read first and reports through the same error text; when it fails, none
    // of the voucher keys are looked at.
    std::optional<payroll::CalcScenario> calc = payroll::CalcScenario::fromJson(json, error);
    if (!calc)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    Reader r(error);
    VoucherScenario s;
    s.calc = *calc;
    s.calculated = r.flag(o, u"calculated"_s, u"scenario"_s, true);
    s.summed = r.flag(o, u"summed"_s, u"scenario"_s, true);
    for (const QJsonValue& v : r.array(o, u"subjects"_s)) {
        const QJsonObject x = r.object(v, u"subjects"_s);
        Subject subject;
        subject.code = r.text(x, u"code"_s, u"subjects"_s);
        subject.name = r.text(x, u"name"_s, u"subjects"_s, false);
        subject.detail = r.flag(x, u"detail"_s, u"subjects"_s, true);
        subject.controlled = r.flag(x, u"controlled"_s, u"subjects"_s, false);
        subject.person = r.maybe(x, u"person"_s, u"subjects"_s);
        subject.customer = r.maybe(x, u"customer"_s, u"subjects"_s);
        subject.supplier = r.maybe(x, u"supplier"_s, u"subjects"_s);
        subject.item = r.maybe(x, u"item"_s, u"subjects"_s);
        subject.department = r.maybe(x, u"department"_s, u"subjects"_s);
        s.subjects << subject;
    }
    // A missing key leaves signs unset and the loader then keeps the table's signs. An empty list
    // is a value of its own: it makes the loader clear them all.
    if (o.contains(u"signs"_s)) {
        QList<Sign> signs;
        for (const QJsonValue& v : r.array(o, u"signs"_s)) {
            const QJsonObject x = r.object(v, u"signs"_s);
            signs.append({r.text(x, u"sign"_s, u"signs"_s), r.text(x, u"name"_s, u"signs"_s, false)});
        }
        s.signs = signs;
    }
    for (const QJsonValue& v : r.array(o, u"types"_s)) {
        const QJsonObject x = r.object(v, u"types"_s);
        Type t;
        t.id = r.integer(x, u"id"_s, u"types"_s);
        t.name = r.text(x, u"name"_s, u"types"_s);
        const QJsonValue ratio = x.value(u"ratio"_s);
        // The ratio may be a number or a text; the text form reaches Decimal without passing
        // through a double. A missing ratio means 100, but null or unreadable text fails, because
        // it is present and yet not parsed.
        const std::optional<Decimal> parsed = ratio.isDouble() ? Decimal::fromDouble(ratio.toDouble())
                                              : ratio.isString() ? Decimal::fromText(ratio.toString())
                                                                 : std::nullopt;
        if (!ratio.isUndefined() && !parsed)
            r.fail(u"types.ratio: not a number"_s);
        t.ratio = parsed.value_or(Decimal::fromInt(100));
        t.merge = r.flag(x, u"merge"_s, u"types"_s, false);
        s.types << t;
    }
    for (const QJsonValue& v : r.array(o, u"compositions"_s)) {
        const QJsonObject x = r.object(v, u"compositions"_s);
        Composition c;
        c.type = r.integer(x, u"type"_s, u"compositions"_s);
        c.department = r.text(x, u"department"_s, u"compositions"_s);
        c.personCategory = r.integer(x, u"personCategory"_s, u"compositions"_s);
        c.item = r.text(x, u"item"_s, u"compositions"_s);
        c.debit = r.text(x, u"debit"_s, u"compositions"_s, false);
        c.credit = r.text(x, u"credit"_s, u"compositions"_s, false);
        s.compositions << c;
    }
    // Without this key the defaults of Choice stand: no types, no departments, to persons, with
    // detail.
    if (o.contains(u"choice"_s)) {
        const QJsonObject x = r.object(o.value(u"choice"_s), u"choice"_s);
        for (const QJsonValue& t : r.array(x, u"types"_s)) {
            if (!t.isDouble())
                r.fail(u"choice.types: type ids"_s);
            s.choice.types << t.toInt();
        }
        for (const QJsonValue& d : r.array(x, u"departments"_s)) {
            if (!d.isString())
                r.fail(u"choice.departments: department codes"_s);
            s.choice.departments << d.toString();
        }
        const QString style = r.text(x, u"style"_s, u"choice"_s, false);
        if (!style.isEmpty() && style != u"persons"_s && style != u"departments"_s)
            r.fail(u"choice.style: persons or departments"_s);
        // A missing or empty style counts as persons: 1. Only departments gives 0. A wrong word
        // has already failed above.
        s.choice.style = style == u"departments"_s ? 0 : 1;
        s.choice.detail = r.flag(x, u"detail"_s, u"choice"_s, true);
    }
    if (!r.failed())
        checkReferences(r, s);
    if (r.failed())
        return std::nullopt;
    return s;
}

Status loadVoucherScenario(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const VoucherScenario& s)
{
    // The tables must exist before the payroll loader and the inserts below use them. These first
    // steps run before the transaction further down and are not part of it.
    if (Status made = setup::ensureTables(db, suite::accountTables()); !made.ok())
        return made;
    if (Status loaded = payroll::loadScenario(db, registries, s.calc); !loaded.ok())
        return loaded;
    // Summing works on the month's rows, so it has to follow their loading.
    if (s.summed)
        if (Status summed = payroll::sumScenario(db, s.calc); !summed.ok())
            return summed;
    using Subject = VoucherScenario::Subject;
    using Sign = VoucherScenario::Sign;
    using Type = VoucherScenario::Type;
    using Composition = VoucherScenario::Composition;
    const QString grade = s.calc.category;
    // Compositions name their item, but the table stores its id. An unknown name would look up as
    // 0; fromJson refuses such a scenario, so one built by hand must keep to the same rule.
    QHash<QString, int> items;
    for (const payroll::CalcScenario::Item& i : s.calc.items)
        items.insert(i.name, i.id);
    const Status written = db::withTransaction(db, [&]() -> Status {
        // Each subject replaces the row of its own code and leaves other codes alone. If a code is
        // listed twice, the later entry wins, since its DELETE removes the earlier one.
        for (const Subject& c : s.subjects) {
            if (Status st = execute(db, u"DELETE FROM Code WHERE ccode = ?"_s, {c.code}); !st.ok())
                return st;
            if (Status st = execute(db,
                                    u"INSERT INTO Code (ccode, ccode_name, igrade, bend, iotherused, bperson, bcus, bsup, "
                                    "bitem, bdept) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"_s,
                                    {c.code, c.name, c.detail ? 1 : 0, c.controlled ? 1 : 0, flagOf(c.person),
                                     flagOf(c.customer), flagOf(c.supplier), flagOf(c.item), flagOf(c.department)});
                !st.ok())
                return st;
        }
        // The signs are replaced as a whole, not by category. They are numbered from 1 in list
        // order, and VoucherStore::firstSign sorts by that number, so the first one listed is the
        // one it returns.
        if (s.signs) {
            if (Status st = execute(db, u"DELETE FROM dsign"_s); !st.ok())
                return st;
            int seq = 0;
            for (const Sign& sign : *s.signs)
                if (Status st = execute(db, u"INSERT INTO dsign (csign, isignseq, ctext) VALUES (?, ?, ?)"_s,
                                        {sign.sign, ++seq, sign.name});
                    !st.ok())
                    return st;
        }
        // Clearing both tables for this category lets a scenario be loaded again without
        // leftovers; rows of other categories stay. The table names are fixed literals, and the
        // category is bound.
        for (const QString& table : {u"WA_FTName"_s, u"WA_WjSUMCOMCFG"_s})
            if (Status st = execute(db, u"DELETE FROM "_s + table + u" WHERE cWjGradeNum = ?"_s, {grade}); !st.ok())
                return st;
        // The list position becomes the type's order: the first type gets 1, the second 2,
        // whatever their ids are.
        int order = 0;
        for (const Type& t : s.types)
            if (Status st = execute(db,
                                    u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder, bKMHB) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"_s,
                                    {grade, t.id, t.name, t.ratio.toString(), ++order, t.merge ? 1 : 0});
                !st.ok())
                return st;
        for (const Composition& c : s.compositions)
            if (Status st = execute(db,
                                    u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, "
                                    "cDebit, cCreditSide) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                    {grade, c.type, c.department, c.personCategory, items.value(c.item), c.debit,
                                     c.credit});
                !st.ok())
                return st;
        return {};
    });
    // A failed write ends the load here, so neither the choice nor the calculated mark is recorded
    // for a setup that was not stored.
    if (!written.ok())
        return written;
    // The choice is saved outside the transaction above, once the types it refers to are written,
    // and with full rights so that no department or item is held back.
    AllocationStore store(db);
    if (Status saved = store.saveChoice(grade, {s.choice.types, s.choice.departments, s.choice.style, s.choice.detail},
                                        shell::AuthList::all());
        !saved.ok())
        return saved;
    // The month is calculated as it stands, with the settings as loaded.
    return s.calculated ? payroll::recordCalculated(db, grade, s.calc.month) : Status();
}

Result<QString> voucherTablesCsv(db::SuiteDatabase& db, const QString& grade)
{
    // This is put right after a text column in ORDER BY, so that texts sort by code point and the
    // output does not depend on the database's own collation.
    const QString order = db.dialect().codePointOrder();
    // Links are numbers kept as text, hence length before text: 9 comes before 10, where text
    // order alone would put 10 first. The ledger rows are sorted by period, sign, voucher number
    // and line instead.
    const CsvTable tables[] = {
        {u"WA_WjFT"_s,
         {{u"cPZid"_s, -1}, {u"cDept_Num"_s, -1}, {u"cPsn_Num"_s, -1}, {u"iPsnGrd_id"_s, -1}, {u"iJT_id"_s, -1},
          {u"iYear"_s, -1}, {u"iMonth"_s, -1}, {u"iAccMonth"_s, -1}, {u"yWj_sum"_s, 2}, {u"iRate"_s, -2},
          {u"yJT_money"_s, 2}, {u"cD_codeName"_s, -1}, {u"cC_codeName"_s, -1}, {u"cWjItem_id"_s, -1},
          {u"cRedFlag"_s, -1}},
         u" FROM WA_WjFT WHERE cWjGradeNum = ? ORDER BY length(cPZid), cPZid"_s + order + u", iId"_s},
        {u"GL_accvouch"_s,
         {{u"iperiod"_s, -1},     {u"csign"_s, -1},      {u"ino_id"_s, -1},      {u"inid"_s, -1},
          {u"dbill_date"_s, -3},  {u"cbill"_s, -1},      {u"ccheck"_s, -1},      {u"cbook"_s, -1},
          {u"ccashier"_s, -1},    {u"ibook"_s, -1},      {u"iflag"_s, -1},       {u"coutaccset"_s, -1},
          {u"ioutyear"_s, -1},    {u"coutsysname"_s, -1}, {u"coutsysver"_s, -1}, {u"coutsign"_s, -1},
          {u"coutno_id"_s, -1},   {u"coutid"_s, -1},     {u"doutbilldate"_s, -1}, {u"doutdate"_s, -1},
          {u"ioutperiod"_s, -1},  {u"ccode"_s, -1},      {u"cdigest"_s, -1},     {u"md"_s, 2},
          {u"mc"_s, 2},           {u"md_f"_s, 2},        {u"mc_f"_s, 2},         {u"nfrat"_s, -2},
          {u"cdept_id"_s, -1},    {u"cperson_id"_s, -1}},
         u" FROM GL_accvouch WHERE coutsysname = 'WA' AND coutaccset = ? ORDER BY iperiod, csign"_s + order +
             u", ino_id, inid"_s},
        {u"WA_FTPending"_s,
         {{u"cPZid"_s, -1}, {u"cWjGradeNum"_s, -1}, {u"cKind"_s, -1}, {u"cRedOf"_s, -1}, {u"cHost"_s, -1}},
         u" FROM WA_FTPending WHERE cWjGradeNum = ? ORDER BY length(cPZid), cPZid"_s + order},
    };
    QString out;
    for (const CsvTable& t : tables) {
        QStringList names;
        for (const auto& [name, kind] : t.columns)
            names << name;
        const Result<db::Rows> rows = db.rows(u"SELECT "_s + names.join(u", "_s) + t.from, {grade});
        // An error in one table drops what was gathered from the tables before it; the caller gets
        // the error with the table's name, never a partial text.
        if (!rows.ok())
            return rows.error().withMessage(t.name);
        // The title and header are written even when the table has no rows, so an empty table
        // still shows up in a comparison.
        out += u"# "_s + t.name + u'\n' + names.join(u',') + u'\n';
        for (const QList<QVariant>& r : rows.value()) {
            QStringList fields;
            // Result columns come back in the order of the SELECT, which was built from the same
            // list, so index c finds the right format.
            for (qsizetype c = 0; c < r.size(); ++c)
                fields << field(r[c], t.columns[c].second);
            out += fields.join(u',') + u'\n';
        }
    }
    return out;
}

} // namespace wj::allocation
