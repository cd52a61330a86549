/*
 * Loads one person's month row into a page of totals and item lines, and writes back the lines
 * whose text differs from what was read. load() keeps the stored value beside each line, and
 * save() depends on it: the texts must come in the order of those lines and are compared with the
 * stored values. The update runs inside a month write, which also reports a month closed
 * meanwhile; that is recorded in the context readOnly() asks. After a successful write the page is
 * read again.
 */
#include "payroll/pageedit.h"

#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"
#include "shell/texthelpers.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// The value of a cell's text: thousands separators allowed, empty is 0. What
// the operator types must begin with a digit; what the page showed (a
// negative stored amount) is taken as it stands.
std::optional<Decimal> entryValue(const QString& text, bool typed)
{
    // Commas are dropped wherever they stand, so "1,234.5" reads as 1234.5, and a text of commas
    // alone counts as empty, hence 0.
    QString plain = text.trimmed();
    plain.remove(u',');
    if (plain.isEmpty())
        return Decimal::fromInt(0);
    // Typed "0.5" passes, while "-5" and ".5" are refused.
    if (typed && !plain.at(0).isDigit())
        return std::nullopt;
    return Decimal::fromText(plain);
}

// Zero is tested before rounding: an exact 0 is shown empty, while 0.004 at two decimals still
// goes to FormatAmount.
QString shown(const ChangeItem& item, const QVariant& value)
{
    if (!item.isNumber())
        return value.isNull() ? QString() : value.toString();
    const std::optional<Decimal> d = Decimal::fromVariant(value);
    if (value.isNull() || !d || d->isZero())
        return {};
    return shell::FormatAmount(d->round(item.decimals).toString(item.decimals), item.decimals).toString();
}

} // namespace

PageEdit::PageEdit(db::SuiteDatabase& db, ChangeWindowContext context, QList<ChangeItem> items,
                   ChangeWindowRights rights, int mode)
    : m_db(db)
    , m_context(std::move(context))
    , m_items(std::move(items))
    , m_rights(std::move(rights))
    , m_mode(mode)
{
}

bool PageEdit::readOnly() const
{
    return m_mode == 1 || !m_context.editable() || m_context.isSummaryCategory();
}

// The exact opposite of readOnly(), written out a second time: a condition added to one belongs in
// the other too.
bool PageEdit::okEnabled() const
{
    return m_mode != 1 && !m_context.isSummaryCategory() && m_context.editable();
}

QString PageEdit::stateText() const
{
    return m_mode == 1 || !m_context.editable() ? u"查询状态"_s : u"变动状态"_s;
}

std::optional<QString> PageEdit::numberEntry(const QString& text, int decimals)
{
    const std::optional<Decimal> value = entryValue(text, true);
    if (!value)
        return std::nullopt;
    if (value->isZero())
        return QString();
    return shell::FormatAmount(value->round(decimals).toString(decimals), decimals).toString();
}

bool PageEdit::load(const QString& number, const QString& name)
{
    m_error.clear();
    m_page = PersonPage();
    // The order of these five columns is relied on below: index 4 is the department code the
    // rights check reads, and the items start at kPersonColumns in the order of m_items.
    QString sql = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, Department.cDepName, WA_grade.cPsnGrd, "
                  "WA_WjData.cDept_Num"_s;
    for (const ChangeItem& item : m_items)
        sql += u", WA_WjData."_s + db::ident::itemColumn(item.id);
    // The inner join drops a month row without an entry in the person file; a missing department
    // or person category only leaves its field Null.
    sql += u" FROM WA_WjData LEFT JOIN Department ON Department.cDepCode = WA_WjData.cDept_Num"
           " INNER JOIN WA_psn ON WA_psn.cPsn_Name = WA_WjData.cPsn_Name AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
           " AND WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum"
           " LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id WHERE "_s;
    QVariantList params{m_context.category, m_context.month};
    // The person card shows a row with pay stopped too; the page edit only the month's active rows.
    sql += m_mode == 1
               ? u"WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND COALESCE(WA_WjData.bDCBZ, 0) = 0"_s
               : activeMonthCondition();
    sql += u" AND WA_WjData.cPsn_Num = ?"_s;
    // Values are appended in the order their placeholders enter the statement: category, month,
    // number, then the name if given.
    params << number;
    if (!name.isEmpty()) {
        sql += u" AND WA_WjData.cPsn_Name = ?"_s;
        params << name;
    }
    sql += u" ORDER BY WA_WjData.cPsn_Name, WA_WjData.cDept_Num"_s;
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok()) {
        m_error = rows.error().text();
        return false;
    }
    // Where several rows match, just the first by name and department decides. A department
    // outside the rights gives false with no error text, the same as a missing row; m_page was
    // reset above, so hasPerson() is false after either.
    if (rows.value().isEmpty() || !m_rights.seesDepartment(rows.value()[0][4].toString()))
        return false;
    const QList<QVariant>& r = rows.value()[0];
    m_page.number = r[0].toString();
    m_page.name = r[1].toString();
    m_page.department = r[2].toString();
    m_page.personCategory = r[3].toString();
    m_page.departmentCode = r[4].toString();
    for (int i = 0; i < m_items.size(); ++i) {
        const ChangeItem& item = m_items[i];
        const QVariant value = r[kPersonColumns + i];
        // Ids 1 to 3 go to the totals at id - 1, so 扣款合计 with id 2 lands in totals[1]. They never
        // become lines, and save() therefore cannot write them.
        if (item.id >= GrossPay && item.id <= NetPay) {
            m_page.totals[item.id - 1] = shown(item, value);
            m_page.totalShown[item.id - 1] = m_rights.seesItem(item.id);
            continue;
        }
        // Items the operator may not see are not on the page at all.
        if (m_rights.seesItem(item.id))
            m_page.lines.append({item, value, shown(item, value)});
    }
    return true;
}

