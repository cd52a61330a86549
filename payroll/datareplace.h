#pragma once

#include "items/historyconnection.h"
#include "payroll/calcstore.h"
#include "payroll/datafilter.h"

#include <QString>

#include <functional>
#include <optional>

namespace wj::shell {
struct Grade;
struct LoginContext;
}

namespace wj::payroll {

class ChangeWindowData;

// Data replace (frmDataReplace_c without the window): one item set to an
// expression's value for every row of the month meeting the conditions. The
// first row is evaluated before the question, so that it comes only for an
// expression the item can take; after it the rows are selected and computed
// again inside the write, once the month's marks are held: a save made
// elsewhere meanwhile is what the expression reads, and a stop writes nothing.
//
// The rows are computed as a set, as the calculation computes the month: the
// selected rows' operands read in one statement (their rows held until the
// write commits), every row computed by the formula evaluator, the figures
// written back in one statement. So each backend stores what 计算 stores.
class DataReplace
{
public:
    struct Request
    {
        QString target;      // the item's name
        QString expression;  // e.g. 基本工资*0.25
        QList<FilterRow> conditions;
        bool wizardLocked = false; // the expression came from the function wizard
    };
    struct Outcome
    {
        int SelState = 0;    // 0 unchanged, 1 replaced, 2 nothing to replace, 3 stopped on a width error
        int iReplCount = 0;
        QString message;     // what to show, empty for nothing
        bool errorIcon = true;
        bool hide = false;   // the dialog hides (its work is over)
    };

    DataReplace(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login,
                const ChangeWindowData& data);

    // confirm: the question before writing, true on Yes.
    Outcome replace(const Request& request, const std::function<bool(const QString&)>& confirm);

    // Where an LSSJ call reads the other account year: opened at the first
    // row that needs it and released when the replace ends. Unset: LSSJ cannot
    // be computed and the expression is refused.
    void setHistory(items::HistoryOpener open) { m_openHistory = std::move(open); }
    // 0 to 100 while a replace in a month of more than kProgressRows rows
    // runs: 0 as soon as the question is answered, then as it writes, with the
    // month held. Called between statements only, never while a read is open
    // on the connection.
    void setProgress(std::function<void(int)> progress) { m_progress = std::move(progress); }
    static constexpr qsizetype kProgressRows = 1000;

    // How a value of the expression goes into the target item, for every row
    // and either way of computing: a number rounded once, half away from zero,
    // from its exact value to the item's decimals, refused when it is no number
    // or the rounded value reaches the item's width; a text cut to the item's
    // length in bytes, a number in it given two decimals unless it is a whole
    // number above 0.
    struct Stored
    {
        CalcCell cell;
        std::optional<Outcome> refusal;
    };
    static Stored stored(const ChangeItem& target, const QVariant& value);

    // The targets the dialog offers: the visible items but the six fixed ones.
    QStringList targets() const;
    static QString confirmQuestion();

private:
    void progress(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }

    db::SuiteDatabase& m_db;
    const shell::Grade& m_grade;
    const shell::LoginContext& m_login;
    const ChangeWindowData& m_data;
    items::HistoryOpener m_openHistory;
    std::function<void(int)> m_progress;
};

} // namespace wj::payroll
