#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "tax/taxmonth.h" // kNoItemRightText

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace wj::tax {

class DeclarationStore;

// One entry of the declaration's field list (RatePayField).
struct RatePayField
{
    QString cColName;   // title
    QString cSrcTable;  // source table word: "wa_sds", "wa_psn", "WA_WjData" …
    QString cSrcField;  // source column
    QString cSumFlag;   // "√" when summed over the months
    QString cAlignCode; // "7" right, "1" left, "4" centred
    // How the settings and the column settings name the entry: table word "." column.
    QString key() const { return cSrcTable + u'.' + cSrcField; }
    bool summed() const { return cSumFlag == QStringLiteral("√"); }
    friend bool operator==(const RatePayField&, const RatePayField&) = default;
};

// LoadRatePayFields: the twelve fixed entries, the additional personnel fields
// ("M" + number) and the account's number items ("F_" + id) the operator may see.
// A source that cannot be read is left out and the rest is built.
QList<RatePayField> LoadRatePayFields(DeclarationStore& store, const shell::AuthList& items);
// The twelve fixed entries alone.
const QList<RatePayField>& fixedRatePayFields();

// An amount setting (bPayOne, bPayTwo) resolved: a WA_SDS sum or a payroll item,
// named by a checked identifier, never by the stored text.
struct DeclarationAmount
{
    QString text;       // as stored, e.g. "wa_sds.yIncomForTax" or "WA_WjData.F_3"
    bool taxRow = true; // a WA_SDS sum of the range; else a payroll item's
    QString column;     // taxRow: one of yIncom_sum, yOutlay, iRate_tax, yIncomForTax, yTax; else "F_<id>"
    int itemId = 0;     // the payroll item's id
};

// The declaration's options as a build and the document export use them.
struct DeclarationSettings
{
    int beginMonth = 1;
    int endMonth = 12;
    qint64 threshold = 0;      // yuan (bPayMaxMoney)
    DeclarationAmount taxable; // bPayOne: what the threshold is compared with
    DeclarationAmount tax;     // bPayTwo
};

// Why the options cannot be used; text is the message to show (warning icon,
// title kDeclarationTitle), or the database's reason.
struct DeclarationRefusal
{
    QString text;
};

// Reads the five options and resolves the two amounts against the field list:
// an amount naming no entry of it refuses with kUnknownSettingText, one naming
// a payroll item the operator may not see with kNoItemRightText.
class DeclarationSettingsReader
{
public:
    explicit DeclarationSettingsReader(DeclarationStore& store)
        : m_store(store)
    {}

    // GetPaySetText / GetPaySetValue.
    Result<QString> GetPaySetText(const QString& name);
    Result<qint64> GetPaySetValue(const QString& name);

    // items: the operator's payroll items (All for a manager).
    std::variant<DeclarationSettings, DeclarationRefusal> read(const shell::AuthList& items);

    // The amount a stored setting names, resolved against fields (the whole list,
    // before rights); nothing when it names no summed entry.
    static std::optional<DeclarationAmount> resolveAmount(const QString& text,
                                                          const QList<RatePayField>& fields);

private:
    DeclarationStore& m_store;
};

inline const QString kDeclarationTitle = QStringLiteral("个人纳税所得申报表");
inline const QString kUnknownSettingText = QStringLiteral("申报表设置的项目不存在！");

} // namespace wj::tax
