#pragma once

#include "platform/core/result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// The suite's print settings of one print-table number (printex, system 'WA').
struct PrintexRow
{
    int ititleres = 0;
    QString crespathhead;
    QString crespathtail;
    QString cpapertype;
    QVariant iselfdefwidth;
    QVariant iselfdefheight;
    QString borientation;
    QVariant ileftmargin;
    QVariant irightmargin;
    QVariant iTopmargin;
    QVariant iBottommargin;

    // borientation is "1" or "-1" (or "true") for landscape.
    bool landscape() const;
};

// Margins as printex keeps them, left, top, right, bottom.
struct Margins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Margins&) const = default;
};

// The values of one header row, in the order of the columns of table print.
struct PrintHeaderRow
{
    QString dep, psn, dw, m, p_n, p_date, sdate, str1, str2, str3, str4, strtop;
};

// SQL of the print service and the margins: printex in the account database, the
// header rows in the run's temporary database, and the payroll item lookup of exports.
// A failure answers the driver's text.
class PrintStore
{
public:
    // temp may be the account database itself when a run has no temporary one.
    PrintStore(db::SuiteDatabase& account, db::SuiteDatabase& temp) : m_account(account), m_temp(temp) {}

    // Nothing when the number has no row.
    Result<std::optional<PrintexRow>> readPrintex(int tableNum);
    // The paper code and the own size (Null unless the paper is 256).
    Status savePaper(int tableNum, const QString& paperType, const QVariant& width, const QVariant& height);
    Status saveOrientation(int tableNum, const QString& orientation);
    // Inserts the row with the seed values when the number has none.
    Status saveMargins(int tableNum, const Margins& margins);
    // Adds the seed row (ititleres 2, paper "9", orientation "0", margins Null) for each
    // number from 1 to 40 that lacks one.
    static Status seedPrintex(db::SuiteDatabase& account);

    // Replaces the rows of table print by this one, or adds it when append is true.
    Status writeHeaderRow(const PrintHeaderRow& row, bool append);
    // The rows of table print, oldest first (for tests and the control's templates).
    static QList<PrintHeaderRow> readHeaderRows(db::SuiteDatabase& temp);

    // Whether a header names a number item of the account's item list (letter case ignored).
    bool isNumericItem(const QString& header);

private:
    db::SuiteDatabase& m_account;
    db::SuiteDatabase& m_temp;
};

} // namespace wj::shell
