/*
 * Turns the stored declaration options into checked values. The field list is the fixed entries
 * followed by what two store queries add, and an amount setting is accepted only when its text
 * matches the key of a summed entry in that list. read() works through months, threshold and
 * amounts in that order and stops at the first failure, so a caller gets either complete settings
 * or one refusal.
 */
#include "tax/declarationsettings.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/money/decimal.h"
#include "tax/declarationstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

const QList<RatePayField>& fixedRatePayFields()
{
    // Built once and shared. The fixed entries stay ahead of the appended ones, which decides a
    // clash of titles: RatePayColumns::save() takes the last entry with a title.
    static const QList<RatePayField> fields = {
        {u"收入额合计"_s, u"wa_sds"_s, u"yIncom_sum"_s, u"√"_s, u"7"_s},
        {u"减费用额"_s, u"wa_sds"_s, u"yOutlay"_s, u"√"_s, u"7"_s},
        {u"税率"_s, u"wa_sds"_s, u"iRate_tax"_s, u"√"_s, u"7"_s},
        {u"部门名称"_s, u"department"_s, u"cdepname"_s, QString(), u"1"_s},
        {u"人员类别"_s, u"wa_grade"_s, u"cPsnGrd"_s, QString(), u"1"_s},
        {u"进入日期"_s, u"wa_psn"_s, u"dInTime"_s, QString(), u"1"_s},
        {u"离开日期"_s, u"wa_psn"_s, u"dWjTFTime"_s, QString(), u"1"_s},
        {u"备注"_s, u"wa_psn"_s, u"cMemo"_s, QString(), u"1"_s},
        {u"银行名称"_s, u"wa_bankname"_s, u"cbank_name"_s, QString(), u"1"_s},
        {u"银行账号"_s, u"wa_psn"_s, u"caccount"_s, QString(), u"1"_s},
        // The two amounts are left-aligned, unlike the other sums.
        {u"应纳税所得额"_s, u"wa_sds"_s, u"yIncomForTax"_s, u"√"_s, u"1"_s},
        {u"扣缴所得税额"_s, u"wa_sds"_s, u"yTax"_s, u"√"_s, u"1"_s},
    };
    return fields;
}

QList<RatePayField> LoadRatePayFields(DeclarationStore& store, const shell::AuthList& items)
{
    QList<RatePayField> fields = fixedRatePayFields();
    if (const auto extra = store.personnelFields(); extra.ok()) {
        for (const auto& [number, name] : *extra)
            if (number > 0)
                fields.append({name, u"WA_psn"_s, db::ident::extraFieldColumn(number), QString(), u"4"_s});
    } else {
        qCWarning(lcTax) << "declaration field list, personnel fields:" << extra.error().text();
    }
    if (const auto numbers = store.numberItems(); numbers.ok()) {
        for (const auto& [id, name] : *numbers)
            if (id > 0 && items.contains(id))
                fields.append({name, u"WA_WjData"_s, db::ident::itemColumn(id), u"√"_s, u"7"_s});
    } else {
        // With the items left out, an amount setting such as "WA_WjData.F_3" finds no entry, and
        // read() refuses it as an unknown setting.
        qCWarning(lcTax) << "declaration field list, items:" << numbers.error().text();
    }
    return fields;
}

Result<QString> DeclarationSettingsReader::GetPaySetText(const QString& name)
{
    return m_store.GetPaySetText(name);
}

Result<qint64> DeclarationSettingsReader::GetPaySetValue(const QString& name)
{
    const Result<QString> text = m_store.GetPaySetText(name);
    if (!text.ok())
        return text.error();
    const std::optional<money::Decimal> d = money::Decimal::fromText(text->trimmed());
    if (!d)
        return Error::invalid(u"not a number"_s, name);
    // Rounding comes before the conversion, so "12.3" is read as 12 and not rejected. A result
    // that does not fit 64 bits is an error.
    const std::optional<qint64> whole = d->round(0).toInt64();
    if (!whole)
        return Error::invalid(u"out of range"_s, name);
    return *whole;
}

std::optional<DeclarationAmount> DeclarationSettingsReader::resolveAmount(const QString& text,
                                                                          const QList<RatePayField>& fields)
{
    const QString wanted = text.trimmed();
    for (const RatePayField& f : fields) {
        // Entries that are not summed are passed over even when the key matches, so "wa_psn.cMemo"
        // resolves to nothing. Case and outer blanks do not count: " WA_SDS.YTAX " finds yTax.
        if (!f.summed() || f.key().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        DeclarationAmount a;
        a.text = text;
        if (f.cSrcTable.compare(u"wa_sds"_s, Qt::CaseInsensitive) == 0) {
            // DeclarationStore::build() puts this name into its SQL and accepts just these
            // columns, so a summed wa_sds entry added to the fixed list must be added there too.
            if (!DeclarationStore::taxAmountColumns().contains(f.cSrcField))
                return std::nullopt;
            a.taxRow = true;
            a.column = f.cSrcField;
            return a;
        }
        const int id = db::ident::itemIdOfColumn(f.cSrcField);
        if (id <= 0)
            return std::nullopt;
        a.taxRow = false;
        a.itemId = id;
        // The number is parsed out of the column and the name made again from it, so column and
        // itemId cannot disagree.
        a.column = db::ident::itemColumn(id);
        return a;
    }
    return std::nullopt;
}

std::variant<DeclarationSettings, DeclarationRefusal>
DeclarationSettingsReader::read(const shell::AuthList& items)
{
    const auto refuse = [](const Error& e) -> DeclarationRefusal {
        // A missing or unreadable option is an unknown setting; a failed read says why.
        if (e.kind == ErrorKind::Database)
            return {e.text()};
        return {kUnknownSettingText};
    };
    DeclarationSettings s;
    // The clamp bounds the value before the cast to int: 250 becomes 99, while 0 stays 0 and is
    // not refused here.
    for (auto [name, slot] :
         {std::pair{u"bPayBegin"_s, &s.beginMonth}, std::pair{u"bPayEnd"_s, &s.endMonth}}) {
        const Result<qint64> month = GetPaySetValue(name);
        if (!month.ok())
            return refuse(month.error());
        *slot = int(std::clamp<qint64>(*month, -1, 99));
    }
    const Result<qint64> threshold = GetPaySetValue(u"bPayMaxMoney"_s);
    if (!threshold.ok())
        return refuse(threshold.error());
    s.threshold = *threshold;

    // Resolved against every entry, so that an item kept from the operator is told
    // apart from one that does not exist.
    const QList<RatePayField> fields = LoadRatePayFields(m_store, shell::AuthList::all());
    for (auto [name, slot] : {std::pair{u"bPayOne"_s, &s.taxable}, std::pair{u"bPayTwo"_s, &s.tax}}) {
        const Result<QString> text = GetPaySetText(name);
        if (!text.ok())
            return refuse(text.error());
        const std::optional<DeclarationAmount> amount = resolveAmount(*text, fields);
        if (!amount)
            return DeclarationRefusal{kUnknownSettingText};
        // Only payroll items are subject to rights; an amount from WA_SDS passes whatever the
        // operator's list holds.
        if (!amount->taxRow && !items.contains(amount->itemId))
            return DeclarationRefusal{kNoItemRightText};
        *slot = *amount;
    }
    return s;
}

} // namespace wj::tax
