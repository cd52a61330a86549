/*
 * Holds the rules behind two dialogs. RatePaySettings offers the summed fields as two choices, and
 * the indexes passed to its save() are positions in the list its constructor built. RatePayColumns
 * keeps an editable copy of the stored column rows: load() must come first, the editing calls
 * change the copy alone, and save() checks it, writes it through the store and loads it again.
 * IsSave goes false when a row is added or removed and true after a load that succeeds.
 */
#include "tax/declarationsetup.h"

#include "platform/money/decimal.h"
#include "tax/declarationstore.h"

#include <QSet>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QStringList kFixedNames = {u"税款所属期"_s, u"人员编号"_s, u"人员姓名"_s};
const QStringList kDefaultNames = {u"税款所属期"_s, u"人员编号"_s, u"人员姓名"_s, u"应纳税所得额"_s,
                                   u"扣缴所得税额"_s};
// The first three grid rows are the fixed columns. They match the RateIDs 1, 2 and 3 that
// DeclarationStore::saveItemRows() leaves in place, so this count and that statement have to
// change together.
constexpr int kFixedRows = 3;

std::optional<QChar> illegalChar(const QString& text)
{
    for (const QChar c : text)
        if (c == u'!' || c == u'[' || c == u']' || c == u'.')
            return c;
    return std::nullopt;
}

} // namespace

// --- settings ----------------------------------------------------------------

RatePaySettings::RatePaySettings(DeclarationStore& store, const shell::AuthList& items)
    : m_store(store)
{
    for (const RatePayField& f : LoadRatePayFields(store, items))
        if (f.summed())
            m_offered.append(f);
}

RatePaySettings::Shown RatePaySettings::load()
{
    Shown s;
    for (const RatePayField& f : std::as_const(m_offered)) {
        s.captions << f.cColName;
        s.keys << f.key();
    }
    // The entry whose text is the stored one; the stored position only when none is.
    const auto select = [&](const QString& name) {
        // A failed read counts as empty text. That matches no entry, since a key holds at least
        // the dot, and the search goes on to the stored position.
        const QString stored = m_store.GetPaySetText(name).valueOr({}).trimmed();
        for (qsizetype i = 0; i < s.keys.size(); ++i)
            if (s.keys[i].compare(stored, Qt::CaseInsensitive) == 0)
                return int(i);
        bool ok = false;
        const int at = m_store.GetRateName(name).valueOr({}).trimmed().toInt(&ok);
        return ok && at >= 0 && at < s.keys.size() ? at : -1;
    };
    s.one = select(u"bPayOne"_s);
    s.two = select(u"bPayTwo"_s);
    s.begin = m_store.GetPaySetText(u"bPayBegin"_s).valueOr({}).trimmed();
    s.end = m_store.GetPaySetText(u"bPayEnd"_s).valueOr({}).trimmed();
    DeclarationSettingsReader reader(m_store);
    const Result<qint64> max = reader.GetPaySetValue(u"bPayMaxMoney"_s);
    s.max = max.ok() ? maxText(*max) : u"12"_s;
    return s;
}

bool RatePaySettings::valid(const QString& text, QString* message)
{
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        return false;
    // The fraction is cut off, so "12.9" passes as 12 and "0.5" fails as 0. A number too large for
    // 64 bits becomes 0 and fails as well. Text that is no number fails above without a message.
    const qint64 whole = d->truncate(0).toInt64().value_or(0);
    if (whole >= 1 && whole <= 12)
        return true;
    if (message)
        *message = u"输入的月份不合法!"_s;
    return false;
}

QString RatePaySettings::maxText(qint64 yuan)
{
    const Decimal wan = Decimal::fromInt(yuan) / Decimal::fromInt(10000);
    return yuan < 10000 ? wan.toString(1) : wan.toString();
}

QString RatePaySettings::checkMax(const QString& text)
{
    if (!Decimal::fromText(text))
        return u"请输入数字!"_s;
    if (text.size() > 8)
        return u"最大位数不能超过8!"_s;
    return {};
}

