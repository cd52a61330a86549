#pragma once

#include "closing/categorysummarystore.h"
#include "closing/closingprompts.h"

#include <QStringList>

namespace wj::db {
class SuiteDatabase;
class Transaction;
}
namespace wj::shell {
class ModuleRegistries;
class WindowRegistry;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::closing {

// The failpoints of the category summary, in the order a run passes them.
const QStringList& summaryFailpoints();

// What the summary asks and tells. Its questions are OK/Cancel under the
// dialog's caption; a conflict carries the help page its Help button opens.
class SummaryPrompts
{
public:
    virtual ~SummaryPrompts() = default;
    // True on OK.
    virtual bool confirm(const QString& text, const QString& title) = 0;
    virtual void tell(const Message& message) = 0;
    // A conflict: error icon, the Help button default, opening helpContext.
    virtual void conflict(const Message& message, int helpContext) = 0;
    // The busy indicator while '998' is rebuilt.
    virtual void busy(bool /*on*/) {}
};

// The category summary (frmHZwj): the month's rows of the ticked categories
// added up per person into the summary category '998', whose tax is then
// withheld on the combined pay. The checks and questions come first (each
// category's month vouched for by the month's gate); then one transaction
// asks the gate again and stores the ticks and '998''s formulas and rebuilds '998': its
// account row, departments, items, persons and the month's payroll rows, the
// overflow check, and its default settings. An overflow or a failure rolls
// all of it back, so the previous '998', its formulas and the ticks stay.
class CategorySummary
{
public:
    // registries: the category seeders that write '998''s default rows.
    // hooks: where the allocation answers MonthHasVouchers; without it (or
    // its answer) WA_WjFT is read here.
    CategorySummary(db::SuiteDatabase& db, const shell::Session& session, const shell::RunState& state,
                    const shell::ModuleRegistries& registries, const shell::WindowRegistry* hooks = nullptr);

    // "工资类别汇总-(工资类别：" + the open-category record's name + ")".
    QString caption() const;
    // List1: '001' to '997', ticked from bHZGrade.
    Result<QList<SummaryCategory>> categories() const;

    enum class Outcome
    {
        Summed,   // committed; the dialog unloads
        Stopped,  // refused, cancelled or nothing to do: nothing written, the dialog stays
        Overflow, // rolled back and told; the dialog unloads
        Failed,   // rolled back and told; the dialog stays
    };
    // Command1: the ticked categories (numbers) through the checks, the
    // questions and the rebuild of '998', each message told through prompts.
    Outcome confirm(const QStringList& ticked, SummaryPrompts& prompts);

    static QString summaryCategory() { return CategorySummaryStore::summaryCategory(); }
    static constexpr int helpContext = 36110000;

private:
    struct Plan
    {
        SummarySelection selection;
        SummaryAccount account;
        QList<SummaryItem> items;
        QList<std::pair<QString, bool>> ticks; // the changed ones
        bool rebuildFormulas = false;
    };
    bool hasVouchers(int month) const;
    Outcome stopWith(SummaryPrompts& prompts, const Message& message) const;
    Outcome failed(SummaryPrompts& prompts, const Error& error, const QString& doing) const;
    // DoGradeSum with the ticks and formulas before it; an overflow message
    // when the sums do not fit, the gate's refusal (nothing written) when a
    // month summed is not vouched for. store: the one the checks read with.
    Status build(CategorySummaryStore& store, const Plan& plan, std::optional<Message>* overflow,
                 std::optional<Message>* stopped);
    // The month's gate on each category summed, named: the first refusal;
    // inside summing, the booking form, which holds the months until it ends.
    Result<std::optional<Message>> unvouched(const SummarySelection& selection,
                                             db::Transaction* summing = nullptr) const;

    db::SuiteDatabase& m_db;
    const shell::Session& m_session;
    const shell::RunState& m_state;
    const shell::ModuleRegistries& m_registries;
    const shell::WindowRegistry* m_hooks;
};

} // namespace wj::closing
