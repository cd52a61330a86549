#pragma once

#include "platform/money/decimal.h"

#include <QList>
#include <QString>

namespace wj::allocation {

// One allocation type of the open category (WA_FTName).
struct FtType
{
    int id = 0;
    QString name;
    money::Decimal ratio; // percent: 14 for 14 %
    // Merge the voucher entries of equal subject and auxiliary items (bKMHB); 0 or 1.
    int merge = 0;
};

// The open category's allocation types (gFTTypes), shared by the allocation
// windows of one run: each loader refills it, the dialog takes the merge flags
// from the database, the detail window changes them, its closing writes them back.
class FtTypeTable
{
public:
    const QList<FtType>& entries() const { return m_types; }
    int size() const { return int(m_types.size()); }
    bool isEmpty() const { return m_types.isEmpty(); }

    // The types as read, in order. A type still listed keeps the merge flag the
    // table holds for it: only the dialog's load and the operator change the flags.
    void refill(const QList<FtType>& types);
    void clear() { m_types.clear(); }

    // By exact name or by id; nullptr when the table has none.
    const FtType* byName(const QString& name) const;
    const FtType* byId(int id) const;
    // Sets the merge flag of the type of that id; nothing when there is none.
    void setMerge(int id, int flag);

private:
    QList<FtType> m_types;
};

} // namespace wj::allocation
