#include "platform/db/transaction.h"

#include "platform/db/suitedatabase.h"

namespace wj::db {

Transaction::Transaction(SuiteDatabase& db)
    : m_db(db)
    , m_active(db.begin())
{
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollback();
}

} // namespace wj::db
