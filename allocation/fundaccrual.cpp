/*
 * Stores payable subjects, chosen departments and the fund composition of a wage category, and
 * holds the decisions of the dialogs that edit them. The store class runs the SQL; the dialog
 * classes call it and turn its results into outcomes, keeping the failure in m_error.
 * FundComposition holds the plus and minus items in memory between load and save, and
 * FundItemChoice edits one side of one type there, so a picked item reaches the database only with
 * FundComposition::save. Rewrites of several rows run inside one transaction.
 */
#include "allocation/fundaccrual.h"

#include "platform/core/log.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "shell/texthelpers.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

// A code of this many bytes no longer fits the subject columns.
constexpr int kTooLongBytes = 16;
// reloadTypes compares type names with this exactly; the type that matches is captioned and
// labelled as a total, the others as a base.
const QString kPayableType = u"工资分摊"_s;
// A row that no voucher holds yet.
const QString kUnvouchered = u"(cPZid IS NULL OR trim(cPZid) = '')"_s;

// A column name can't be bound to a ? placeholder, so it is spliced into the SQL; it comes from
// these two literals, never from input.
QString payableColumn(PayableKind kind)
{
    return kind == PayableKind::Wages ? u"cYFWj_code"_s : u"cYFFLF_code"_s;
}

// Puts the table's name on the failure as its message, so the caller can tell which statement of a
// transaction failed.
Status failed(const db::ExecResult& r, const QString& table)
{
    return r.failure().withMessage(table);
}

} // namespace

const PayableTexts& payableTexts(PayableKind kind)
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // for any caller.
    static const PayableTexts wages{u"frmaKMWj_f"_s,
                                    u"应付工资科目"_s,
                                    u"输入应付工资科目后，工资分摊的贷方科目将全部默认为此科目。"_s,
                                    u"应付工资科目为："_s,
                                    u"应付工资科目不能为空！"_s,
                                    u"应付工资科目超过了15位！"_s,
                                    u"工资分摊无数据！"_s,
                                    3135,
                                    2670};
    static const PayableTexts welfare{u"frmaKMFLF_f"_s,
                                      u"应付福利费科目"_s,
                                      u"输入应付福利费科目后，计提福利费的贷方科目将全部默认为此科目。"_s,
                                      u"应付福利费科目为："_s,
                                      u"应付福利费科目不能为空！"_s,
                                      u"应付福利费科目超过了15位！"_s,
                                      u"计提福利费无数据！"_s,
                                      3075,
                                      2640};
    return kind == PayableKind::Wages ? wages : welfare;
}

// --- store ---------------------------------------------------------------------

Result<QString> FundAccrualStore::payableSubject(const QString& grade, PayableKind kind)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + payableColumn(kind) + u" FROM WA_FT_KM WHERE cWjGradeNum = ?"_s, {grade});
    // A failed read is passed on as an error; an empty string means the read worked but found no
    // row or no code.
    if (!rows.ok())
        return rows.error();
    return rows->isEmpty() ? QString() : rows->first().first().toString().trimmed();
}

