#pragma once

#include <QString>

// Identifiers that are data (payroll item columns, additional personnel
// fields) are built here from checked integers only; any other identifier
// comes from a fixed list and is checked with isPlainIdentifier.
namespace wj::db::ident {

// "F_<id>": the payroll-table column of item id.
QString itemColumn(int itemId);
// "FG_<id>": the column of item id in the summary tables' group form.
QString itemGroupColumn(int itemId);
// "M<n>": the column of additional personnel field n.
QString extraFieldColumn(int fieldNo);

// True for [A-Za-z_][A-Za-z0-9_]* of at most 63 characters.
bool isPlainIdentifier(const QString& name);
// A name that is data (a payroll item's or an additional field's name as a
// column of a report source) as a quoted identifier both backends read as
// exactly that name: in double quotes, a double quote doubled. Empty for a
// name it cannot carry: empty, holding a control character, or over 63 bytes
// in UTF-8 (PostgreSQL would cut it short and two names could meet).
QString escapeIdentifier(const QString& name);
// The item id of "F_<id>" / "FG_<id>" (case-insensitive), 0 when the text is not such a name.
int itemIdOfColumn(const QString& column);
// The field number 1..100 of "M<n>" (case-insensitive), 0 when the text is not such a name.
int extraFieldOfColumn(const QString& column);

} // namespace wj::db::ident
