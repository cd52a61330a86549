#pragma once

#include "personnel/personrecord.h"
#include "personnel/personstore.h"
#include "setup/bankstore.h"
#include "setup/extrafieldstore.h"
#include "setup/personcategorystore.h"
#include "shell/authlist.h"
#include "shell/notifier.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace wj::portal {
class PortalLogin;
}

namespace wj::shell {
struct Grade;
struct LoginContext;
}

namespace wj::personnel {

// The portal's named lock around a person's save ("SYSLOCK11"), which the page
// edit of the payroll data takes too.
class SaveLock
{
public:
    virtual ~SaveLock() = default;
    virtual bool take() = 0;
    virtual void release() = 0;
};

// The lock through the portal's login object (Task with mode -1 and 0).
class PortalSaveLock final : public SaveLock
{
public:
    explicit PortalSaveLock(portal::PortalLogin& login)
        : m_login(login)
    {}
    bool take() override;
    void release() override;

private:
    portal::PortalLogin& m_login;
};

// What the card knows of the run.
struct CardContext
{
    QString category;
    int month = 0;   // giMonth
    int accYear = 0; // giAccYear
    int period = 0;  // giPeriod
    QDate bizDate;
    int psnLen = 0; // gGrade.iPsn_len
    // The operator's departments in the category.
    shell::AuthList depts = shell::AuthList::all();

    // The run's open category and business date; every department.
    static CardContext of(const shell::LoginContext& login, const shell::Grade& grade);
};

enum class CardMode
{
    Add,
    Edit
};

// The field a message sends the focus to.
enum class CardField
{
    None,
    Number,
    Name,
    Department,
    Grade,
    Account,
    InDate,
    OutDate,
};

// A message of the card: text, icon, title and the field to focus.
struct CardMessage
{
    QString text;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Critical;
    QString title;
    CardField field = CardField::None;
};

// The card's entries as the operator left them.
struct CardEntry
{
    QString number;
    QString name;
    QString deptCode; // empty: the department list shows nothing
    int gradeId = 0;
    QString inDate;
    QString outDate;
    QString memo;
    bool stopped = false;
    bool taxed = true;
    bool chinese = true;
    bool transferred = false;
    QString bankName; // empty: no bank
    QString account;
    QHash<int, QString> extras; // additional field number → text
};

// The person card without its window: its lists, the checks of 确认, the save and
// the field rules that ask the database.
class PersonCard
{
public:
    PersonCard(PersonStore& store, CardContext context, CardMode mode);

    // Reads the departments (RS_Dept), person categories, banks and additional
    // fields; the database's reason when one cannot be read.
    Status open();

    const CardContext& context() const { return m_context; }
    CardMode mode() const { return m_mode; }
    const QList<Department>& departments() const { return m_depts; }
    const QList<setup::PersonCategory>& grades() const { return m_grades; }
    // The banks the card offers: every bank but "无银行".
    const QList<setup::Bank>& banks() const { return m_banks; }
    const QList<setup::ExtraField>& fields() const { return m_fields; }
    std::optional<setup::Bank> bank(const QString& name) const;
    // The carry length of a bank (GetBankDispLen).
    int carryLength(const QString& bankName);

    // 确认's checks 1 to 8 in order: the first failure, or nothing when all pass. A
    // failed lookup of the number gives a message with an empty text: 确认 ends silently.
    // storedName: in edit mode the name the person is stored under.
    std::optional<CardMessage> check(const CardEntry& entry, const QString& storedName = {});

    // Updatapsnmsg's writing part: the department right, the lock, one transaction,
    // the lock released on every path. The message to show, or nothing when saved.
    struct SaveResult
    {
        bool saved = false;
        std::optional<CardMessage> message;
    };
    SaveResult save(const CardEntry& entry, SaveLock& lock, const QString& storedNumber = {},
                    const QString& storedName = {});

    // The record the save writes for the entries.
    PersonRecord recordOf(const CardEntry& entry) const;
    // The list line the list shows at once for a new person.
    PersonRow rowOf(const CardEntry& entry) const;

    // The bank choice: what the account becomes, its byte limit, and whether the
    // account was too long for the bank ("账号过长，系统将自动截取！").
    struct BankChoice
    {
        QString account;
        int maxLength = 0; // bytes; 0 without a bank
        bool enabled = false;
        bool cut = false;
    };
    BankChoice chooseBank(const QString& bankName, const QString& account);

    // The bank carry list: fresh for every bank at each opening of the card.
    bool carryFresh(const QString& bankName) const;
    // The first carry-length characters of the bank's carried account.
    QString carriedAccount(const QString& bankName);
    // Step 14: the first save with a bank keeps that bank's account.
    void keepCarry(const QString& bankName, const QString& account);

    // Un-ticking 调出 of a person transferred out: refused when the number is in use by
    // a person of the month who is not transferred out.
    std::optional<CardMessage> untickTransferred(const QString& number);

    // 数据档案's first check: a payroll row with this number, not transferred out.
    std::optional<CardMessage> pageEditPerson(const QString& number);
    // Its rights checks, in order, over the department and item lists.
    static std::optional<CardMessage> pageEditRights(const shell::AuthList& depts, const shell::AuthList& items,
                                                     const QString& deptCode);

    // Messages of the card.
    static QString saveFailedText();
    // A person deleted elsewhere since the card showed him.
    static QString deletedText();

private:
    static CardMessage cardError(const QString& text, CardField field);
    bool validDate(const QString& text, QDate* date) const;

    PersonStore& m_store;
    CardContext m_context;
    CardMode m_mode;
    QList<Department> m_depts;
    QList<setup::PersonCategory> m_grades;
    QList<setup::Bank> m_banks;
    QList<setup::ExtraField> m_fields;
    struct Carry
    {
        QString account;
        bool fresh = true;
    };
    QHash<QString, Carry> m_carry;
};

} // namespace wj::personnel