Status FundAccrualStore::storePayableSubject(const QString& grade, PayableKind kind, const QString& code,
                                             const QList<FundLine>& lines, int month, int typeId,
                                             const std::function<void(int)>& progress)
{
    // An error returned from the lambda ends the work at that step; the rows and the category's
    // default subject belong to one transaction, so they can't drift apart.
    return db::withTransaction(m_db, [&]() -> Status {
        if (!lines.isEmpty()) {
            // Prepared once and run for each line. The values in exec follow the order of the
            // placeholders: the new code first, then the five keys that select the rows.
            db::PreparedStatement credit(
                m_db, u"UPDATE WA_WjFT SET cC_codeName = ? WHERE cWjGradeNum = ? AND cDept_Num = ? AND "
                      "iPsnGrd_id = ? AND iMonth = ? AND iJT_id = ? AND "_s +
                          kUnvouchered);
            if (!credit.isValid())
                return credit.failure().withMessage(u"WA_WjFT"_s);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (const db::ExecResult r =
                        credit.exec({code, grade, lines[i].department, lines[i].personGrade, month, typeId});
                    !r)
                    return failed(r, u"WA_WjFT"_s);
                // Called while the transaction is still open: a reported count says how many lines
                // were processed, not that they are committed. The count starts at 1 and ends at
                // lines.size().
                if (progress)
                    progress(int(i + 1));
            }
        }
        // Update first, insert only when no row was touched. This also runs with no lines, so the
        // code becomes the category's default even when there is nothing to allocate.
        const db::ExecResult updated = m_db.execute(
            u"UPDATE WA_FT_KM SET "_s + payableColumn(kind) + u" = ? WHERE cWjGradeNum = ?"_s, {code, grade});
        if (!updated)
            return failed(updated, u"WA_FT_KM"_s);
        if (updated.rowsAffected > 0)
            return {};
        // No other part of the module makes the category's row.
        if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_FT_KM (cWjGradeNum, "_s +
                                                      payableColumn(kind) + u") VALUES (?, ?)"_s,
                                                  {grade, code});
            !r)
            return failed(r, u"WA_FT_KM"_s);
        return {};
    });
}

db::SuiteRecordset FundAccrualStore::categoryDepartments(const QString& grade)
{
    // The code order is taken from the database dialect, so that the sort follows code points
    // whichever database is behind it.
    return m_db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade FROM WA_Dept "
        "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
        "WHERE WA_Dept.cWjGradeNum = ? ORDER BY Department.cDepCode"_s +
            m_db.dialect().codePointOrder(),
        {grade});
}

Result<QSet<QString>> FundAccrualStore::chosenDepartments(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDept_Num FROM WA_FTDept WHERE cWjGradeNum = ?"_s, {grade});
    if (!rows.ok())
        return rows.error();
    QSet<QString> codes;
    // Codes are trimmed so that padding in the column doesn't stop them from matching; the set
    // drops duplicates and the row order.
    for (const QList<QVariant>& r : rows.value())
        codes.insert(r[0].toString().trimmed());
    return codes;
}

Status FundAccrualStore::replaceChosenDepartments(const QString& grade, const QStringList& codes)
{
    // Deleting and inserting share the transaction, so a failed insert doesn't cost the category
    // its former choice. An empty list leaves it without chosen departments.
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_FTDept WHERE cWjGradeNum = ?"_s, {grade});
            !r)
            return failed(r, u"WA_FTDept"_s);
        db::PreparedStatement insert(m_db, u"INSERT INTO WA_FTDept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s);
        if (!insert.isValid())
            return insert.failure().withMessage(u"WA_FTDept"_s);
        for (const QString& code : codes)
            if (const db::ExecResult r = insert.exec({grade, code}); !r)
                return failed(r, u"WA_FTDept"_s);
        return {};
    });
}

Result<bool> FundAccrualStore::unvoucheredRowsExist(const QString& grade, int month)
{
    // Uses the same condition as removeUnvoucheredRows, so the question put to the operator
    // concerns the very rows that a Yes deletes.
    return m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE cWjGradeNum = ? AND iMonth = ? AND "_s + kUnvouchered,
                       {grade, month});
}

Status FundAccrualStore::removeUnvoucheredRows(const QString& grade, int month)
{
    if (const db::ExecResult r =
            m_db.execute(u"DELETE FROM WA_WjFT WHERE cWjGradeNum = ? AND iMonth = ? AND "_s + kUnvouchered,
                         {grade, month});
        !r)
        return failed(r, u"WA_WjFT"_s);
    return {};
}

