#pragma once

#include "payout/bankformatform.h"
#include "payout/bankstore.h"
#include "shell/authlist.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace wj::payout {

// An entry of a content picker: a fixed entry (itemId 0) or a payroll item.
struct RefEntry
{
    QString caption;
    int itemId = 0;
    friend bool operator==(const RefEntry&, const RefEntry&) = default;
};

// What a detail-column entry writes into its row.
struct DetailPick
{
    QString content;
    QString type;               // "数字型" or "字符型", also the hidden type
    QString length;
    std::optional<QString> dot; // left alone when empty
    QString table;
    QString record;
    friend bool operator==(const DetailPick&, const DetailPick&) = default;
};

// What a marker-line entry writes into its row.
struct LinePick
{
    QString content;
    QString table;
    QString record;
    friend bool operator==(const LinePick&, const LinePick&) = default;
};

// The content pickers' rules without widgets. Items are listed in item order
// without the fixed items 1 to 6 and without those the operator may not see.
namespace bankref {

struct DetailContext
{
    QHash<int, BankItem> items; // the category's items by id
    int psnLen = 0;             // gGrade.iPsn_len
    int accountLen = 0;         // iNum_len of the bank in the combo
    int idCardField = 0;        // the ID-card additional field, 0 for none
};

// The detail picker: six fixed entries, then the items that are no deductions.
QList<RefEntry> detailEntries(const QHash<int, BankItem>& items, const shell::AuthList& visible);
// The line picker: five fixed entries, then the number items that are no deductions.
QList<RefEntry> lineEntries(const QHash<int, BankItem>& items, const shell::AuthList& visible);

// Empty for the ID-card entry when no additional field holds the ID card.
std::optional<DetailPick> detailPick(const RefEntry& entry, const DetailContext& context);
LinePick linePick(const RefEntry& entry);

inline QString idCardMissing() { return QStringLiteral("系统尚未设置身份证号附加信息！"); }
inline QString convertQuestion() { return QStringLiteral("  数据类型不符转换吗 ？   "); }

} // namespace bankref
} // namespace wj::payout
