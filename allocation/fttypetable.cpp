/*
 * Holds the type list in one vector, searched linearly, and carries merge flags over a refill.
 */
#include "allocation/fttypetable.h"

namespace wj::allocation {

void FtTypeTable::refill(const QList<FtType>& types)
{
    QList<FtType> next = types;
    // byId still searches the old m_types here, so the new list moves in only afterwards; a new id
    // keeps its flag as read.
    for (FtType& t : next)
        if (const FtType* kept = byId(t.id))
            t.merge = kept->merge;
    m_types = std::move(next);
}

const FtType* FtTypeTable::byName(const QString& name) const
{
    for (const FtType& t : m_types)
        if (t.name == name)
            return &t;
    return nullptr;
}

const FtType* FtTypeTable::byId(int id) const
{
    for (const FtType& t : m_types)
        if (t.id == id)
            return &t;
    return nullptr;
}

void FtTypeTable::setMerge(int id, int flag)
{
    for (FtType& t : m_types)
        if (t.id == id)
            t.merge = flag;
}

} // namespace wj::allocation
