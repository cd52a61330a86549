/*
 * Turns typed rows into the cell texts of the item grid and the formula list, and turns edited
 * texts back into typed values. A read picks one field of one row; a write copies the whole row
 * list, changes the copy and passes it to setRows, which works out what the view must be told.
 * Edits are converted here but not held against the naming or width rules, so a caller that needs
 * those must apply them itself.
 */
#include "items/itemmodel.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lengths and ids use 0 for "not set", so such a cell shows blank instead of "0".
QString numberText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

bool isCellRole(int role)
{
    return role == Qt::DisplayRole || role == Qt::EditRole;
}

} // namespace

int ItemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColId + 1;
}

QString ItemTableModel::text(const ItemRow& row, int col)
{
    switch (col) {
    case ColName: return row.name;
    case ColType: return typeText(row.type);
    case ColLength: return numberText(row.length);
    // Does not go through numberText, because 0 decimals is a real value: it shows "0", and only a
    // row without decimals shows blank.
    case ColDecimals: return row.decimals ? QString::number(*row.decimals) : QString();
    case ColProp: return propText(row.prop);
    case ColId: return numberText(row.id);
    default: return {};
    }
}

QVariant ItemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || !isCellRole(role))
        return {};
    return text(m_rows[index.row()], index.column());
}

bool ItemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || !isCellRole(role))
        return false;
    ItemRow row = m_rows[index.row()];
    const QString text = value.toString();
    bool ok = false;
    // Text that is no whole number, such as "" or "8a", leaves ok false; the length and the id
    // then become 0 and the decimals none.
    const int number = text.trimmed().toInt(&ok);
    switch (index.column()) {
    case ColName: row.name = text; break;
    case ColType: row.type = typeOfText(text); break;
    case ColLength: row.length = ok ? number : 0; break;
    case ColDecimals: row.decimals = ok ? std::optional<int>(number) : std::nullopt; break;
    case ColProp: row.prop = propOfText(text); break;
    case ColId: row.id = ok && number > 0 ? number : 0; break;
    default: return false;
    }
    // The change must go into a copy: setRows compares the new list with m_rows, so writing to
    // m_rows directly would leave no difference to find and no dataChanged for the view.
    QList<ItemRow> rows = m_rows;
    rows[index.row()] = row;
    setRows(rows);
    return true;
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers = {u"工资项目名称"_s, u"类型"_s, u"长度"_s, u"小数"_s, u"增减项"_s, u"id号"_s};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return headers.value(section);
}

int FormulaTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColFormula + 1;
}

QVariant FormulaTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || !isCellRole(role))
        return {};
    const FormulaRow& row = m_rows[index.row()];
    return index.column() == ColFormulaName ? row.name : row.formula;
}

bool FormulaTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || !isCellRole(role))
        return false;
    QList<FormulaRow> rows = m_rows;
    (index.column() == ColFormulaName ? rows[index.row()].name : rows[index.row()].formula) = value.toString();
    setRows(rows);
    return true;
}

} // namespace wj::items
