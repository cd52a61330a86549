#pragma once

#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "payroll/monthgate.h"
#include "platform/core/result.h"
#include "shell/grade.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace wj::allocation {

// A voucher of the month that 制单 would no longer make as it stands: what it
// would write now differs in these departments.
struct ChangedBooking
{
    // What moved since the voucher was made: the month's figures, or the
    // type's composition over the voucher's departments.
    enum class What
    {
        Figures,
        Composition,
    };
    BookedLink made;
    QString typeName;
    QSet<QString> departments;
    // The voucher's rows, every department's.
    QList<VoucherRow> rows;
    What what = What::Figures;
};

// Whether what the month's vouchers booked is still the month: a voucher is
// made of the month's figures through its type's composition, and is judged
// on both the same way whether anything else moved or not.
//
// The composition first: one that changed over the voucher's departments
// since 制单 always refuses it, whatever the figures. The voucher books what
// the type said then; whether the change corrects the month (the voucher must
// be made again) or is meant for the months after (made after the month-end)
// only the accountant knows, and a month closed on a voucher its type no
// longer gives could not be booked again. The old composition is not kept, so
// no figure could be judged without it either.
//
// Then the figures: each live voucher made at another generation of the month
// than the one given is made again in memory, as it was made (its type, style,
// item detail and ratio, over its own departments, whatever the operator may
// see), and compared row by row with what it booked. A voucher made at the
// generation given is the month as it stands, and is not read again. A
// voucher made before its composition was kept is judged on its figures alone.
class BookedAllocation
{
public:
    // context: the category and the year of the rows; its rights are not used.
    BookedAllocation(AllocationStore& store, RunContext context);

    // The vouchers of the accrual month (of one type when given) that no
    // longer match it; now: the month's generation the caller read the month at.
    Result<QList<ChangedBooking>> changed(int month, std::optional<int> typeId, const payroll::MonthStamp& now);

    // The rows of the grid in a changed voucher's departments marked changed,
    // each amount beside the one booked where the grid shows the voucher's
    // rows as they were made (no finer than they were written).
    static void markChanged(AllocationGrid& grid, const QList<ChangedBooking>& changed);

    // The refusal of a month (or of 制单 of the type) whose voucher must be made
    // again, naming what changed; category named in front where several are
    // involved.
    static QString refusalText(const ChangedBooking& changed, const QString& category = {});

    // For the month-end and the year-end: the refusal (ErrorKind::Refused, the
    // category named in front when named) while a voucher of the month no
    // longer matches its figures as they stand at now (inside the transaction
    // that closes it, the generation vouched for); ok when every voucher
    // does, or there is none. The category's currency and the local one as
    // the tables hold them.
    static Status closable(db::SuiteDatabase& db, const shell::MonthScope& month, const payroll::MonthStamp& now,
                           bool named = false);

private:
    AllocationStore& m_store;
    RunContext m_context;
};

// Lets the month's closers, which cannot reach the allocation, ask closable()
// through the month's gate.
void registerBookedCheck();

} // namespace wj::allocation
