#pragma once

#include "items/historyconnection.h"
#include "payroll/datafilter.h"

#include <QString>

#include <functional>

namespace wj::shell {
struct Grade;
struct LoginContext;
}

namespace wj::payroll {

class ChangeWindowData;

// Data replace (frmDataReplace_c without the window): one item set to an
// expression's value for every row of the month meeting the conditions. The
// first row is evaluated before the question, so that it comes only for an
// expression the item can take; after it the rows are selected and evaluated
// again inside the write, once the month's marks are held, and every row is
// evaluated before any is written: a save made elsewhere meanwhile is what the
// expression reads, and a stop writes nothing.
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

    // The targets the dialog offers: the visible items but the six fixed ones.
    QStringList targets() const;
    static QString confirmQuestion();

private:
    db::SuiteDatabase& m_db;
    const shell::Grade& m_grade;
    const shell::LoginContext& m_login;
    const ChangeWindowData& m_data;
    items::HistoryOpener m_openHistory;
};

} // namespace wj::payroll
