/*
 * Reads and writes the account-wide caption switch with one SQL statement each.
 */
#include "shell/toolbarswitch.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

std::optional<bool> readToolbarCaptions(db::SuiteDatabase& db)
{
    db::SuiteRecordset rs = db.openRecordset(u"SELECT bBank FROM WA_account WHERE cWjGradeNum = '000'"_s);
    if (!rs.isOpen() || rs.Eof() || rs.value(0).isNull())
        return std::nullopt;
    // Some rows store -1 for true.
    return rs.value(0).toInt() != 0;
}

bool writeToolbarCaptions(db::SuiteDatabase& db, bool captions)
{
    const db::ExecResult r =
        db.execute(u"UPDATE WA_account SET bBank = ? WHERE cWjGradeNum = '000'"_s, {captions ? 1 : 0});
    // An UPDATE that matches no row still succeeds, so only the row count shows that row '000' was
    // there.
    return r.ok && r.rowsAffected > 0;
}

} // namespace wj::shell