// The inner join with WA_FTName leaves out rows of types that are no longer listed. The left join
// keeps a row whose item has no WA_WjtblSet entry; its name is then empty and its decimals 0.
Result<QList<FundItemRow>> FundAccrualStore::composition(const QString& grade)
{
    // By id: an item whose name has changed or gone keeps its place.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT s.iJT_ID, s.iPlusMinus, s.iWjItem_id, t.cSetWjItemName, t.iDecimal FROM WA_FT_Sum s "
        "INNER JOIN WA_FTName n ON n.cWjGradeNum = s.cWjGradeNum AND n.iJT_id = s.iJT_ID "
        "LEFT JOIN WA_WjtblSet t ON t.iWjItem_id = s.iWjItem_id "
        "WHERE s.cWjGradeNum = ? ORDER BY n.iJTOrder, s.iJT_ID, s.iPlusMinus DESC, s.iWjItem_id"_s,
        {grade});
    if (!rows.ok())
        return rows.error();
    QList<FundItemRow> out;
    out.reserve(rows->size());
    // iPlusMinus 1 is a plus item and any other value a minus item; saveComposition writes 1 and 0
    // to match.
    for (const QList<QVariant>& r : rows.value())
        out.append(
            {r[0].toInt(), r[1].toInt() == 1, {r[2].toInt(), r[3].toString().trimmed(), r[4].toInt()}});
    return out;
}

Result<QList<AllocationItem>> FundAccrualStore::numberItems(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT t.iWjItem_id, t.cSetWjItemName, t.iDecimal FROM WA_WjItem i "
                  "INNER JOIN WA_WjtblSet t ON t.iWjItem_id = i.iWjItem_id "
                  "WHERE i.cWjGradeNum = ? AND t.iSetWjItemStyle = 0 ORDER BY i.iOrder, i.iWjItem_id"_s,
                  {grade});
    if (!rows.ok())
        return rows.error();
    QList<AllocationItem> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), r[1].toString().trimmed(), r[2].toInt()});
    return out;
}

// Only the ids and the sign are written; names and decimals in the rows are ignored, as
// composition reads them from WA_WjtblSet again.
Status FundAccrualStore::saveComposition(const QString& grade, const QList<FundItemRow>& rows)
{
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_FT_Sum WHERE cWjGradeNum = ?"_s, {grade});
            !r)
            return failed(r, u"WA_FT_Sum"_s);
        db::PreparedStatement insert(
            m_db,
            u"INSERT INTO WA_FT_Sum (cWjGradeNum, iJT_ID, iPlusMinus, iWjItem_id) VALUES (?, ?, ?, ?)"_s);
        if (!insert.isValid())
            return insert.failure().withMessage(u"WA_FT_Sum"_s);
        for (const FundItemRow& row : rows)
            if (const db::ExecResult r = insert.exec({grade, row.typeId, row.plus ? 1 : 0, row.item.id}); !r)
                return failed(r, u"WA_FT_Sum"_s);
        return {};
    });
}

// --- subject dialogs -----------------------------------------------------------

PayableSubjectSetting::Outcome PayableSubjectSetting::confirm(const QString& typed,
                                                              const SubjectLookup& lookup,
                                                              const QList<FundLine>& lines, int month,
                                                              int typeId,
                                                              const std::function<void(int)>& progress)
{
    // Set before any check, so code() gives back the typed text when the input is refused early.
    m_code = typed;
    if (typed.isEmpty())
        return Outcome::Empty;
    // Measured in bytes, not characters: 15 bytes pass, 16 are refused. This comes before the
    // lookup, so an overlong text is never looked up.
    if (shell::AnsiLen(typed) >= kTooLongBytes)
        return Outcome::TooLong;
    const SubjectCheck check = checkCellSubject(typed, lookup);
    // The resolved code replaces the typed one even when the verdict below refuses it; without one
    // the typed text stays.
    if (!check.code.isEmpty())
        m_code = check.code;
    switch (check.verdict) {
    case SubjectVerdict::Accepted:
        break;
    case SubjectVerdict::NotDetail:
        return Outcome::NotDetail;
    case SubjectVerdict::Controlled:
        return Outcome::Controlled;
    // Any verdict not named above counts as unknown, so a new one is refused until it gets a case
    // here.
    default:
        return Outcome::Unknown;
    }
    const Status stored =
        m_store.storePayableSubject(m_grade, m_kind, m_code, lines, month, typeId, progress);
    if (!stored.ok()) {
        m_error = stored.error();
        logged(lcAllocation(), m_error, u"storing a payable subject"_s);
        return Outcome::Failed;
    }
    // Reached only after a successful write: NoData tells that there were no lines to change, not
    // that the code was dropped.
    return lines.isEmpty() ? Outcome::NoData : Outcome::Stored;
}

