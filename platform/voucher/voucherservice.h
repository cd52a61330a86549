#pragma once

#include "platform/core/pagedrows.h"
#include "platform/core/result.h"
#include "platform/money/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::voucher {

// One voucher of a make or a view: what its head and its 合计 line show.
struct VoucherHead
{
    QString link;     // coutno_id: the voucher's lines, staged or saved
    QString business; // coutsign: the business type it came from
    QString category; // coutaccset
    int period = 0;
    QString sign;
    std::optional<int> number; // once saved
    QDate date;
    int lines = 0;
    money::Decimal debit;
    money::Decimal credit;
    bool foreign = false; // its lines carry a rate and foreign amounts
    bool saved = false;
};

// One entry line as the voucher shows it.
struct VoucherLine
{
    int inid = 0;
    QString digest;
    QString code;
    QString codeName;
    QString department;
    QString departmentName;
    // Whether the subject is accounted by department (Code.bDept); a line of
    // one that is not shows no department, whatever the line carries.
    bool byDepartment = false;
    QString person;
    std::optional<money::Decimal> debit;
    std::optional<money::Decimal> credit;
    std::optional<money::Decimal> foreignAmount;
    std::optional<double> rate;
};

struct VoucherSign
{
    QString sign;
    QString name;
};

// The suite's voucher component as the payroll uses it, without its window.
//
// Make: the staged lines of a system become one voucher per coutno_id, in the
// order of the link ids (as numbers) and each by inid. Saving one is a single
// transaction: the next number of its period and sign (one above the highest,
// voided vouchers included), its entries in GL_accvouch from the staged lines,
// the lines marked saved (iFlag 1), then the caller's handler; a clash on the
// voucher number with another run's save is tried again. Amounts and subjects
// stay as staged: only the digest and the sign can change.
//
// View: one saved voucher, read-only.
//
// Lines are read a page at a time; nothing here shows a window or a message.
class VoucherService
{
public:
    enum class Mode
    {
        Make,
        View
    };
    enum class Saved
    {
        Done,
        Unbalanced,   // "借贷不平衡，不能保存！"
        AlreadySaved,
        Refused,      // the caller's handler said no: its text under its title
        Failed,       // "凭证保存失败：" + the reason
    };
    struct SaveOutcome
    {
        Saved result = Saved::Failed;
        int number = 0;
        Error error;
        // What the operator is told when it was not saved; empty when it was.
        QString message() const;
        // The title of a refusal; empty for the dialog's own.
        QString title;
    };
    // Runs inside the save's transaction, on the service's connection; a
    // failure rolls the whole save back.
    using SaveHandler = std::function<Status(const QString& link)>;

    static const QStringList& failpoints();
    static QString noRightMessage() { return QStringLiteral("您没有执行此项功能的权限！"); }

    explicit VoucherService(db::SuiteDatabase& db);

    // The staged vouchers of the system, in the order the dialog shows them:
    // what a caller reads once to check them and then hands to openMake.
    static Result<QList<VoucherHead>> stagedVouchers(db::SuiteDatabase& db, const QString& system);

    // The staged lines of the system, one voucher per link id.
    Status openMake(const QString& system, SaveHandler onSave = {});
    // The same over vouchers read by stagedVouchers since the staging last changed.
    Status openMake(const QString& system, QList<VoucherHead> staged, SaveHandler onSave = {});
    // The saved voucher of the system with that period, business type and
    // link id. mayView: the operator holds the right "WA04021"; without it the
    // view is refused (ErrorKind::Refused, noRightMessage()).
    Status openView(bool mayView, const QString& system, int period, const QString& business, const QString& link);

    Mode mode() const { return m_mode; }
    db::SuiteDatabase& database() { return m_db; }
    int count() const { return int(m_heads.size()); }
    int current() const { return m_current; }
    bool setCurrent(int index);
    bool next() { return setCurrent(m_current + 1); }
    bool previous() { return setCurrent(m_current - 1); }
    const VoucherHead& head(int index) const { return m_heads[index]; }
    QStringList links() const;

    // The voucher's lines, read a page at a time when first shown.
    const PagedRows<VoucherLine>& lines(int index);

    // The signs of dsign in their order.
    Result<QList<VoucherSign>> signs();

    // Before a voucher is saved: its sign, and the digest of one of its lines.
    Status setSign(int index, const QString& sign);
    Status setDigest(int index, int inid, const QString& digest);

    SaveOutcome save(int index);
    // For a save handler that refuses the save by a rule of its caller: what
    // it returns, so that the save rolls back and is told as text under title
    // (Saved::Refused) instead of as a failure.
    Error refuse(const QString& text, const QString& title);

private:
    Status saveOnce(int index, const QDate& billDate, int& number);

    db::SuiteDatabase& m_db;
    Mode m_mode = Mode::Make;
    QString m_system;
    QString m_table;
    SaveHandler m_onSave;
    QList<VoucherHead> m_heads;
    QList<std::optional<PagedRows<VoucherLine>>> m_lines;
    int m_current = -1;
    std::optional<SaveOutcome> m_refusal;
};

// "2024-3-15": the business date as voucher making stages it (numbers
// without leading zeros); an invalid date for any other text.
QDate parseBillDate(const QString& text);

} // namespace wj::voucher
