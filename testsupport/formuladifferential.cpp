#include "testsupport/formuladifferential.h"

#include "payroll/calcengine.h"
#include "payroll/calcstore.h"
#include "payroll/datareplace.h"
#include "payroll/datareplacestore.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator.h"
#include "platform/money/decimal.h"
#include "testsupport/payrollmonthbuilder.h"

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t* const kNumberItems[] = {u"基本工资", u"出勤天数", u"奖金", u"天数"};
const char16_t* const kTextItems[] = {u"备注", u"编号"};
const char16_t* const kNumbers[] = {u"0",     u"1",     u"2",    u"3",    u"7",      u"10",
                                    u"22",    u"30",    u"100",  u"1000", u"0.5",    u"0.01",
                                    u"21.75", u"1.005", u"0.07", u"0.57", u"2.9999", u"12345678.9"};
// What clerks divide by: days of a month, 21.75 working days, rates.
const char16_t* const kDivisors[] = {u"30", u"21.75", u"22", u"7", u"1.005", u"0.07", u"3", u"出勤天数"};
const char16_t* const kTexts[] = {
    u"\"\"",        u"\"abc\"",    u"\"110101199003071234\"", u"\"0.9999999999999999\"",
    u"\" 12.50 \"", u"\"Ab中文\"", u"\"2024-03-15\"",         u"\"-1.5e1x\""};
const char16_t* const kComparisons[] = {u"=", u"<>", u"<", u">", u"<=", u">="};

template<std::size_t N> QString oneOf(const char16_t* const (&list)[N], int i)
{
    return QString::fromUtf16(list[i]);
}

constexpr int kDepth = 4;

} // namespace

FormulaGenerator::FormulaGenerator(quint32 seed)
    : m_random(seed)
{}

int FormulaGenerator::pick(int n)
{
    return int(std::uniform_int_distribution<int>(0, n - 1)(m_random));
}

bool FormulaGenerator::chance(int percent)
{
    return pick(100) < percent;
}

QString FormulaGenerator::next()
{
    for (;;) {
        QString f = number(kDepth);
        // The data replace judges a leading literal's decimals against the
        // item's before anything: not what is compared here.
        if (f.front().isDigit() || f.front() == u'-' || f.front() == u'.')
            f = u'(' + f + u')';
        // Well below the 400 bytes a stored formula may have.
        if (f.size() * 2 < 380)
            return f;
    }
}

QString FormulaGenerator::number(int depth)
{
    const int kinds = 21;
    const int kind = depth <= 0 ? pick(3) : pick(kinds);
    const int d = depth - 1;
    switch (kind) {
    case 0:
        return oneOf(kNumberItems, pick(std::size(kNumberItems)));
    case 1:
        return oneOf(kNumbers, pick(std::size(kNumbers)));
    case 2:
        return chance(50) ? u"len("_s + text(0) + u')' : u"val("_s + text(0) + u')';
    case 3:
    case 4: {
        static const QString ops[] = {u"+"_s, u"-"_s, u"*"_s, u"/"_s};
        const QString& op = ops[pick(4)];
        // Mostly a literal divisor: an item is 0 on some row, which refuses.
        const QString right = op == u"/" && chance(70) ? oneOf(kDivisors, pick(6)) : number(d);
        return u'(' + number(d) + op + right + u')';
    }
    case 5:
    case 6: {
        const QString divisor = oneOf(kDivisors, pick(std::size(kDivisors)));
        return u'(' + number(d) + u'/' + divisor + u'*' + divisor + u')';
    }
    case 7: {
        const QString b = number(d);
        return u"iff("_s + b + u"<>0,"_s + number(d) + u'/' + b + u",0)"_s;
    }
    case 8:
        return u"(-"_s + number(d) + u')';
    case 9:
        return u"int("_s + number(d) + u')';
    case 10:
        return u"abs("_s + number(d) + u')';
    case 11:
        if (chance(50))
            return u"round("_s + number(d) + u')';
        return u"round("_s + number(d) + u',' + (chance(70) ? QString::number(pick(4)) : number(d - 1)) +
               u')';
    case 12:
        return chance(70) ? QString(u"sqr(abs("_s + number(d) + u"))"_s)
                          : QString(u"sqr("_s + number(d) + u')');
    case 13:
        return chance(70) ? QString(u"exp("_s + number(d) + u"/1000)"_s)
                          : QString(u"exp("_s + number(d) + u')');
    case 14:
    case 15:
        return u"iff("_s + condition(d) + u',' + number(d) + u',' + number(d) + u')';
    case 16:
        return (chance(50) ? u"len("_s : u"val("_s) + text(d) + u')';
    case 17: {
        static const QString parts[] = {u"year"_s, u"month"_s, u"day"_s};
        const QString& part = parts[pick(3)];
        return chance(30) ? QString(part + u"()"_s) : QString(part + u'(' + text(d) + u')');
    }
    case 18: {
        // The last digit, as of an ID number held in a text item.
        const QString x = chance(60) ? u"val("_s + text(0) + u')' : number(d);
        return u'(' + x + u"-int(" + x + u"/10)*10)";
    }
    case 19:
        return u"int(val("_s + text(d) + u"))"_s;
    default:
        return u'(' + number(d) + (chance(50) ? u"*"_s : u"+"_s) + number(d) + u')';
    }
}

