/*
 * Maintains the department list of one account year under its coding scheme. Loading fills a
 * cached scheme and list that serve lookups only. Adding, renaming and deleting read both afresh
 * inside a transaction, check the rules against that copy and then write; they leave the cache
 * alone, so lookups show a change only after another load. Broken rules travel as refusals with a
 * text for the user, while other failures are logged on the way out. Before a department is
 * deleted or first becomes a superior, the account's other years are searched for uses as well.
 */
#include "platform/portal/deptarchive.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/portal/historyaccounts.h"
#include "platform/portal/portallogin.h"
#include "platform/text/gbktext.h"

#include <QFileInfo>

#include <algorithm>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// The widths of Department's columns.
constexpr int kCodeLength = 12;
// Counted in bytes, so 25 Chinese characters fill the column.
constexpr int kNameBytes = 50;

QString named(const DeptRecord& d)
{
    return QString(d.code + u' ' + d.name).trimmed();
}

// The pointer leads into the list passed in and holds only while that list lives unchanged.
const DeptRecord* findIn(const QList<DeptRecord>& depts, const QString& code)
{
    for (const DeptRecord& d : depts)
        if (d.code == code)
            return &d;
    return nullptr;
}

// Where a department hangs: under the superior its level and the scheme give
// it, when that superior is there.
QString parentIn(const QList<DeptRecord>& depts, const suite::DeptCodingRule& rule, const DeptRecord& dept)
{
    // The stored grade wins; only a department without one gets its level from its code.
    const int level = dept.grade > 0 ? dept.grade : rule.levelOfCode(dept.code);
    if (level <= 1)
        return {};
    const QString parent = rule.parentCode(dept.code, level);
    // A department whose superior is missing from the list counts as top level, with an empty
    // parent, so it is not lost from the tree.
    return parent != dept.code && findIn(depts, parent) ? parent : QString();
}

// isDigit and isLetter accept characters of all scripts, hence the limit to ASCII. Empty text
// passes, so add rejects that beforehand.
bool isCodeText(const QString& code)
{
    for (const QChar c : code)
        if (!(c.isDigit() && c.unicode() < 128) && !(c.isLetter() && c.unicode() < 128))
            return false;
    return true;
}

// The scheme and the departments as a change finds them (another workstation
// may have changed either since the tree was read), and the department the
// change is about, which must still be there.
struct Current
{
    suite::DeptCodingRule rule;
    QList<DeptRecord> depts;

    const DeptRecord* find(const QString& code) const { return findIn(depts, code); }
    QString parentOf(const DeptRecord& d) const { return parentIn(depts, rule, d); }
};

// Whether a department other than `except` hangs below the one of this code.
bool hasSubDepartments(const Current& now, const QString& code, const QString& except = {})
{
    return std::any_of(now.depts.cbegin(), now.depts.cend(),
                       [&](const DeptRecord& d) { return d.code != except && now.parentOf(d) == code; });
}

// On success the department named by a non-empty `about` is in the list, which is why rename and
// remove dereference find without a test.
Result<Current> readCurrent(db::SuiteDatabase& db, const QString& about = {})
{
    Result<QList<DeptRecord>> depts = DeptArchiveStore(db).departments();
    if (!depts.ok())
        return depts.error();
    const Result<QString> scheme = suite::deptCodingRule(db);
    if (!scheme.ok())
        return scheme.error();
    Current now{suite::DeptCodingRule(*scheme), std::move(depts).value()};
    if (!about.isEmpty() && !now.find(about))
        return Error{ErrorKind::Refused, u"部门“%1”已不存在！"_s.arg(about), {}};
    return now;
}

} // namespace

DeptArchive::DeptArchive(db::SuiteDatabase& db, int year, std::function<Result<QList<ArchiveYear>>()> otherYears)
    : m_db(db)
    , m_year(year)
    , m_otherYears(std::move(otherYears))
{
}

QString DeptArchive::title()
{
    return u"部门档案"_s;
}

// The text goes into the error's message, and the Refused kind lets fail hand it on unchanged.
Status DeptArchive::refuse(const QString& text) const
{
    return Error{ErrorKind::Refused, text, {}};
}

Status DeptArchive::fail(const Error& error, const QString& doing) const
{
    // A refusal is an answer to the user and not a fault, so it is neither logged nor reworded.
    if (error.kind == ErrorKind::Refused)
        return error;
    // Another workstation holds what the change must read or write: said in
    // plain words, the driver's in the log, and the change can be tried again.
    if (error.kind == ErrorKind::Busy) {
        logged(lcPortal(), error, doing);
        return refuse(u"数据正被其他工作站使用，请稍后再试。"_s);
    }
    // What the failure was about (another year's database, say) stays in front of the driver's words.
    const QString lead = u"部门档案保存失败"_s;
    return logged(lcPortal(), error.withMessage(error.message.isEmpty() ? lead : lead + u"："_s + error.message), doing);
}

