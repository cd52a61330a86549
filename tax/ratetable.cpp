/*
 * Loads, edits, checks and saves a category's tax brackets together with its two deductions.
 * RateTableStore talks to the database, while RateTableLogic works on the grid's texts alone.
 * Between them an open upper limit changes form: it is an empty cell in the grid, is stored as 0
 * because an empty cell counts as 0, and is emptied again on load. The edits copy each bracket's
 * upper limit to the next one's lower limit, and validate() checks that this still holds.
 */
#include "tax/ratetable.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "shell/monthwrite.h"
#include "shell/texthelpers.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A value that cannot be read as a number is shown as 0.00.
QString shown(const QVariant& v)
{
    return RateTableLogic::format(Decimal::fromVariant(v).value_or(Decimal()));
}

} // namespace

RateTable RateTableStore::load(const QString& grade)
{
    RateTable t;
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL WHERE cWjGradeNum = ? ORDER BY iSL_id"_s, {grade});
    for (const QVariantList& r : rs.rows())
        t.rows.append({shown(r[0]), shown(r[1]), shown(r[2]), shown(r[3])});
    // Whatever is stored as the last upper limit, usually 0, is hidden: the last bracket is open.
    if (!t.rows.isEmpty())
        t.rows.last().upper.clear();
    const db::SuiteRecordset p =
        m_db.openRecordset(u"SELECT yOutlay, yOutPluslay FROM WA_SDS_p WHERE cWjGradeNum = ?"_s, {grade});
    // Without a parameter row both deductions stay empty texts, not "0".
    if (p.RecordCount() > 0) {
        t.base = Decimal::fromVariant(p.value(0)).value_or(Decimal()).toString();
        t.extra = Decimal::fromVariant(p.value(1)).value_or(Decimal()).toString();
    }
    return t;
}

Status RateTableStore::insertBracket(const QString& grade, int level, const BracketRow& row)
{
    // The cells are turned into plain numbers, so the empty upper limit of the last bracket is
    // written as 0.
    const auto v = [](const QString& cell) { return RateTableLogic::valueOf(cell).toString(); };
    const db::ExecResult r = m_db.execute(
        u"INSERT INTO WA_SDS_SL (cWjGradeNum, iSL_id, yMin_level, yMax_level, iSL, ySSKCS) VALUES (?, ?, ?, ?, ?, ?)"_s,
        {grade, level, v(row.lower), v(row.upper), v(row.rate), v(row.quick)});
    if (!r)
        return Error::database(r.error);
    return {};
}

Result<QStringList> RateTableStore::stored(const QString& grade)
{
    // Flattens both tables into one list that save() can compare. The "|" after each query keeps
    // bracket values from being taken for deductions: nine brackets and one parameter row give 36
    // + 1 + 2 + 1 = 40 entries. A NULL becomes an empty text and so differs from a 0.
    QStringList out;
    const auto add = [&](const QString& sql) -> Status {
        const Result<db::Rows> rows = m_db.rows(sql, {grade});
        if (!rows.ok())
            return rows.error();
        for (const QList<QVariant>& r : rows.value())
            for (const QVariant& v : r)
                out << (v.isNull() ? QString() : Decimal::fromVariant(v).value_or(Decimal()).toString());
        out << u"|"_s;
        return {};
    };
    if (Status s = add(u"SELECT yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL WHERE cWjGradeNum = ? ORDER BY iSL_id"_s);
        !s.ok())
        return s.error();
    if (Status s = add(u"SELECT yOutlay, yOutPluslay FROM WA_SDS_p WHERE cWjGradeNum = ?"_s); !s.ok())
        return s.error();
    return out;
}

QString RateTableStore::save(const QString& grade, const QList<BracketRow>& rows, const Decimal& base,
                             const Decimal& extra)
{
    // Every return before the commit at the end gives up the whole save, including the brackets
    // already deleted.
    db::Transaction tx(m_db);
    if (!tx.active())
        return tx.beginError().detail;
    // Must be read before the delete. Both snapshots come from the database, so they compare what
    // the columns really hold, not the texts typed in the grid.
    const Result<QStringList> before = stored(grade);
    if (!before.ok())
        return before.error().detail;
    // The old brackets go first, since a category can hold each level only once and the new rows
    // start again at level 1.
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_SDS_SL WHERE cWjGradeNum = ?"_s, {grade}); !r)
        return r.error;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (const Status inserted = insertBracket(grade, static_cast<int>(i + 1), rows[i]); !inserted.ok())
            return inserted.error().detail;
    if (const db::ExecResult r =
            m_db.execute(u"UPDATE WA_SDS_p SET yOutlay = ?, yOutPluslay = ? WHERE cWjGradeNum = ?"_s,
                         {base.round(2).toString(), extra.round(2).toString(), grade});
        !r)
        return r.error;
    // Another table computes another tax: the open months are no longer as calculated.
    const Result<QStringList> after = stored(grade);
    if (!after.ok())
        return after.error().detail;
    // Saving an unchanged table keeps the months' marks. The marks are taken in the same
    // transaction, so the new table and the cleared marks are stored together or not at all.
    if (after.value() != before.value())
        if (const Status taken = shell::clearOpenMonthsMarks(m_db, {grade}, shell::MarksTaken::Calculated);
            !taken.ok())
            return taken.error().detail;
    if (const Status committed = tx.commit(); !committed.ok())
        return committed.error().detail;
    return {};
}