QString FormulaGenerator::text(int depth)
{
    const int kind = depth <= 0 ? pick(2) : pick(10);
    const int d = depth - 1;
    switch (kind) {
    case 0:
        return oneOf(kTextItems, pick(std::size(kTextItems)));
    case 1:
        return oneOf(kTexts, pick(std::size(kTexts)));
    case 2:
    case 3:
        return u"str("_s + number(d) + u')';
    case 4:
        return u"substr("_s + text(d) + u',' + number(d - 1) + u',' +
               (chance(70) ? QString::number(pick(6)) : u"abs("_s + number(d - 1) + u')') + u')';
    case 5:
        return u"trim("_s + text(d) + u')';
    case 6:
        return (chance(50) ? u"lower("_s : u"upper("_s) + text(d) + u')';
    case 7:
    case 8:
        return u'(' + text(d) + u'+' + text(d) + u')';
    default:
        return u"iff("_s + condition(d) + u',' + text(d) + u',' + text(d) + u')';
    }
}

QString FormulaGenerator::condition(int depth)
{
    const int kind = depth <= 0 ? pick(2) : pick(8);
    const int d = depth - 1;
    const QString op = oneOf(kComparisons, pick(std::size(kComparisons)));
    switch (kind) {
    case 0:
    case 2:
    case 3:
        return number(d) + op + number(d);
    case 1:
        return chance(50) ? u"部门=\"办公室\""_s : u"人员类别<>\"工人\""_s;
    case 4:
        return text(d) + op + text(d);
    case 5:
        return u'(' + condition(d) + u" and "_s + condition(d) + u')';
    case 6:
        return u'(' + condition(d) + u" or "_s + condition(d) + u')';
    default:
        // A number is true when it is not 0.
        return number(d);
    }
}

