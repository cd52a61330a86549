/*
 * Checks and saves one person's record of a payroll category and answers the questions behind the
 * entry fields, handing each message back to the caller instead of showing it. open() has to
 * succeed first: the checks, the bank lookups and the building of records all work on the lists it
 * reads, and it also resets the accounts carried per bank. An entry then goes through check() and
 * save(), which are separate steps: save() does not repeat the field checks but turns the entry
 * into a record and lets the store write it while the portal's lock is held. Whatever the store
 * reports comes back as a message, with the field to focus where one is at fault.
 */
#include "personnel/personcard.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/portal/calendar.h"
#include "platform/portal/portallogin.h"
#include "platform/text/gbktext.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/statustexts.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

// Title of the messages about an entry, which cardError builds; rights, lock and month messages
// carry kModuleTitle instead.
const QString kCardTitle = u"人员档案"_s;
const QString kModuleTitle = u"工资管理"_s;
// take and release must pass the same name, otherwise the lock that was begun would not be the one
// ended.
const QString kLockName = u"SYSLOCK11"_s;

} // namespace

// depts keeps its default of all departments, so a caller with a restricted operator has to narrow
// it before the card is built: open() and save() both go by that list.
CardContext CardContext::of(const shell::LoginContext& login, const shell::Grade& grade)
{
    CardContext c;
    c.category = grade.cWjGradeNum;
    c.month = login.giMonth;
    c.accYear = login.giAccYear;
    c.period = login.giPeriod;
    c.bizDate = login.bizDate();
    c.psnLen = grade.iPsn_len;
    return c;
}

bool PortalSaveLock::take()
{
    return m_login.Task(portal::PortalLogin::TaskBegin, kLockName);
}

void PortalSaveLock::release()
{
    // The result is dropped, since the outcome of the save is already settled when the lock is
    // given back.
    m_login.Task(portal::PortalLogin::TaskEnd, kLockName);
}

// The store is held by reference and must outlive the card. The context is a copy, so month,
// business date and rights stay as they were at construction.
PersonCard::PersonCard(PersonStore& store, CardContext context, CardMode mode)
    : m_store(store)
    , m_context(std::move(context))
    , m_mode(mode)
{}

// Each list is replaced as soon as it is read and the first failure returns at once. After an
// error the earlier lists are new and the later ones still old or empty, so the card is usable
// only after success.
Status PersonCard::open()
{
    const Result<QList<Department>> depts = m_store.departments(m_context.category, m_context.depts);
    if (!depts.ok())
        return depts.error();
    m_depts = *depts;
    const Result<QList<setup::PersonCategory>> grades = setup::PersonCategoryStore(m_store.database()).read();
    if (!grades.ok())
        return grades.error();
    m_grades = grades.value();
    const Result<QList<setup::Bank>> read = setup::BankStore(m_store.database()).read();
    if (!read.ok())
        return read.error();
    const QList<setup::Bank>& banks = read.value();
    // Cleared so that a second open() neither doubles the banks nor keeps an account carried from
    // before.
    m_banks.clear();
    m_carry.clear();
    for (const setup::Bank& b : banks)
        if (b.name.trimmed() != u"无银行"_s) {
            m_banks.append(b);
            // Keyed by the untrimmed name, the same spelling bank() compares with.
            m_carry.insert(b.name, Carry{});
        }
    const Result<QList<setup::ExtraField>> fields = setup::ExtraFieldStore(m_store.database()).read();
    if (!fields.ok())
        return fields.error();
    m_fields = fields.value();
    return {};
}

// Exact comparison over the filtered list, so "无银行" finds nothing and recordOf stores such a
// person without a bank.
std::optional<setup::Bank> PersonCard::bank(const QString& name) const
{
    for (const setup::Bank& b : m_banks)
        if (b.name == name)
            return b;
    return std::nullopt;
}

int PersonCard::carryLength(const QString& bankName)
{
    // toInt gives 0 for a text that is not a number; carriedAccount then returns an empty account.
    return setup::BankStore(m_store.database()).GetBankDispLen(bankName).toInt();
}

QString PersonCard::deletedText()
{
    return u"该人员已被删除，不能修改！"_s;
}

