/*
 * Builds a comparison of two SQL expressions as text: on SQLite "a < b" becomes "(wj_cmp(a, b) <
 * 0)", elsewhere the operator stands between the operands unchanged.
 */
#include "platform/db/formulanumbers.h"

#include "platform/db/dialect.h"

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

FormulaNumbers::FormulaNumbers(const Dialect& dialect)
    : m_decimalFunctions(dialect.backend() == Backend::Sqlite)
{}

QString FormulaNumbers::compare(const QString& a, QStringView op, const QString& b) const
{
    if (m_decimalFunctions)
        return u"(wj_cmp("_s + a + u", "_s + b + u") "_s + op + u" 0)"_s;
    return u'(' + a + u' ' + op + u' ' + b + u')';
}

} // namespace wj::db