namespace {

struct Person
{
    const char16_t* number;
    const char16_t* department;
    int category;
    QVariant pay, days, bonus, count, note, code;
};

QVariant amount(const char* text)
{
    return QString::fromLatin1(text);
}

const QVariant Null;

// The quotients of the issue: a month's pay by its days (1000 / 30, 4500 /
// 21.75 …), a negative one by 0.07, 200 by 1.005; long digit texts as val()
// reads them; an 18-digit ID number.
QList<Person> persons()
{
    return {
        {u"P01", u"01", 1, 1000, 30, 0, 30, u"110101199003071234"_s, u"0.9999999999999999"_s},
        {u"P02", u"02", 2, 4500, amount("21.75"), amount("200.5"), 22, u"0.9999999999999999"_s, u"12.5abc"_s},
        {u"P03", u"01", 2, 5000, amount("21.75"), amount("-12.34"), 7, u""_s, u" -1.5e1x"_s},
        {u"P04", u"02", 1, 6000, 22, Null, 0, Null, u"2024-03-15"_s},
        {u"P05", u"01", 1, 8000, amount("21.75"), amount("0.07"), 1, u"12.5abc"_s, u"110101199003071234"_s},
        {u"P06", u"02", 2, 10, 7, amount("1.01"), 3, u"Ab中文"_s, u""_s},
        {u"P07", u"01", 1, 200, 1, amount("99.99"), 2, u" 12.50 "_s, u"abc"_s},
        {u"P08", u"02", 2, -20, amount("0.07"), -300, -11, u"-0.5"_s, Null},
        {u"P09", u"01", 1, 300, amount("0.57"), amount("170.99"), 30, u"3.141592653589793238"_s,
         u"2024-02-30"_s},
        {u"P10", u"02", 1, 0, 0, 0, 0, u"0"_s, u"0"_s},
        {u"P11", u"01", 2, Null, Null, Null, Null, Null, Null},
        {u"P12", u"02", 1, amount("123456.78"), 3, amount("-0.01"), 12, u"999999999999999999"_s, u"1e5"_s},
    };
}

QString shown(const QVariant& v)
{
    if (v.isNull())
        return u"-"_s;
    const std::optional<money::Decimal> d = money::Decimal::fromVariant(v);
    return d ? d->toString(2) : u"?"_s + v.toString();
}

} // namespace

FormulaMonth::FormulaMonth(db::SuiteDatabase& db)
    : m_db(db)
{
    PayrollMonthBuilder b(db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.number(u"基本工资"_s, 2).number(u"出勤天数"_s, 2).number(u"奖金"_s, 2).number(u"天数"_s, 0);
    b.text(u"备注"_s).text(u"编号"_s);
    b.number(u"结果"_s, 2, 18);
    for (const Person& p : persons()) {
        const QString n = QString::fromUtf16(p.number);
        b.person(n, n, QString::fromUtf16(p.department), p.category,
                 {{u"基本工资"_s, p.pay},
                  {u"出勤天数"_s, p.days},
                  {u"奖金"_s, p.bonus},
                  {u"天数"_s, p.count},
                  {u"备注"_s, p.note},
                  {u"编号"_s, p.code}});
    }
    if (!b.ok()) {
        m_error = b.error();
        return;
    }
    for (const char16_t* name : {u"基本工资", u"出勤天数", u"奖金", u"天数", u"备注", u"编号", u"结果"})
        m_items.insert(QString::fromUtf16(name), b.itemId(QString::fromUtf16(name)));
    m_grade.cWjGradeNum = u"001"_s;
    m_grade.iLastMonth = 2;
    m_grade.iLastYear = 2024;
    m_login.giAccYear = 2024;
    m_login.giMonth = 3;
    m_data =
        std::make_unique<payroll::ChangeWindowData>(db, payroll::ChangeWindowContext::of(m_grade, m_login));
    if (const Status opened = m_data->OpenWindowData(); !opened.ok())
        m_error = opened.error().text();
}

FormulaMonth::~FormulaMonth() = default;

int FormulaMonth::itemId(const QString& name) const
{
    return m_items.value(name);
}

bool FormulaMonth::setEveryRow(const QString& item, const QVariant& value)
{
    return m_db
        .execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(itemId(item)) +
                     u" = ? WHERE cWjGradeNum = '001' AND iMonth = 3"_s,
                 {value})
        .ok;
}

bool FormulaMonth::setRow(const QString& person, const QString& item, const QVariant& value)
{
    // Past the kit's rounding of amounts on SQLite: another program's double stays as it came.
    const db::RoundedWrites raw(m_db, u"WA_WjData"_s);
    return m_db
        .execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(itemId(item)) +
                     u" = ? WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = ?"_s,
                 {value, person})
        .ok;
}

bool FormulaMonth::clearResult()
{
    return setEveryRow(u"结果"_s, QVariant());
}

QStringList FormulaMonth::storedResults()
{
    QStringList out;
    const auto rows =
        m_db.rows(u"SELECT cPsn_Num, "_s + db::ident::itemColumn(itemId(u"结果"_s)) +
                  u" FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 ORDER BY cPsn_Num"_s);
    if (!rows.ok())
        return {u"read failed: "_s + rows.error().text()};
    for (const auto& r : *rows)
        out << r[0].toString() + u'=' + shown(r[1]);
    return out;
}