QString PersonCard::saveFailedText()
{
    return u"数据存盘失败，请稍后再试。  "_s;
}

CardMessage PersonCard::cardError(const QString& text, CardField field)
{
    return {text, Icon::Critical, kCardTitle, field};
}

// Accepts 1900-01-01 up to and including the business date. *date is written only on success, so a
// caller's variable keeps its earlier value after a refusal.
bool PersonCard::validDate(const QString& text, QDate* date) const
{
    const QDate d = portal::parseDateText(text);
    if (!d.isValid() || d < QDate(1900, 1, 1) || d > m_context.bizDate)
        return false;
    *date = d;
    return true;
}

std::optional<CardMessage> PersonCard::check(const CardEntry& e, const QString& storedName)
{
    const bool add = m_mode == CardMode::Add;
    const QString number = e.number.trimmed();
    const QString name = e.name.trimmed();
    // A failed lookup ends 确认 without a message.
    const CardMessage silent{{}, Icon::Critical, kCardTitle, CardField::None};

    // Measured in bytes of the ANSI text, not in characters. With a psnLen of 4, "012" is refused
    // and "0012" passes; a longer number is not refused here.
    if (text::ansiLen(number) < m_context.psnLen)
        return cardError(u"  人员编号长度不够    "_s, CardField::Number);
    if (name.isEmpty())
        return cardError(u" 请输入人员姓名！！！"_s, CardField::Name);
    if (e.deptCode.isEmpty())
        return cardError(u" 部门名称不能为空！！！"_s, CardField::Department);
    // Every list of persons reaches a person through his person category: one
    // saved without it could be neither seen nor entered again.
    if (m_grades.isEmpty())
        return cardError(u" 请首先设置人员类别！ "_s, CardField::Grade);
    // The id must belong to a category open() read. An untouched entry has gradeId 0 and is
    // refused unless a category really has that id.
    if (std::none_of(m_grades.cbegin(), m_grades.cend(),
                     [&e](const setup::PersonCategory& g) { return g.id == e.gradeId; }))
        return cardError(u"人员类别不能为空"_s, CardField::Grade);
    if (!e.bankName.isEmpty()) {
        const QString account = e.account.trimmed();
        const std::optional<setup::Bank> b = bank(e.bankName);
        if (b && b->fixedLength && text::ansiLen(account) < b->length)
            return cardError(u"  银行账号长度不够    "_s, CardField::Account);
        // Also for an empty account: two persons of a bank then cannot both leave it empty.
        if (b) {
            // A question that cannot be asked stops the save; the store has logged why.
            const Result<bool> shared =
                m_store.accountShared(m_context.category, account, b->id, add ? QString() : number);
            if (!shared.ok())
                return silent;
            if (*shared)
                return cardError(add ? u"  同一银行账号不允许相同    "_s : u"    同一银行账号不允许相同    "_s,
                                 CardField::Account);
        }
    }
    if (add) {
        const Result<bool> used = m_store.numberUsed(m_context.category, number);
        if (!used.ok())
            return silent;
        if (*used)
            return cardError(u"  人员编号不允许重复    "_s, CardField::Number);
    } else if (storedName.trimmed() != name) {
        // Asked only when the name differs from the stored one after trimming, so surrounding
        // blanks alone do not count as a change.
        const Result<bool> used = m_store.numberNameUsed(m_context.category, number, name);
        if (!used.ok())
            return silent;
        if (*used)
            return cardError(u"  系统不允许人员编号，人员姓名同时重复    "_s, CardField::Name);
    }
    // Stays invalid when no entry date was given, which switches off the comparison with the
    // leaving date below. In edit mode an entry on 10 May with a leaving date of 9 May is refused;
    // the same day for both passes.
    QDate in;
    if (!e.inDate.trimmed().isEmpty() && !validDate(e.inDate, &in))
        return cardError(u"输入无效的进入日期！"_s, CardField::InDate);
    if (!e.outDate.trimmed().isEmpty()) {
        QDate out;
        if (!validDate(e.outDate, &out) || (!add && in.isValid() && out < in))
            return cardError(u"输入无效的日期！"_s, CardField::OutDate);
    }
    return std::nullopt;
}