// Without a hook this succeeds and does nothing. Add and remove call it before they read, so
// whatever the hook sets up is in force during their checks. Rename goes without it, as it does
// not look for uses of the department.
Status DeptArchive::holdWriters()
{
    return m_holdWriters ? m_holdWriters(m_db) : Status{};
}

Status DeptArchive::load()
{
    // Read into a local first: when reading fails, the cached scheme and list stay as they were.
    Result<Current> now = readCurrent(m_db);
    if (!now.ok())
        return logged(lcPortal(), now.error().withMessage(u"部门档案读取失败"_s), u"reading the departments"_s);
    m_rule = now->rule;
    m_depts = std::move(now).value().depts;
    return {};
}

// The result points into the cached list, so it must not be kept across another load.
const DeptRecord* DeptArchive::find(const QString& code) const
{
    return findIn(m_depts, code);
}

// An unknown code and a top-level department both give an empty string; a caller who must tell
// them apart has to use find.
QString DeptArchive::parentOf(const QString& code) const
{
    const DeptRecord* d = find(code);
    return d ? parentIn(m_depts, m_rule, *d) : QString();
}

// Names need to differ only among departments with the same parent, and case is ignored there.
// `self` leaves out the department being renamed, so it may keep its name or change only the case;
// add passes an empty one.
Status DeptArchive::checkName(const QList<DeptRecord>& depts, const suite::DeptCodingRule& rule,
                              const QString& parent, const QString& name, const QString& self) const
{
    if (name.isEmpty())
        return refuse(u"部门名称不能为空！"_s);
    if (name.contains(u'\'') || name.contains(u'|'))
        return refuse(u"部门名称不能含有单引号或“|”！"_s);
    if (text::ansiLen(name) > kNameBytes)
        return refuse(u"部门名称不能超过%1个字节（一个汉字两个字节）！"_s.arg(kNameBytes));
    for (const DeptRecord& d : depts)
        if (d.code != self && parentIn(depts, rule, d) == parent && d.name.compare(name, Qt::CaseInsensitive) == 0)
            return refuse(u"同一上级部门下已有部门“%1”！"_s.arg(named(d)));
    return {};
}

Status DeptArchive::add(const QString& codeText, const QString& nameText)
{
    const QString code = codeText.trimmed();
    const QString name = nameText.trimmed();
    if (code.isEmpty())
        return refuse(u"部门编码不能为空！"_s);
    if (!isCodeText(code))
        return refuse(u"部门编码只能由数字和字母组成！"_s);
    const Status done = db::withTransaction(m_db, [&]() -> Status {
        if (Status held = holdWriters(); !held.ok())
            return held;
        // The cached list may be stale, so the checks below use only what is read here.
        const Result<Current> now = readCurrent(m_db);
        if (!now.ok())
            return now.error();
        const suite::DeptCodingRule& rule = now->rule;
        if (rule.isEmpty())
            return refuse(u"未设置部门编码方案，不能增加部门！"_s);
        const int level = rule.levelOfCode(code);
        // Level 0 means the code's length fits no level of the scheme.
        if (level == 0)
            return refuse(u"部门编码“%1”的长度不符合编码方案 %2！"_s.arg(code, rule.display()));
        // A test of its own, because the scheme may describe codes longer than the column holds.
        if (code.size() > kCodeLength)
            return refuse(u"部门编码不能超过%1位！"_s.arg(kCodeLength));
        if (const DeptRecord* same = now->find(code))
            return refuse(u"部门编码“%1”已存在！"_s.arg(named(*same)));
        const QString parent = rule.parentCode(code, level);
        // A first-level code has no superior, and the checks that concern one are skipped through
        // this null pointer.
        const DeptRecord* superior = level > 1 ? now->find(parent) : nullptr;
        if (level > 1 && !superior)
            return refuse(u"上级部门“%1”不存在，请先增加上级部门！"_s.arg(parent));
        if (Status nameOk = checkName(now->depts, rule, superior ? parent : QString(), name, {}); !nameOk.ok())
            return nameOk;
        // A department's first sub-department makes it a superior, which no
        // person, payroll row or voucher may name: they would point at a
        // department the module no longer offers, and drop out of its reports.
        if (superior && !hasSubDepartments(*now, parent)) {
            const Result<QString> use = firstUseAnyYear(parent);
            if (!use.ok())
                return use.error();
            if (!use->isEmpty())
                return refuse(u"部门“%1”已被%2使用，不能增加下级部门！"_s.arg(named(*superior), use.value()));
        }
        DeptArchiveStore store(m_db);
        // A new department starts as an end department, having nothing below it. Its superior
        // loses that mark next, unless it was cleared already by an earlier sub-department.
        if (Status s = store.insert({code, name, level, true}); !s.ok())
            return s;
        if (superior && superior->isEnd)
            return store.setEnd(parent, false);
        return {};
    });
    return done.ok() ? done : fail(done.error(), u"adding a department"_s);
}