// --- fund accrual window -------------------------------------------------------

QStringList FundAccrual::monthNames()
{
    return {u"一月"_s, u"二月"_s, u"三月"_s, u"四月"_s, u"五月"_s,   u"六月"_s,
            u"七月"_s, u"八月"_s, u"九月"_s, u"十月"_s, u"十一月"_s, u"十二月"_s};
}

// Keeps the error for error(), logs it and answers Failed, so that confirm can return it in one
// step.
FundAccrual::Outcome FundAccrual::fail(const Error& error, const QString& doing)
{
    m_error = error;
    logged(lcAllocation(), error, doing);
    return Outcome::Failed;
}

FundAccrual::Outcome FundAccrual::confirm(int month, const QList<shell::SelDept>& ticked)
{
    // Cleared first, so a refused or failed confirmation can't leave the departments of an earlier
    // one in choice().
    m_choice = {};
    if (ticked.isEmpty())
        return Outcome::NoDepartment;
    QStringList codes;
    for (const shell::SelDept& d : ticked)
        codes << d.code;
    // Stored before the month is looked at, so the departments are kept for next time even when
    // the answer is TooEarly.
    if (const Status saved = m_store.replaceChosenDepartments(m_context.grade, codes); !saved.ok())
        return fail(saved.error(), u"storing the fund accrual's departments"_s);
    m_choice.gSelDepts = ticked;
    m_choice.gbOptCancel = false;

    // The year decides first: for a login year before the last closed one the month isn't compared
    // at all. Otherwise, with a lastMonth of 5, month 5 is closed, 7 is too early and only 6 goes
    // on to the check for pending rows.
    if (m_context.accYear < m_context.lastYear)
        return Outcome::ClosedYear;
    if (month <= m_context.lastMonth)
        return Outcome::ClosedMonth;
    if (month > m_context.lastMonth + 1)
        return Outcome::TooEarly;
    const Result<bool> pending = m_store.unvoucheredRowsExist(m_context.grade, month);
    if (!pending.ok())
        return fail(pending.error(), u"looking for rows without a voucher"_s);
    // The question comes up only when there are rows to lose. A No, or no ask function, leaves
    // them in place, and the month opens all the same.
    if (pending.value() && m_ask && m_ask(u"是否重算数据？"_s))
        if (const Status removed = m_store.removeUnvoucheredRows(m_context.grade, month); !removed.ok())
            return fail(removed.error(), u"removing rows without a voucher"_s);
    return Outcome::OpenMonth;
}

// --- fund composition ----------------------------------------------------------

Status FundComposition::reloadTypes()
{
    // Read before anything is cleared, so a failure leaves the entries and items as they were.
    const Result<QList<FtType>> types = m_types.types(m_grade);
    if (!types.ok())
        return types.error();
    m_entries.clear();
    QSet<int> listed;
    for (const FtType& t : types.value()) {
        const bool payable = t.name == kPayableType;
        m_entries.append({t.id, payable ? u"应付工资总额"_s : t.name + u"基数"_s, payable});
        listed.insert(t.id);
    }
    // Halving the key gives the type id back: type 7 has key 15 for plus and 14 for minus, and
    // both halve to 7. erase returns the next iterator, so the loop must not advance again after
    // it.
    for (auto it = m_items.begin(); it != m_items.end();)
        it = listed.contains(int(it.key() / 2)) ? std::next(it) : m_items.erase(it);
    return {};
}

Status FundComposition::load()
{
    // Drops unsaved choices, unlike reloadTypes alone, which keeps them. The stored rows are
    // appended below, so items left here would appear twice.
    m_items.clear();
    if (const Status s = reloadTypes(); !s.ok())
        return s;
    const Result<QList<FundItemRow>> rows = m_store.composition(m_grade);
    if (!rows.ok())
        return rows.error();
    for (const FundItemRow& r : rows.value())
        m_items[key(r.typeId, r.plus)].append(r.item);
    return {};
}