// Does no checking of its own: a date text that does not parse is only caught if check() ran
// before.
PersonRecord PersonCard::recordOf(const CardEntry& e) const
{
    PersonRecord p;
    p.number = e.number.trimmed();
    p.name = e.name.trimmed();
    p.deptCode = e.deptCode;
    p.gradeId = e.gradeId;
    const std::optional<setup::Bank> b = e.bankName.isEmpty() ? std::nullopt : bank(e.bankName);
    // Without a known bank the id is 0 and the account is dropped, even if the entry still holds
    // one.
    p.bankId = b ? b->id : 0;
    p.account = b ? e.account.trimmed() : QString();
    p.inTime = portal::parseDateText(e.inDate);
    p.outTime = portal::parseDateText(e.outDate);
    p.memo = e.memo.trimmed();
    p.foreign = !e.chinese;
    p.taxed = e.taxed;
    p.stopped = e.stopped;
    p.transferred = e.transferred;
    // Empty texts are left out, so a missing key means an empty field.
    for (auto it = e.extras.cbegin(); it != e.extras.cend(); ++it)
        if (!it.value().isEmpty())
            p.extras.insert(it.key(), it.value());
    return p;
}

PersonRow PersonCard::rowOf(const CardEntry& e) const
{
    const PersonRecord p = recordOf(e);
    PersonRow r;
    r.number = p.number;
    r.name = p.name;
    r.deptCode = p.deptCode;
    // A code that is not in the list leaves the department name empty; the category name below
    // behaves the same way.
    for (const Department& d : m_depts)
        if (d.code == p.deptCode)
            r.deptName = d.name;
    for (const setup::PersonCategory& g : m_grades)
        if (g.id == p.gradeId)
            r.grade = g.name;
    r.account = p.account;
    r.foreign = p.foreign;
    r.taxed = p.taxed;
    r.stopped = p.stopped;
    r.transferred = p.transferred;
    r.inTime = p.inTime;
    // One text per field in the order of m_fields, empty ones included, so that positions match
    // the fields. With fields 1, 3 and 5 and a text only for 3, the row gets "", the text, "".
    for (const setup::ExtraField& f : m_fields)
        r.extras << p.extras.value(f.number);
    return r;
}

PersonCard::SaveResult PersonCard::save(const CardEntry& e, SaveLock& lock, const QString& storedNumber,
                                        const QString& storedName)
{
    // Tested before the lock is taken, so a refusal here has nothing to release.
    if (!m_context.depts.contains(e.deptCode))
        return {false, CardMessage{u"此操作员没有访问此部门的权限！"_s, Icon::Warning, kModuleTitle, CardField::None}};
    if (!lock.take())
        return {false, CardMessage{saveFailedText(), Icon::Warning, kModuleTitle, CardField::None}};

    PersonSave s;
    s.add = m_mode == CardMode::Add;
    s.category = m_context.category;
    s.month = m_context.month;
    s.accYear = m_context.accYear;
    s.period = m_context.period;
    s.storedNumber = storedNumber;
    s.storedName = storedName;
    s.person = recordOf(e);
    // The record lacks the empty extras, so this list is what tells the store about every
    // additional field, including those without a text.
    for (const setup::ExtraField& f : m_fields)
        s.extraFields << f.number;
    s.depts = m_context.depts;
    const SaveOutcome outcome = m_store.save(s);
    // Released before the outcome is turned into a message, so the lock is not held while the
    // operator reads it.
    lock.release();

    // Several outcomes repeat questions of check(). That ran without the lock, so another
    // workstation may have written in between.
    switch (outcome.kind) {
    case SaveOutcome::Kind::Saved:
        return {true, std::nullopt};
    case SaveOutcome::Kind::Duplicate:
        return {false, cardError(u"  人员编号不允许重复    "_s, CardField::Number)};
    case SaveOutcome::Kind::AccountShared:
        return {false, cardError(s.add ? u"  同一银行账号不允许相同    "_s : u"    同一银行账号不允许相同    "_s,
                                 CardField::Account)};
    case SaveOutcome::Kind::OutsideRights:
        return {false, CardMessage{u"此操作员没有访问此部门的权限！"_s, Icon::Warning, kModuleTitle, CardField::None}};
    case SaveOutcome::Kind::NameTaken:
        return {false, cardError(u"  系统不允许人员编号，人员姓名同时重复    "_s, CardField::Name)};
    case SaveOutcome::Kind::MonthClosed:
        return {false,
                CardMessage{shell::monthAlreadyClosedText(), Icon::Information, kModuleTitle, CardField::None}};
    case SaveOutcome::Kind::Deleted:
        return {false, CardMessage{deletedText(), Icon::Information, kModuleTitle, CardField::None}};
    // Leaves the switch for the general message at the end, which is built from the store's
    // failure.
    case SaveOutcome::Kind::Failed:
        break;
    }
    return {false, CardMessage{shell::failureText(lcPersonnel(), outcome.failure, u"person save"_s,
                                                  saveFailedText() + u'\n'),
                               Icon::Warning, kModuleTitle, CardField::None}};
}

