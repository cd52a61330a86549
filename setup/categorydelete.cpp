/*
 * Deletes a payroll category after two confirmations. deleteCategory turns away what may not go,
 * ahead of any write, then hands over to removeGrade, which does its database work in one
 * transaction: drop the interface tables, void the ledger vouchers, clear the category's rows,
 * then set the ledger's closing flags. The order matters, because the interface list and the flags
 * both depend on rows that the clearing step removes.
 */
#include "setup/categorydelete.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "setup/categoryenv.h"
#include "setup/categoryopen.h"
#include "shell/notifier.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"工资管理"_s;
const QString kGradeColumn = u"cWjGradeNum"_s;

void inform(const CategoryEnv& env, const QString& text)
{
    if (env.notifier)
        env.notifier->notify(text, shell::Notifier::Icon::Information, kTitle);
}

// The data-interface tables of the category: "WA_JKData" + interface id, for
// the ids that make a plain table name and name a table that exists.
QStringList interfaceTables(db::SuiteDatabase& db, const QString& number, bool* ok)
{
    QStringList tables;
    *ok = true;
    // No WA_JKSet means no interface tables, which is a success with an empty list; only a query
    // that does not open clears ok.
    if (!db.tableExists(u"WA_JKSet"_s))
        return tables;
    db::SuiteRecordset rs =
        db.openRecordset(u"SELECT cJK_id FROM WA_JKSet WHERE cWjGradeNum = ?"_s, {number});
    if (!rs.isOpen()) {
        *ok = false;
        return tables;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString table = u"WA_JKData"_s + rs.value(0).toString().trimmed();
        if (db::ident::isPlainIdentifier(table) && db.tableExists(table) && !tables.contains(table))
            tables << table;
    }
    return tables;
}

// Every table of the module ("WA…", any case) that carries a category number.
QStringList categoryTables(db::SuiteDatabase& db)
{
    QStringList out;
    // Table names cannot be bound as parameters, so a name must pass isPlainIdentifier before
    // removeGrade joins it into its DELETE.
    for (const QString& t : db.tables())
        if (t.left(2).toUpper() == u"WA"_s && db::ident::isPlainIdentifier(t) &&
            db.columnExists(t, kGradeColumn))
            out << t;
    return out;
}

Status removeGrade(CategoryEnv& env, const QString& number)
{
    db::SuiteDatabase& db = *env.db;
    return db::withTransaction(db, [&]() -> Status {
        bool ok = false;
        // Read before the rows go: WA_JKSet is itself keyed by the category number, so the
        // clearing loop below can empty it of the ids needed here.
        const QStringList interfaces = interfaceTables(db, number, &ok);
        if (!ok)
            return db.lastFailure().withMessage(u"WA_JKSet"_s);
        for (const QString& t : interfaces)
            if (const db::ExecResult r = db.dropTable(t); !r)
                return r;
        if (const db::ExecResult r = db.execute(
                u"UPDATE GL_accvouch SET iflag = 1 WHERE coutaccset = ? AND coutsysname = ? AND ioutyear = ?"_s,
                {number, u"WA"_s, env.accountYear()});
            !r)
            return r;
        for (const QString& t : categoryTables(db))
            if (const db::ExecResult r =
                    db.execute(u"DELETE FROM "_s + t + u" WHERE "_s + kGradeColumn + u" = ?"_s, {number});
                !r)
                return r;
        // Runs after the deletes, so the removed category no longer counts. With categories left
        // at last months 3 and 5 the minimum is 3 and periods up to 3 are flagged; with none left
        // min gives NULL and the flags stay as they are.
        const Result<QVariant> lowest =
            db.scalar(u"SELECT min(iLastMonth) FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ?"_s,
                      {u"000"_s, u"998"_s});
        if (!lowest.ok())
            return lowest.error();
        if (!lowest.value().isNull())
            return db.execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod <= ?"_s,
                              {lowest.value().toInt()});
        return {};
    });
}

} // namespace

// Declined and VouchersBooked answer true although nothing was deleted, so true alone does not
// mean the category is gone.
bool deleteResult(DeleteOutcome outcome)
{
    return outcome != DeleteOutcome::NoSelection && outcome != DeleteOutcome::Demonstration &&
           outcome != DeleteOutcome::Failed;
}

DeleteOutcome deleteCategory(CategoryEnv& env, const QString& number, const Asker& ask)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || !env.db)
        return DeleteOutcome::NoSelection;
    if (n == u"999"_s) {
        inform(env, u"第 999 套工资是演示数据，不能删除！"_s);
        return DeleteOutcome::Demonstration;
    }
    // Without an asker nothing is deleted, and a No to the first question skips the second.
    if (!ask || !ask(u"是否删除工资类别 "_s + n + u" ?"_s, kTitle) ||
        !ask(u"工资类别删除后将不能再使用！是否继续删除工资类别 "_s + n + u" ?"_s, kTitle))
        return DeleteOutcome::Declined;

    db::SuiteDatabase& db = *env.db;
    if (db.exists(u"SELECT 1 FROM GL_accvouch WHERE coutaccset = ? AND coutsysname = ? AND ibook <> 0 "
                  "AND ioutyear = ?"_s,
                  {n, u"WA"_s, env.accountYear()})
            .valueOr(false)) {
        inform(env, u"请先到总账系统中取消本工资类别中的单据记账再进行此操作！"_s);
        return DeleteOutcome::VouchersBooked;
    }
    if (const Status removed = removeGrade(env, n); !removed.ok()) {
        logged(lcSetup(), removed.error(), u"deleting category "_s + n);
        inform(env, categoryFailureText());
        return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}

} // namespace wj::setup