QString FundComposition::sumLabel(const Entry& entry)
{
    return entry.payable ? u"经费总额 ="_s : u"计提基数 ="_s;
}

const QList<AllocationItem>& FundComposition::items(int typeId, bool plus) const
{
    // A side without items has no hash entry; the shared empty list lets the method return a
    // reference without adding one. A returned reference should not be held across a change of
    // m_items.
    static const QList<AllocationItem> none;
    const auto it = m_items.constFind(key(typeId, plus));
    return it == m_items.cend() ? none : *it;
}

void FundComposition::setItems(int typeId, bool plus, QList<AllocationItem> items)
{
    // Replaces the whole side and doesn't look at the opposite one; FundItemChoice::confirm makes
    // that check before it adds an item.
    m_items[key(typeId, plus)] = std::move(items);
}

bool FundComposition::contains(int typeId, bool plus, int itemId) const
{
    for (const AllocationItem& i : items(typeId, plus))
        if (i.id == itemId)
            return true;
    return false;
}

Status FundComposition::save()
{
    QList<FundItemRow> rows;
    // Goes through the listed entries, not the hash, so only types shown in the list are written,
    // in their order and with plus items first.
    for (const Entry& e : m_entries)
        for (bool plus : {true, false})
            for (const AllocationItem& i : items(e.typeId, plus))
                rows.append({e.typeId, plus, i});
    return m_store.saveComposition(m_grade, rows);
}

// --- item picker ---------------------------------------------------------------

FundItemChoice::FundItemChoice(FundComposition& composition, int typeId, bool plus,
                               const QList<AllocationItem>& numberItems)
    : m_composition(composition)
    , m_typeId(typeId)
    , m_plus(plus)
    , m_right(composition.items(typeId, plus))
{
    // Only items of this same side are left out. One that is on the opposite side is still
    // offered, and confirm refuses it. m_right is a copy, so the composition is untouched until
    // then.
    for (const AllocationItem& i : numberItems)
        if (!composition.contains(typeId, plus, i.id))
            m_left.append(i);
}

QString FundItemChoice::heading() const
{
    return m_plus ? u"请选择相加项目："_s : u"请选择相减项目："_s;
}

bool FundItemChoice::choose(int index)
{
    if (index < 0 || index >= m_left.size())
        return false;
    // The item goes to the end of the right list, so the chosen items stand in the order they were
    // picked. The indexes of the items after it on the left drop by one.
    m_right.append(m_left.takeAt(index));
    return true;
}

bool FundItemChoice::unchoose(int index)
{
    if (index < 0 || index >= m_right.size())
        return false;
    // Appended at the end, not put back at its former place in the category's item order.
    m_left.append(m_right.takeAt(index));
    return true;
}

void FundItemChoice::chooseAll()
{
    // Appended behind the items already chosen, which keep their places.
    m_right.append(m_left);
    m_left.clear();
}

void FundItemChoice::unchooseAll()
{
    m_left.append(m_right);
    m_right.clear();
}

std::optional<AllocationItem> FundItemChoice::confirm()
{
    QList<AllocationItem> stored;
    // The side is emptied first and then rebuilt, so items moved back to the left disappear from
    // the composition too.
    m_composition.setItems(m_typeId, m_plus, stored);
    for (const AllocationItem& i : std::as_const(m_right)) {
        // An item can't be both added and taken off. With 3, 5 and 8 chosen and 5 on the other
        // side, 3 is stored, 5 is returned and 8 is not reached; m_right still holds all three, so
        // the operator can correct the choice and confirm again.
        if (m_composition.contains(m_typeId, !m_plus, i.id))
            return i;
        stored.append(i);
        m_composition.setItems(m_typeId, m_plus, stored);
    }
    // No value means that no item clashed and the whole right list is stored.
    return std::nullopt;
}

} // namespace wj::allocation