Status DeptArchive::rename(const QString& code, const QString& nameText)
{
    const QString name = nameText.trimmed();
    const Status done = db::withTransaction(m_db, [&]() -> Status {
        const Result<Current> now = readCurrent(m_db, code);
        if (!now.ok())
            return now.error();
        // The name is compared within the department's present parent. Only the name is written;
        // code and place in the tree stay, so departments below are not affected.
        if (Status nameOk = checkName(now->depts, now->rule, now->parentOf(*now->find(code)), name, code);
            !nameOk.ok())
            return nameOk;
        return DeptArchiveStore(m_db).rename(code, name);
    });
    return done.ok() ? done : fail(done.error(), u"renaming a department"_s);
}

QString DeptArchive::deleteQuestion(const DeptRecord& dept)
{
    return u"确定删除部门“%1”吗？"_s.arg(named(dept));
}

// Returns an empty text when no other year uses the department, else the year and the use found
// first. A year that cannot be opened or read is an error and not a "no", so the change is stopped
// instead of passing unchecked. Without the callback there are no other years to ask.
Result<QString> DeptArchive::useInOtherYears(const QString& code)
{
    if (!m_otherYears)
        return QString();
    const Result<QList<ArchiveYear>> years = m_otherYears();
    if (!years.ok())
        return years.error().withMessage(u"不能读取账套的年度"_s);
    for (const ArchiveYear& y : years.value()) {
        // The current year is left to firstUseAnyYear, which asks it over the connection already
        // in the transaction.
        if (y.year == m_year)
            continue;
        db::SuiteDatabase other;
        if (!other.open(y.connection))
            return Error::database(other.lastError(), u"不能打开%1年度的账套"_s.arg(y.year));
        const Result<QString> use = DeptArchiveStore(other).firstUse(code);
        if (!use.ok())
            return use.error().withMessage(u"不能读取%1年度的数据"_s.arg(y.year));
        if (!use->isEmpty())
            return u"%1年度的%2"_s.arg(y.year).arg(use.value());
    }
    return QString();
}

Result<QString> DeptArchive::firstUseAnyYear(const QString& code)
{
    const Result<QString> use = DeptArchiveStore(m_db).firstUse(code);
    // Three outcomes meet here: a failure is passed on, a use found gets the year put before it,
    // and only an empty answer leads on to the other years.
    if (!use.ok() || !use->isEmpty())
        return use.ok() ? Result<QString>(u"%1年度的%2"_s.arg(m_year).arg(use.value())) : use;
    // Each other year over a connection of its own, which this year's
    // transaction cannot take in: it reads what that year has committed.
    return useInOtherYears(code);
}

Status DeptArchive::remove(const QString& code)
{
    const Status done = db::withTransaction(m_db, [&]() -> Status {
        if (Status held = holdWriters(); !held.ok())
            return held;
        const Result<Current> now = readCurrent(m_db, code);
        if (!now.ok())
            return now.error();
        const DeptRecord& dept = *now->find(code);
        // Checked before the search for uses, which may have to open the database of every other
        // year.
        if (hasSubDepartments(*now, code))
            return refuse(u"部门“%1”有下级部门，不能删除！"_s.arg(named(dept)));
        const Result<QString> use = firstUseAnyYear(code);
        if (!use.ok())
            return use.error();
        if (!use->isEmpty())
            return refuse(u"部门“%1”已被%2使用，不能删除！"_s.arg(named(dept), use.value()));
        DeptArchiveStore store(m_db);
        const QString parent = now->parentOf(dept);
        if (Status s = store.remove(code); !s.ok())
            return s;
        // A top-level department leaves no superior whose mark could need changing.
        if (parent.isEmpty())
            return {};
        // The list was read before the deletion and still holds the removed department, so it is
        // excluded by code. If the superior has no other department below it, it becomes an end
        // department again and can be used as one.
        return hasSubDepartments(*now, parent, code) ? Status{} : store.setEnd(parent, true);
    });
    return done.ok() ? done : fail(done.error(), u"deleting a department"_s);
}

// Pairs the account's years with their connections. One year whose connection cannot be determined
// fails the whole list, so a caller does not take a partial list for a complete one.
Result<QList<ArchiveYear>> accountYearsOf(PortalLogin& login)
{
    const Result<QList<int>> years = sysdb::accountYears(login.SysDatabase(), login.AccId());
    if (!years.ok())
        return years.error();
    QList<ArchiveYear> out;
    for (const int year : years.value()) {
        // Starts as account and year joined, "001" and 2005 giving "0012005"; the call below
        // receives its address and leaves the connection there.
        QString connection = login.AccId() + QString::number(year);
        if (!login.Parameter(10, &connection)) {
            // The text is copied before the login's error is cleared, and it is cleared so that it
            // does not linger after being reported here.
            const QString why = login.ErrText();
            login.ClearError();
            return Error{ErrorKind::Other, why, {}};
        }
        // Opening an SQLite file makes it: a year never entered has nothing to ask.
        const bool server = login.SysDatabase().backend() == db::Backend::Postgres;
        // On a server the connection is no file path, so the file test applies to SQLite alone.
        if (server || QFileInfo::exists(connection))
            out.append({year, connection});
    }
    return out;
}

} // namespace wj::portal