PageEdit::Saved PageEdit::save(const QStringList& texts, const Lock& lock)
{
    m_error.clear();
    // Texts and lines are paired by index, so a differing count is refused before anything is
    // compared.
    if (!hasPerson() || readOnly() || texts.size() != m_page.lines.size()
        || !m_rights.seesDepartment(m_page.departmentCode))
        return Saved::Refused;
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < texts.size(); ++i) {
        const PersonPage::Line& line = m_page.lines[i];
        QVariant value;
        bool same = false;
        if (line.item.isNumber()) {
            // Not treated as typed, so that a negative amount the page itself showed can be saved
            // back.
            const std::optional<Decimal> d = entryValue(texts[i], false);
            if (!d)
                return Saved::Refused;
            const Decimal rounded = d->round(line.item.decimals);
            const std::optional<Decimal> stored = Decimal::fromVariant(line.stored);
            // Compared as decimals, not as text: a stored 100 equals an entry of "100.00". A Null
            // never counts as the same, so an empty cell over Null is written as 0, or as empty
            // text for a text item.
            same = !line.stored.isNull() && stored && *stored == rounded;
            value = rounded.toString(line.item.decimals);
        } else {
            value = texts[i];
            same = !line.stored.isNull() && line.stored.toString() == texts[i];
        }
        if (same)
            continue;
        sets << db::ident::itemColumn(line.item.id) + u" = ?"_s;
        params << value;
    }
    // Leaves before the lock is taken, as do the refusals above; an unchanged page never asks for
    // it.
    if (sets.isEmpty())
        return Saved::Unchanged;
    // Both lock functions are optional. Once the lock is taken, no return stands between here and
    // the release below, which comes before the result is examined.
    if (lock.take && !lock.take())
        return Saved::LockRefused;
    const QVariantList key{m_context.category, m_context.month, m_page.number, m_page.name};
    // The SET values come first in the UPDATE, so the key follows them; the SELECT has no SET and
    // binds the key alone.
    params += key;
    // One condition serves the SELECT and the UPDATE, so the departments checked are those of the
    // rows written.
    const QString rowsWritten =
        u" WHERE "_s + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = ? AND WA_WjData.cPsn_Name = ?"_s;
    bool noRight = false;
    // The page and the cleared marks go together: a month that is not flagged
    // for recalculation and summing must not hold a page changed since.
    const shell::MonthScope scope{m_context.category, m_context.month, m_context.accYear};
    const Result<shell::MonthWritten> written =
        shell::writeIntoMonth(m_db, scope, [&](shell::MonthWrite& month) -> Status {
            // The page shows one row, but a person entered twice has a row in each
            // department and the write reaches all of them: each must be granted.
            // The rows stay locked (PostgreSQL) until the write, so that a
            // department given elsewhere meanwhile is seen here or waits.
            const Result<db::Rows> depts = m_db.rows(
                u"SELECT cDept_Num FROM WA_WjData"_s + rowsWritten + m_db.dialect().holdRows(db::RowHold::Update), key);
            if (!depts.ok())
                return depts.error();
            for (const QList<QVariant>& d : depts.value())
                if (!m_rights.seesDepartment(d.value(0).toString())) {
                    // An empty Status ends the callback without an error and without
                    // month.changed(); the flag carries the refusal out to the check after the
                    // write.
                    noRight = true;
                    return {};
                }
            if (const db::ExecResult r =
                    m_db.execute(u"UPDATE WA_WjData SET "_s + sets.join(u", "_s) + rowsWritten, params);
                !r)
                return r.failure();
            // Reached only once the UPDATE has succeeded, so a refused or failed save does not
            // report a change.
            month.changed();
            return {};
        });
    if (lock.release)
        lock.release();
    if (!written.ok()) {
        m_error = shell::failureText(lcPayroll(), written.error(), u"saving a page"_s);
        return written.is(ErrorKind::Busy) ? Saved::InUse : Saved::Failed;
    }
    // Another workstation closed the month since the page opened.
    if (written->monthClosed) {
        m_context.lastMonth = written->closed.month;
        m_context.lastYear = written->closed.year;
        m_error = shell::monthAlreadyClosedText();
        return Saved::MonthClosed;
    }
    if (noRight) {
        m_error = noRightMessage();
        return Saved::NoRight;
    }
    // Copies are needed: load() takes references and resets m_page first, which would empty the
    // number and name before they are used.
    const QString number = m_page.number;
    const QString name = m_page.name;
    load(number, name);
    return Saved::Written;
}

} // namespace wj::payroll