std::optional<qint64> RatePaySettings::maxValue(const QString& text)
{
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        return std::nullopt;
    const std::optional<Decimal> yuan = d->checkedMul(Decimal::fromInt(10000));
    return yuan ? yuan->round(0).toInt64() : std::nullopt;
}

QString RatePaySettings::save(const QString& begin, const QString& end, const QString& max, int one, int two)
{
    const QString keyOne = one >= 0 && one < m_offered.size() ? m_offered[one].key() : QString();
    const QString keyTwo = two >= 0 && two < m_offered.size() ? m_offered[two].key() : QString();
    // An index outside the list yields an empty key. Two such keys are equal and get the
    // same-amounts message; a single one is caught by the next check. Past both checks the two
    // indexes are valid for m_offered.
    if (keyOne == keyTwo)
        return kSameAmountsText;
    if (keyOne.isEmpty() || keyTwo.isEmpty())
        return kUnknownSettingText;
    const std::optional<qint64> yuan = maxValue(max);
    if (!yuan)
        return u"请输入数字!"_s;
    // The months and the threshold carry no position, so their cDefault stays as it is. The
    // amounts store theirs as the fallback load() uses when the key is no longer found.
    const QList<DeclarationStore::OptionWrite> options = {
        {u"bPayBegin"_s, begin.trimmed(), std::nullopt},
        {u"bPayEnd"_s, end.trimmed(), std::nullopt},
        {u"bPayMaxMoney"_s, QString::number(*yuan), std::nullopt},
        {u"bPayOne"_s, keyOne, QString::number(one)},
        {u"bPayTwo"_s, keyTwo, QString::number(two)},
    };
    const QList<DeclarationStore::AmountColumn> columns = {
        {u"应纳税所得额"_s, m_offered[one].cSrcTable, m_offered[one].cSrcField},
        {u"扣缴所得税额"_s, m_offered[two].cSrcTable, m_offered[two].cSrcField},
    };
    if (const Status s = m_store.saveSettings(options, columns); !s.ok())
        return u"保存失败！"_s + s.error().text();
    return {};
}

// --- columns -----------------------------------------------------------------

RatePayColumns::RatePayColumns(DeclarationStore& store, const shell::AuthList& items)
    : m_store(store)
    , m_items(items)
{}

bool RatePayColumns::isDefault(const QString& name)
{
    return kDefaultNames.contains(name.trimmed());
}

bool RatePayColumns::isFixed(const QString& name)
{
    return kFixedNames.contains(name.trimmed());
}

Status RatePayColumns::load()
{
    m_fields = LoadRatePayFields(m_store, m_items);
    // The unrestricted list lets save() find the source of a stored column whose item the operator
    // may not see. For an operator with all items both lists would be the same, so the second
    // reading is spared.
    m_allFields = m_items.isAll() ? m_fields : LoadRatePayFields(m_store, shell::AuthList::all());
    const Result<QList<RatePayItem>> stored = m_store.ratePayItems();
    m_rows.clear();
    if (!stored.ok())
        return stored.error();
    int n = 0;
    for (const RatePayItem& i : *stored)
        m_rows.append({QString::number(++n), i.name, i.isSum, i.check == u"1"_s ? u"Y"_s : QString(), i.field,
                       i.align, i.table + u'.' + i.field});
    IsSave = true;
    return {};
}

QStringList RatePayColumns::choices(int row) const
{
    QStringList out;
    if (row < 0 || row >= m_rows.size() || isDefault(m_rows[row].name))
        return out;
    for (const RatePayField& f : m_fields)
        out << f.cColName;
    return out;
}

QString RatePayColumns::typeName(int row, const QString& text)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // Only the part before the first comma is checked, yet the whole text is stored. A refused
    // title leaves the cell empty, which save() rejects.
    if (const std::optional<QChar> c = illegalChar(text.section(u',', 0, 0))) {
        m_rows[row].name.clear();
        return u"有非法字符"_s + *c;
    }
    m_rows[row].name = text;
    return {};
}