QString RateTableStore::deleteReport(const QString& grade, int month)
{
    const db::ExecResult r =
        m_db.execute(u"DELETE FROM WA_SDS WHERE iSD_month = ? AND cWjGradeNum = ?"_s, {month, grade});
    // An empty text means success, also when the month had no rows to delete.
    return r ? QString() : r.error;
}

Decimal RateTableLogic::valueOf(const QString& cell)
{
    return Decimal::fromText(cell).value_or(Decimal());
}

// Needs a non-empty list and a valid i. With a lower limit of 500, an upper limit of 400 becomes
// 501.00, and so does the next lower limit. The next bracket's own upper limit is not looked at:
// raising 2000 to 6000 before a bracket ending at 5000 leaves that bracket at 6000 to 5000, which
// validate() reports.
std::optional<QString> RateTableLogic::upperEdited(QList<BracketRow>& rows, int i)
{
    std::optional<QString> message;
    const bool last = i == rows.size() - 1;
    if (!last) {
        BracketRow& row = rows[i];
        if (valueOf(row.upper) <= valueOf(row.lower)) {
            message = kUpperNotAboveLower;
            row.upper = format(valueOf(row.lower) + Decimal::fromInt(1));
        }
        rows[i + 1].lower = row.upper;
    }
    rows.last().upper.clear();
    return message;
}

// The former last bracket has no upper limit, so it gets its lower limit plus 1: after a last
// bracket from 100000, the new one starts at 100001.00. Its rate and quick deduction stay empty,
// and validate() refuses the table until they are filled in. In an empty list the first bracket
// starts at 0.00.
void RateTableLogic::addBracket(QList<BracketRow>& rows)
{
    BracketRow added;
    if (!rows.isEmpty()) {
        BracketRow& previous = rows.last();
        previous.upper = format(valueOf(previous.lower) + Decimal::fromInt(1));
        added.lower = previous.upper;
    } else {
        added.lower = format(Decimal());
    }
    rows.append(added);
}

bool RateTableLogic::deleteLast(QList<BracketRow>& rows)
{
    if (rows.size() <= 1)
        return false;
    rows.removeLast();
    // The bracket that is now last becomes the open one.
    rows.last().upper.clear();
    return true;
}

// All limits are checked before any rate, and the first problem found is returned. The columns
// count from 1 for the lower limit to 4 for the quick deduction.
std::optional<RateTableProblem> RateTableLogic::validate(const QList<BracketRow>& rows)
{
    for (int i = 0; i + 1 < rows.size(); ++i) {
        // Limits are compared as the grid shows them, with two decimals: 500.004 and 500.00 count
        // as equal. The loop stops before the last bracket, whose upper limit is empty and would
        // read as 0.
        const Decimal upper = valueOf(format(valueOf(rows[i].upper)));
        if (valueOf(format(valueOf(rows[i].lower))) >= upper)
            return RateTableProblem{i, 2, kUpperNotAboveLower};
        if (upper != valueOf(format(valueOf(rows[i + 1].lower))))
            return RateTableProblem{i, 2, u"本级上限值与下级下限值不一致！"_s};
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].rate.trimmed().isEmpty())
            return RateTableProblem{i, 3, u"税率不能为空！"_s};
        // A rate is a percentage: 100 passes, 100.01 does not.
        if (valueOf(rows[i].rate) > Decimal::fromInt(100))
            return RateTableProblem{i, 3, u"税率不能大于100%！"_s};
        if (rows[i].quick.trimmed().isEmpty())
            return RateTableProblem{i, 4, u"速算扣除数不能为空！"_s};
    }
    return std::nullopt;
}

QString RateTableLogic::stepDeduction(const QString& text, int step)
{
    const shell::NumLen cut = shell::CheckNumLen(text.trimmed());
    const Decimal value = valueOf(cut.refused ? text : cut.text);
    const Decimal one = Decimal::fromInt(1);
    // Just the sign of step matters; the amount is 1 either way. Going down, 1.5 becomes 0.5, but
    // 1 and 0.5 stay as they are, so the result never drops below 0 through the arrow.
    if (step > 0)
        return (value + one).toString();
    if (value > one)
        return (value - one).toString();
    return value.toString();
}

} // namespace wj::tax
