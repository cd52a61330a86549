/*
 * Keeps one exchange rate per category and month and decides what the rate dialog may show, take
 * and store. load reads the stored rate through RateStore, the two accepts functions filter input,
 * and confirm turns the final text into a number with valueOf, checks it and saves it. The logic
 * holds no state between calls: text and month come in with each one.
 */
#include "tax/monthrate.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "tax/taxstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// Shared by the read, the count and the update, so all three agree on which rows are the month's.
// The values must be bound in this order: category, then two-character month. The year part of
// cHLDate is not compared.
const QString kMonthCondition = u"cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1, 2) = ?"_s;

} // namespace

bool RateStore::currencyExists(const QString& name)
{
    return answerOr(
        m_db.exists(u"SELECT 1 FROM foreigncurrency WHERE lower(trim(cexch_name)) = lower(trim(?))"_s, {name}), true,
        lcTax(), u"currency"_s);
}

std::optional<QVariant> RateStore::storedRate(const QString& grade, int month)
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT iFlat FROM WA_currency WHERE "_s + kMonthCondition, {grade, monthSuffix(month)});
    // No row gives nullopt, while a row whose iFlat is null still gives a value, a null one; load
    // leaves its text empty in both cases unless a number can be read.
    if (rs.RecordCount() == 0)
        return std::nullopt;
    return rs.value(0);
}

QString RateStore::save(const RateMonth& m, const Decimal& rate)
{
    // The count and the write share one transaction, because the count decides between UPDATE and
    // INSERT.
    db::Transaction tx(m_db);
    if (!tx.active())
        return tx.beginError().detail;
    const QVariantList where = {m.grade, monthSuffix(m.month)};
    const Result<QVariant> count = m_db.scalar(u"SELECT count(*) FROM WA_currency WHERE "_s + kMonthCondition, where);
    if (!count.ok())
        return count.error().detail;
    const db::ExecResult r =
        count->toInt() != 0
            ? m_db.execute(u"UPDATE WA_currency SET iFlat = ? WHERE "_s + kMonthCondition,
                           {rate.toString(), m.grade, monthSuffix(m.month)})
            : m_db.execute(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES (?, ?, ?)"_s,
                           {m.grade, u"%1.%2"_s.arg(m.accYear, 4, 10, QLatin1Char('0')).arg(monthSuffix(m.month)),
                            rate.toString()});
    if (!r)
        return r.error;
    if (const Status committed = tx.commit(); !committed.ok())
        return committed.error().detail;
    return {};
}

MonthRateLogic::Loaded MonthRateLogic::load(RateStore& store, const RateMonth& m)
{
    Loaded out;
    const QString name = m.currencyName();
    if (!store.currencyExists(name))
        out.missingCurrency = u"当前币种["_s + name + u"]不存在，请设置。"_s;
    if (const std::optional<QVariant> stored = store.storedRate(m.grade, m.month)) {
        if (const std::optional<Decimal> d = Decimal::fromVariant(*stored))
            out.text = d->toString();
    }
    out.rate = valueOf(out.text);
    out.editable = m.isOpen();
    return out;
}

bool MonthRateLogic::acceptsKey(const QString& text, QChar key, int rateDecimals)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    if (key == u'\b')
        return true;
    // Counts the digits already behind the point: with rateDecimals 2, "1.2" has one and takes
    // another, "1.23" has two and takes none. Without a point the digits are not limited here.
    if (key.unicode() >= u'0' && key.unicode() <= u'9')
        return point < 0 || t.size() - point - 1 < rateDecimals;
    if (key == u'.')
        return !t.isEmpty() && point < 0;
    return false;
}

bool MonthRateLogic::acceptsText(const QString& text, int rateDecimals)
{
    QString built;
    for (const QChar c : text) {
        if (!acceptsKey(built, c, rateDecimals))
            return false;
        // Each character is judged against the text before it, so "1.2.3" fails at its second
        // point.
        built += c;
    }
    return true;
}

Decimal MonthRateLogic::valueOf(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    bool point = false;
    for (; end < t.size(); ++end) {
        const QChar c = t[end];
        // Takes the first point, digits, and a sign in first place only: "12.5abc" is read as
        // 12.5. A prefix that gives no number falls back to a default Decimal.
        if (c == u'.' && !point)
            point = true;
        else if (!(c.unicode() >= u'0' && c.unicode() <= u'9') && !(end == 0 && (c == u'-' || c == u'+')))
            break;
    }
    return Decimal::fromText(QStringView(t).left(end)).value_or(Decimal());
}

MonthRateLogic::Confirmed MonthRateLogic::confirm(RateStore& store, const RateMonth& m, const QString& text)
{
    using Kind = Confirmed::Kind;
    const Decimal value = valueOf(text);
    // A closed month is answered first, so its shown value comes back without any check or write.
    if (!m.isOpen())
        return {Kind::Closed, {}, value};
    // Tested before the zero check, so an empty box gets its own message. Further down, exactly
    // 99999999 still passes.
    if (text.trimmed().isEmpty())
        return {Kind::Refused, u"汇率不能为空！"_s, {}};
    if (value.isZero())
        return {Kind::Refused, u"汇率不能为 0 ！"_s, {}};
    if (value > Decimal::fromInt(99999999))
        return {Kind::Refused, u"汇率超长，请重新输入！"_s, {}};
    const QString error = store.save(m, value);
    if (!error.isEmpty())
        return {Kind::Failed, u"汇率保存失败："_s + error, {}};
    return {Kind::Saved, {}, value};
}

} // namespace wj::tax
