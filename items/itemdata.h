#pragma once

#include "platform/db/schema.h"

#include <QHash>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// Whether an item's column in the payroll data holds anything, asked of the
// database one aggregate at a time. The rows looked at are the open
// category's, or with none open those of every category but the demonstration '999'.
class ItemDataProbe
{
public:
    // An empty category means none is open.
    ItemDataProbe(db::SuiteDatabase& db, QString category);

    // Reads the columns of WA_WjData again (after columns changed).
    void refresh();

    // The item's column in WA_WjData, among those after the fixed ones; null when absent.
    const db::ColumnInfo* column(int itemId) const;

    // The cell editing's test: a number item's values do not add up to 0, or a
    // character item has a value that is not blank. Values of 100 and -100 hold no data here.
    bool sumIsNonZero(int itemId, bool numberItem);
    // The deletion's and the reference list's test: some number value is not 0, or
    // some character value is not blank.
    bool anyValue(int itemId, bool numberItem);

private:
    QString scope(QVariantList& params) const;

    db::SuiteDatabase& m_db;
    QString m_category;
    QHash<int, db::ColumnInfo> m_columns;
};

// A LIKE pattern, for ESCAPE '\', that finds the text anywhere in a value.
QString likeContaining(const QString& text);

// Whether the item is used outside the item set-up: by the tax settings, the
// fund composition, an allocation type's composition, a bank file format or a
// payroll-table column of the open category (of any category with none open),
// or, with none open, by a category's item list. Tables that do not exist yet
// use nothing.
bool ItemIsUsed(db::SuiteDatabase& db, int itemId, const QString& itemName, const QString& openCategory);

} // namespace wj::items