FormulaMonth::Outcome FormulaMonth::calculated(const QString& formula)
{
    Outcome out;
    payroll::CalcStore store(m_db, u"001"_s, 3);
    if (!m_db.execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = '001'"_s) ||
        !store.addFormulas({{itemId(u"结果"_s), formula}}).ok() || !clearResult())
        return {true, u"set-up failed: "_s + m_db.lastError(), {}};
    const payroll::CalcResult r =
        payroll::CalcEngine(m_db, {u"001"_s, 3, QDate::currentDate(), {}, {}}).CalculateByFormulas();
    out.refused = !r.ok;
    out.message = r.message ? r.message->text : QString();
    out.stored = storedResults();
    return out;
}

FormulaMonth::Outcome FormulaMonth::replaced(const QString& formula)
{
    Outcome out;
    if (!clearResult())
        return {true, u"set-up failed: "_s + m_db.lastError(), {}};
    payroll::DataReplace replace(m_db, m_grade, m_login, *m_data);
    // As the function wizard hands it over: quotes and all.
    const payroll::DataReplace::Outcome r =
        replace.replace({u"结果"_s, formula, {}, true}, [](const QString&) { return true; });
    out.refused = r.SelState != 1;
    out.message = r.message;
    out.stored = storedResults();
    return out;
}

QString FormulaMonth::firstRefusedRow(const QString& formula)
{
    const payroll::DataReplaceStore store(m_db, u"001"_s, 3, m_data->gridQuery({}));
    formula::FormulaContext context;
    {
        QList<formula::ItemDef> items;
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            items.append({it.value(), it.key(),
                          it.key() == u"备注" || it.key() == u"编号" ? formula::ItemKind::Text
                                                                     : formula::ItemKind::Number,
                          2});
        context = formula::FormulaContext(items, {{1, u"工人"_s}, {2, u"干部"_s}},
                                          {{u"01"_s, u"办公室"_s}, {u"02"_s, u"销售部"_s}});
    }
    const formula::Formula checked = formula::Formula::check(formula, context);
    QString found;
    const Status read = store.readRows(
        m_items.values(), std::nullopt, [&](payroll::ReplaceRowKey&& key, formula::PayrollRow&& row) {
            if (!found.isEmpty())
                return;
            const formula::Evaluation e = formula::evaluate(checked, row, QDate::currentDate());
            if (!e)
                found = key.person + u" (" + e.error.describe() + u')';
        });
    if (!read.ok())
        return read.error().text();
    return found.isEmpty() ? u"no row the evaluator refuses"_s : found;
}

std::optional<QString> FormulaMonth::difference(const QString& formula)
{
    const Outcome calc = calculated(formula);
    const Outcome replace = replaced(formula);
    m_lastRefused = calc.refused && replace.refused;
    const QString named = u"formula "_s + formula + u": "_s;
    if (calc.refused != replace.refused) {
        const Outcome& refusing = calc.refused ? calc : replace;
        const Outcome& storing = calc.refused ? replace : calc;
        return named + (calc.refused ? u"计算 refuses ("_s : u"数据替换 refuses ("_s) + refusing.message +
               u") at row "_s + firstRefusedRow(formula) + u", "_s +
               (calc.refused ? u"数据替换 stores "_s : u"计算 stores "_s) + storing.stored.join(u' ');
    }
    if (calc.refused)
        return std::nullopt;
    for (qsizetype i = 0; i < std::max(calc.stored.size(), replace.stored.size()); ++i) {
        const QString a = calc.stored.value(i);
        const QString b = replace.stored.value(i);
        if (a != b)
            return named + u"row "_s + a.section(u'=', 0, 0) + u": 计算 stores "_s + a.section(u'=', 1) +
                   u", 数据替换 stores "_s + b.section(u'=', 1);
    }
    return std::nullopt;
}

} // namespace wj::test