QString RatePayColumns::typeNumber(int row, const QString& text)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    if (text.isEmpty()) {
        m_rows[row].number.clear();
        return {};
    }
    std::optional<QChar> bad = illegalChar(text);
    // Text that is no number is reported by its first character, and the cell goes back to the
    // row's position: "abc" in the third row gives "a" and 3.
    if (!bad && !Decimal::fromText(text))
        bad = text.front();
    if (bad) {
        m_rows[row].number = QString::number(row + 1);
        return u"有非法字符"_s + *bad;
    }
    m_rows[row].number = text;
    return {};
}

QString RatePayColumns::typeGenerated()
{
    return u"此列由系统自动生成"_s;
}

void RatePayColumns::toggleShow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    ItemsGridRow& r = m_rows[row];
    // The number cell decides, not the position: a row numbered 6 or more can only be switched on.
    // With 5 or less a shown row is switched off unless it is a default column. Text that is no
    // integer reads as 0.
    if (r.show != u"Y"_s || r.number.trimmed().toInt() > 5)
        r.show = u"Y"_s;
    else if (!isDefault(r.name))
        r.show.clear();
}

void RatePayColumns::add()
{
    ItemsGridRow r;
    r.number = QString::number(m_rows.size() + 1);
    m_rows.append(r);
    IsSave = false;
}

QString RatePayColumns::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    if (isDefault(m_rows[row].name))
        return kDefaultColumnText;
    m_rows.removeAt(row);
    IsSave = false;
    return {};
}

// Works out the target only; swap() does the exchange. With five rows, index 3 can go to 4 but not
// to 2, which is a fixed row.
std::optional<int> RatePayColumns::move(int row, int by) const
{
    if (row < 0 || row >= m_rows.size() || isFixed(m_rows[row].name) || m_rows.size() == kFixedRows)
        return std::nullopt;
    const int to = row + by;
    if (to < kFixedRows || to >= m_rows.size())
        return std::nullopt;
    return to;
}

void RatePayColumns::swap(int row, int other)
{
    if (row >= 0 && other >= 0 && row < m_rows.size() && other < m_rows.size())
        m_rows.swapItemsAt(row, other);
}

RatePayColumns::SaveOutcome RatePayColumns::save(const std::function<void(const QString&)>& duplicate)
{
    SaveOutcome out;
    // The first pair of equal titles loses its later row, and the search starts again.
    for (bool again = true; again;) {
        again = false;
        // The fixed rows are not compared. Titles are compared as typed, so two rows still without
        // a title count as duplicates. The removals stay in the grid even when a later check
        // refuses the save.
        for (qsizetype i = kFixedRows; i < m_rows.size() && !again; ++i)
            for (qsizetype j = i + 1; j < m_rows.size() && !again; ++j)
                if (m_rows[i].name == m_rows[j].name) {
                    if (duplicate)
                        duplicate(u"表格中是否有重复的字段,否则不可以保存！"_s);
                    m_rows.removeAt(j);
                    again = true;
                }
    }
    QList<RatePayItem> items;
    for (qsizetype j = kFixedRows; j < m_rows.size(); ++j) {
        const QString name = m_rows[j].name.trimmed();
        if (name.isEmpty()) {
            out.message = u"表格中字段不能为空,否则不可以保存！"_s;
            return out;
        }
        // The last entry of that title counts.
        const RatePayField* entry = nullptr;
        // Fixed entries come first in the list, so an item titled 备注 wins over the fixed entry of
        // that name.
        for (const RatePayField& f : std::as_const(m_allFields))
            if (f.cColName == name)
                entry = &f;
        if (!entry) {
            out.message = u"栏目["_s + name + u"]不是可选的字段,不可以保存！"_s;
            return out;
        }
        // The grid order becomes the RateID and so the order of the next load: index 3 is stored
        // as 4, right after the fixed rows.
        items.append({int(j + 1), name, entry->cSrcTable, entry->cSrcField, entry->cSumFlag,
                      entry->cAlignCode, u"1"_s});
    }
    if (const Status s = m_store.saveItemRows(items); !s.ok()) {
        out.message = u"保存失败！"_s + s.error().text();
        return out;
    }
    if (const Status s = load(); !s.ok()) {
        out.message = u"数据加载有误！"_s;
        return out;
    }
    out.saved = true;
    out.message = u"保存成功！"_s;
    return out;
}

} // namespace wj::tax
