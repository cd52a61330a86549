#pragma once

#include "platform/money/currency.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace wj::payout {

// One detail column of a bank's layout (a WA_Bank_Set row).
struct BankColumn
{
    QString name;          // cName
    int type = 1;          // iType: 0 numeric, 1 character
    int length = 1;        // iLength
    int dot = 0;           // iDot
    QString content;       // cContent
    bool single = true;    // bSingle: a constant, no table
    QString table;         // cTable
    QString record;        // cRecord
    std::optional<int> width; // Cwidth, empty for the default

    bool numeric() const { return type == 0; }
    bool hasTable() const { return !table.isEmpty(); }
    // The person-name column: a table and the content "人员姓名".
    bool isNameColumn() const { return hasTable() && content == QStringLiteral("人员姓名"); }
    bool isAccountColumn() const { return record.compare(QStringLiteral("cAccount"), Qt::CaseInsensitive) == 0; }
    friend bool operator==(const BankColumn&, const BankColumn&) = default;
};

// One item of a bank's marker line (a WA_BankTop row).
struct MarkerItem
{
    int locate = 0;        // iLocate: 1 first line, 2 last line
    bool sum = false;      // bSum
    QString content;       // cContent
    QString table;         // cTable
    QString record;        // cRecord
    std::optional<int> width; // iWS
    int side = 0;          // bcBWF: 0 none, 1 in front, 2 after
    std::optional<int> fillChar; // cBWF: 0 the digit zero, otherwise a blank; empty for none
    friend bool operator==(const MarkerItem&, const MarkerItem&) = default;
};

// The file method of a bank (its WA_BankPar row).
struct BankMethod
{
    enum FileType { Txt = 1, Dat = 2, Dbf = 3 };
    int fileType = Txt;    // iFileType
    bool dot = true;       // bDot: the decimal point is written
    bool grouping = false; // bFGQW: thousands separators
    bool textFill = false; // bcBWF
    int textFillCode = 0;  // icBWF: 1 a blank, otherwise "0"
    bool numberFill = false; // biBWF
    int numberFillCode = 0;  // iiBWF: 1 a blank, otherwise "0"
    bool separator = false;  // bFGF
    int separatorCode = 0;   // iFGF: 1 ",", 3 blank + Tab, otherwise "|"
    bool quote = false;      // bKF
    int quoteCode = 0;       // iKF
    friend bool operator==(const BankMethod&, const BankMethod&) = default;
};

// The category's WA_Bank row of a bank.
struct BankRow
{
    int id = 0;
    QString name;
    bool inUse = false;
    int iBw = 0;           // 1 fills an account after it, otherwise in front
    QString filePath;      // cBankFilePath, empty when Null
    QString fileName;      // cBankFileName, empty when Null
};

// The layout in use of a category: its bank, detail columns, marker line and method.
struct BankLayout
{
    BankRow bank;
    QString bankName;      // WA_BankName.cBank_Name
    QList<BankColumn> columns;
    QList<MarkerItem> marker;
    std::optional<BankMethod> method;
};

// A cell's value before formatting.
struct RawCell
{
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    QString text;
    money::Currency number;

    static RawCell empty() { return {}; }
    static RawCell ofText(const QString& t) { return t.isEmpty() ? RawCell{} : RawCell{Kind::Text, t, {}}; }
    static RawCell ofNumber(money::Currency n) { return {Kind::Number, {}, n}; }
    bool isEmpty() const { return kind == Kind::Empty; }
};

} // namespace wj::payout