PersonCard::BankChoice PersonCard::chooseBank(const QString& bankName, const QString& account)
{
    BankChoice c;
    // The defaults stand for no bank: field disabled, no account, limit 0.
    if (bankName.isEmpty())
        return c;
    c.enabled = true;
    c.account = account;
    if (const std::optional<setup::Bank> b = bank(bankName)) {
        c.maxLength = b->length;
        if (text::ansiLen(account) > b->length) {
            c.cut = true;
            c.account = text::ansiLeft(account, b->length);
        }
    }
    c.account = carryFresh(bankName) ? QString() : carriedAccount(bankName);
    return c;
}

bool PersonCard::carryFresh(const QString& bankName) const
{
    // value() returns a default Carry for an unknown name, so such a bank reads as fresh and
    // nothing is inserted.
    return m_carry.value(bankName).fresh;
}

QString PersonCard::carriedAccount(const QString& bankName)
{
    // With a carry length of 4, a kept "622200123" yields "6222". The length is asked from the
    // store on each call.
    return m_carry.value(bankName).account.left(carryLength(bankName));
}

void PersonCard::keepCarry(const QString& bankName, const QString& account)
{
    // contains() comes before operator[], which would otherwise insert an unknown bank. Once an
    // account is kept, later ones are ignored until open() resets the list.
    if (bankName.isEmpty() || !m_carry.contains(bankName) || !m_carry[bankName].fresh)
        return;
    m_carry[bankName] = Carry{account, false};
}

// Adding a person never asks the database here. In edit mode a failed lookup is answered as
// "used", which gives the same refusal as a number really in use.
std::optional<CardMessage> PersonCard::untickTransferred(const QString& number)
{
    if (m_mode != CardMode::Edit)
        return std::nullopt;
    // When the lookup fails the tick stays: the number is not known to be free.
    const Result<bool> used = m_store.activeNumberInMonth(m_context.category, number.trimmed(), m_context.month);
    if (answerOr(used, true, lcPersonnel(), u"the number of a person transferred out"_s))
        return cardError(u"人员编号已使用，不允许重复 ！"_s, CardField::None);
    return std::nullopt;
}

std::optional<CardMessage> PersonCard::pageEditPerson(const QString& number)
{
    const Result<bool> found = m_store.activeNumber(m_context.category, number.trimmed());
    // Unlike in check(), a failed lookup is shown to the operator with its reason.
    if (!found.ok())
        return CardMessage{logged(lcPersonnel(), found.error(), u"the person's payroll rows"_s).text(), Icon::Critical,
                           kModuleTitle, CardField::None};
    if (!found.value())
        return CardMessage{u"没有人员不能进入数据档案。"_s, Icon::Critical, kModuleTitle, CardField::None};
    return std::nullopt;
}

// Goes by the lists passed in, not by the card's own context. An operator lacking both rights sees
// only the department message.
std::optional<CardMessage> PersonCard::pageEditRights(const shell::AuthList& depts, const shell::AuthList& items,
                                                      const QString& deptCode)
{
    if (depts.isNone() || !depts.contains(deptCode))
        return CardMessage{u"此操作员没有访问此部门的权限！"_s, Icon::Warning, kModuleTitle, CardField::None};
    if (items.isNone())
        return CardMessage{u"此操作员没有访问任何项目的权限！"_s, Icon::Warning, kModuleTitle, CardField::None};
    return std::nullopt;
}

} // namespace wj::personnel
