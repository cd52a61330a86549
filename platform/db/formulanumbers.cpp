#include "platform/db/formulanumbers.h"

#include "platform/db/dialect.h"

namespace wj::db {

FormulaNumbers::FormulaNumbers(const Dialect& dialect)
    : m_dialect(dialect)
    , m_decimalFunctions(computesAsEvaluator(dialect))
{}

bool FormulaNumbers::computesAsEvaluator(const Dialect& dialect)
{
    return dialect.backend() == Backend::Sqlite;
}

QString FormulaNumbers::call(const char16_t* function, const QString& a, const QString& b) const
{
    return QString::fromUtf16(function) + u'(' + a + (b.isNull() ? QString() : u", "_s + b) + u')';
}

QString FormulaNumbers::infix(const QString& a, QStringView op, const QString& b) const
{
    return u'(' + a + u' ' + op + u' ' + b + u')';
}

QString FormulaNumbers::add(const QString& a, const QString& b) const
{
    return m_decimalFunctions ? call(u"wj_add", a, b) : infix(a, u"+", b);
}

QString FormulaNumbers::subtract(const QString& a, const QString& b) const
{
    return m_decimalFunctions ? call(u"wj_sub", a, b) : infix(a, u"-", b);
}

QString FormulaNumbers::multiply(const QString& a, const QString& b) const
{
    return m_decimalFunctions ? call(u"wj_mul", a, b) : infix(a, u"*", b);
}

QString FormulaNumbers::negate(const QString& x) const
{
    return m_decimalFunctions ? call(u"wj_neg", x) : u"(-"_s + x + u')';
}

QString FormulaNumbers::compare(const QString& a, QStringView op, const QString& b) const
{
    return m_decimalFunctions ? u'(' + call(u"wj_cmp", a, b) + u' ' + op + u" 0)"_s : infix(a, op, b);
}

QString FormulaNumbers::floor(const QString& x) const
{
    return call(m_decimalFunctions ? u"wj_floor" : u"floor", x);
}

QString FormulaNumbers::absolute(const QString& x) const
{
    return call(m_decimalFunctions ? u"wj_abs" : u"abs", x);
}

// round(numeric, int) rounds half away from zero; a double would round half to even.
QString FormulaNumbers::round(const QString& x, const QString& places) const
{
    return m_decimalFunctions ? call(u"wj_round", x, places)
                              : u"round(CAST("_s + x + u" AS numeric), "_s + places + u')';
}

QString FormulaNumbers::stored(const QString& x, int places, const QString& limit) const
{
    if (m_decimalFunctions)
        return call(u"wj_store", x, QString::number(places) + (limit.isEmpty() ? QString() : u", "_s + limit));
    const QString rounded = round(x, QString::number(places));
    if (limit.isEmpty())
        return rounded;
    // x twice: PostgreSQL has no function of ours to judge it once.
    return u"CASE WHEN "_s + compare(absolute(x), u">=", limit) + u" THEN "_s
           + m_dialect.failure(Dialect::SqlType::Number, u"data overflow"_s) + u" ELSE "_s + rounded + u" END"_s;
}

// PostgreSQL's wholeWithin truncates a numeric itself.
QString FormulaNumbers::whole(const QString& x) const
{
    return m_decimalFunctions ? call(u"wj_whole", x) : x;
}

QString FormulaNumbers::leadingNumber(const QString& text) const
{
    return m_decimalFunctions ? call(u"wj_val", text) : m_dialect.leadingNumber(text);
}

} // namespace wj::db
