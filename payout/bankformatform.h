#pragma once

#include "payout/banklayout.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace wj::payout {

// One row of the format dialog's detail grid, as its cells hold it.
struct DetailRow
{
    QString name;
    QString type;    // "数字型" or "字符型"
    QString length;
    QString dot;
    QString content;
    QString table;   // hidden: cTable
    QString record;  // hidden: cRecord
    QString refType; // hidden: the chosen reference's type
    QString width;   // hidden: Cwidth
    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

// One row of the marker-line grid.
struct LineRow
{
    QString content;
    QString width;
    QString side = QStringLiteral("不补位"); // "不补位", "左补位", "右补位"
    QString fill = QStringLiteral("无补位符"); // "无补位符", "0", "空格"
    QString table;
    QString record;
    friend bool operator==(const LineRow&, const LineRow&) = default;
};

// A payroll item's length and decimals, by name (GetItemInfo).
struct ItemSize
{
    int length = 0;
    int decimals = 0;
};

// The rules of the format dialog that need no widgets: the default template,
// the grids' rows from and to the stored layout, the checks of a save.
namespace bankformat {

inline QString numeric() { return QStringLiteral("数字型"); }
inline QString character() { return QStringLiteral("字符型"); }

// The five rows of the default template; the date is the day it is shown.
QList<DetailRow> defaultTemplate(int psnLen, int accountLen, const ItemSize& netPay, const QDate& today);

QList<DetailRow> rowsOf(const QList<BankColumn>& columns);
QList<LineRow> rowsOf(const QList<MarkerItem>& items);
QList<BankColumn> columnsOf(const QList<DetailRow>& rows);
// locate: 1 first line, 2 last line, 0 none (no items).
QList<MarkerItem> itemsOf(const QList<LineRow>& rows, int locate);

// Step 2: every row has a name, a type, a length and a data source.
bool complete(const QList<DetailRow>& rows);
// The cell a row may not be left without: the last empty one of name, type, length
// and data source (grid columns 0, 1, 2, 4), or -1 when the row is complete.
int missingCell(const DetailRow& row);

// A length warning of step 3 on one row.
struct LengthWarning
{
    int row = 0;
    QString text;          // the warning's first line
    bool decimals = false; // the cursor goes to the decimals cell on Cancel
};
// Every warning of step 3, in grid order. itemSize answers an item by name.
QList<LengthWarning> lengthWarnings(const QList<DetailRow>& rows, int psnLen, int accountLen,
                                    const std::function<std::optional<ItemSize>(const QString&)>& itemSize);
inline QString warningText(const LengthWarning& w)
{
    return w.text + QStringLiteral("\n强制设置，格式化后数据可能错误 ！");
}

// The rules of a completed cell edit. ask puts a Yes/No question and answers Yes;
// message is what to show (empty for nothing), with the row as it becomes.
struct CellEdit
{
    QString message;
    bool keepCursor = false; // the cursor stays in the edited cell
};
using Ask = std::function<bool(const QString&)>;
// "数据类型" changed from oldType to row.type.
void typeEdited(DetailRow& row, const QString& oldType, const Ask& ask);
CellEdit lengthEdited(DetailRow& row);
CellEdit decimalsEdited(DetailRow& row);
// A line item's text typed over a reference.
void lineTextEdited(LineRow& row, const Ask& ask);
// "补位方向" chosen; the message is only shown, it changes nothing.
CellEdit lineSideEdited(LineRow& row);

// Step 5: the first line item whose blanks are not "空格[1]" to "空格[9]", or -1.
int badBlankItem(const QList<LineRow>& rows);

} // namespace bankformat
} // namespace wj::payout
