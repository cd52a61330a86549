#include "personnel/psnreplacestore.h"

#include "personnel/personstore.h"
#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/suitedatabase.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

Result<int> PsnReplaceStore::count(const ListQuery& query)
{
    PersonStore persons(m_db);
    const Result<PersonStore::MonthSelection> selection = persons.monthSelection(query, true);
    if (!selection.ok())
        return logged(lcPersonnel(), selection.error(), u"the replace's condition"_s);
    const db::LinearJoins linear(m_db);
    const Result<QVariant> n = m_db.scalar(u"SELECT COUNT(*)"_s + selection->from, selection->values);
    if (!n.ok())
        return logged(lcPersonnel(), n.error(), u"the persons to replace"_s);
    return n->toInt();
}

Result<QSet<QString>> PsnReplaceStore::departments(const QString& category, const shell::AuthList& rights)
{
    return PersonStore(m_db).departmentCodes(category, rights);
}

Result<shell::MonthWritten> PsnReplaceStore::write(const ListQuery& query, int accYear, ReplaceTarget target,
                                                   int extraNo, const QVariant& value)
{
    PersonStore persons(m_db);
    const Result<PersonStore::MonthSelection> selection = persons.monthSelection(query, true);
    if (!selection.ok())
        return logged(lcPersonnel(), selection.error(), u"the replace's condition"_s);

    QString psnColumn;
    QString monthColumn;
    switch (target) {
    case ReplaceTarget::Foreign:
        psnColumn = u"bForeign"_s;
        break;
    case ReplaceTarget::Taxed:
        psnColumn = u"bTaxBz"_s;
        break;
    case ReplaceTarget::InTime:
        psnColumn = u"dInTime"_s;
        break;
    case ReplaceTarget::Extra:
        if (extraNo < 1 || extraNo > 100)
            return Error::invalid(u"no such additional field"_s, QString::number(extraNo));
        psnColumn = db::ident::extraFieldColumn(extraNo);
        break;
    case ReplaceTarget::Dept:
        psnColumn = u"cDept_num"_s;
        monthColumn = u"cDept_Num"_s;
        break;
    case ReplaceTarget::Grade:
        psnColumn = u"iPsnGrd_id"_s;
        monthColumn = u"iPsnGrd_id"_s;
        break;
    case ReplaceTarget::Stopped:
        monthColumn = u"bTFBZ"_s;
        break;
    }

    // The tax flags are what the calculation reads of the person file.
    const bool taxFlag = target == ReplaceTarget::Foreign || target == ReplaceTarget::Taxed;
    // Each statement picks its rows from the state before it ran; WA_psn goes
    // first because none of its written columns is one the condition reads,
    // while the month row's department and category are.
    // Each statement selects the whole month joined to the file.
    const db::LinearJoins linear(m_db);
    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        m_db, {query.category, query.month, accYear}, [&](shell::MonthWrite& month) -> Status {
            if (!psnColumn.isEmpty()) {
                const QString sql = u"UPDATE WA_psn SET "_s + psnColumn +
                                    u" = ? WHERE cWjGradeNum = ? AND (cPsn_Num, cPsn_Name) IN"
                                    " (SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name"_s +
                                    selection->from + u')';
                const db::ExecResult r = m_db.execute(sql, QVariantList{value, query.category} + selection->values);
                if (!r)
                    return r;
                if (taxFlag && r.rowsAffected > 0)
                    month.changed();
            }
            if (!monthColumn.isEmpty()) {
                // A month row by its department too: a person with a row in a
                // department outside the rights keeps that row as it is.
                const QString sql = u"UPDATE WA_WjData SET "_s + monthColumn +
                                    u" = ? WHERE cWjGradeNum = ? AND iMonth = ? AND (cPsn_Num, cPsn_Name,"
                                    " coalesce(cDept_Num, '')) IN (SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name,"
                                    " coalesce(WA_WjData.cDept_Num, '')"_s +
                                    selection->from + u')';
                const db::ExecResult r =
                    m_db.execute(sql, QVariantList{value, query.category, query.month} + selection->values);
                if (!r)
                    return r;
                // Department, person category and stopped pay decide what the month adds up to.
                if (r.rowsAffected > 0)
                    month.changed();
            }
            return {};
        });
    return written;
}

} // namespace wj::personnel
