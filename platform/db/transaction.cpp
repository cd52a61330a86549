/*
 * Ties a database transaction to the lifetime of an object: m_active, set when begin() succeeds,
 * decides whether commit() and rollback() still reach the connection.
 */
#include "platform/db/transaction.h"

#include "platform/db/suitedatabase.h"

namespace wj::db {

Transaction::Transaction(SuiteDatabase& db)
    : m_db(db)
{
    const Status begun = db.begin();
    m_active = begun.ok();
    if (!m_active)
        m_beginError = begun.error();
}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    if (!m_active)
        return m_beginError.detail.isEmpty()
                   ? Error{ErrorKind::Database, {}, QStringLiteral("no transaction is open")}
                   : m_beginError;
    // Cleared first, so the rollback() in the destructor finds nothing left to do.
    m_active = false;
    return m_db.commit();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    (void)m_db.rollback();
}

} // namespace wj::db
