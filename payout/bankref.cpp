/*
 * Builds the entries of the two content pickers and turns a chosen entry into the texts for its
 * row. Fixed entries carry item id 0 and are told apart by caption, payroll items by their id. The
 * lists and the picks share the caption texts, so a caption changed in a list must be changed in
 * the matching pick as well.
 */
#include "payout/bankref.h"

#include "platform/db/identifiers.h"

#include <algorithm>

namespace wj::payout::bankref {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kNetPay = 3;
constexpr int kLastFixedItem = 6;

QList<RefEntry> itemEntries(const QHash<int, BankItem>& items, const shell::AuthList& visible, bool numbersOnly)
{
    QList<BankItem> listed;
    for (const BankItem& i : items) {
        // Visibility is checked here, so an item the operator may not see never becomes an entry.
        if (i.id <= kLastFixedItem || i.deduction || !visible.contains(i.id) || (numbersOnly && !i.number))
            continue;
        listed.append(i);
    }
    // A QHash has no fixed order, so the list is sorted. Equal order numbers fall back to the id,
    // which keeps the picker the same on each opening.
    std::sort(listed.begin(), listed.end(), [](const BankItem& a, const BankItem& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    QList<RefEntry> out;
    for (const BankItem& i : listed)
        out.append({i.name, i.id});
    return out;
}

QList<RefEntry> fixed(std::initializer_list<QString> captions)
{
    QList<RefEntry> out;
    for (const QString& c : captions)
        out.append({c, 0});
    return out;
}

} // namespace

QList<RefEntry> detailEntries(const QHash<int, BankItem>& items, const shell::AuthList& visible)
{
    return fixed({u"人员编号"_s, u"人员姓名"_s, u"账号"_s, u"实发合计"_s, u"序号"_s, u"身份证号"_s}) +
           itemEntries(items, visible, false);
}

QList<RefEntry> lineEntries(const QHash<int, BankItem>& items, const shell::AuthList& visible)
{
    return fixed({u"空格"_s, u"逗号"_s, u"竖线"_s, u"合计人数"_s, u"实发合计"_s}) + itemEntries(items, visible, true);
}

std::optional<DetailPick> detailPick(const RefEntry& entry, const DetailContext& context)
{
    const QString psn = u"WA_psn"_s;
    const QString data = u"WA_WjData"_s;
    const QString text = bankformat::character();
    const QString& c = entry.caption;
    // Captions are compared only for fixed entries; a payroll item that happens to be called 账号
    // still goes by its id.
    if (entry.itemId == 0) {
        if (c == u"人员编号"_s)
            return DetailPick{c, text, QString::number(context.psnLen), {}, psn, u"cPsn_Num"_s};
        if (c == u"人员姓名"_s)
            return DetailPick{c, text, u"16"_s, {}, psn, u"cPsn_Name"_s};
        if (c == u"账号"_s)
            return DetailPick{c, text, QString::number(context.accountLen), {}, psn, u"cAccount"_s};
        if (c == u"序号"_s)
            return DetailPick{c, text, u"5"_s, {}, {}, {}};
        if (c == u"身份证号"_s) {
            // Without a field number there is no column to name, so the caller gets nothing to
            // write.
            if (context.idCardField <= 0)
                return std::nullopt;
            return DetailPick{c, text, u"18"_s, {}, psn, db::ident::extraFieldColumn(context.idCardField)};
        }
    }
    // The fixed entry 实发合计 has no branch above and arrives here with id 0, which becomes item 3.
    const int id = entry.itemId == 0 ? kNetPay : entry.itemId;
    // An id missing from the items yields a default item, so length and decimals become 0.
    const BankItem item = context.items.value(id);
    // Item 3 counts as numeric even when the category's items don't hold it.
    const bool number = id == kNetPay || item.number;
    return DetailPick{c,
                      number ? bankformat::numeric() : text,
                      QString::number(item.length),
                      QString::number(item.decimals),
                      data,
                      db::ident::itemColumn(id)};
}

LinePick linePick(const RefEntry& entry)
{
    const QString& c = entry.caption;
    if (entry.itemId != 0)
        return {c, u"WA_WjData"_s, db::ident::itemColumn(entry.itemId)};
    // The content written differs from the caption here, unlike in the other entries.
    if (c == u"空格"_s)
        return {u"空格[1]"_s, {}, {}};
    if (c == u"合计人数"_s)
        return {c, u"WA_psn"_s, u"cPsn_Num"_s};
    if (c == u"实发合计"_s)
        return {c, u"WA_WjData"_s, db::ident::itemColumn(kNetPay)};
    // The comma and the bar have no table or record, as they stand for themselves.
    return {c, {}, {}};
}

} // namespace wj::payout::bankref
