/*
 * Turns one month's pay-out rows into the grid and texts of a bank list. A build loads the bank
 * layout, resolves each column and summed marker item to a data source, reads the payees, then
 * works in two passes: raw cells with their running sums, then formatted texts and a total row.
 * Resolving sources also collects the database columns to fetch, so it has to come before the
 * read. The label, width and refusal methods only read what the last build left behind.
 */
#include "payout/banklist.h"

#include "platform/db/identifiers.h"
#include "platform/money/decimal.h"

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using Icon = Notice::Icon;

namespace {

constexpr int kDefaultWidth = 1700;
constexpr int kEmptyWidth = 1555;

const QString kTitle = u"银行代发"_s;

// Null and unreadable values both give an empty result, not zero, so a caller can tell "no amount"
// from an amount of 0.
std::optional<Currency> amountOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    const std::optional<money::Decimal> d = money::Decimal::fromVariant(v);
    if (!d)
        return std::nullopt;
    return d->toCurrency();
}

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Reports progress only when the whole percent moves.
class PercentReporter
{
public:
    // The callback is kept by reference, so it must outlive the reporter; build's own parameter
    // does.
    PercentReporter(const BankList::Progress& progress, int mode)
        : m_progress(progress), m_mode(mode)
    {
    }
    void at(qint64 done, qint64 total)
    {
        if (!m_progress || total <= 0)
            return;
        // Integer division rounds down: with 200 rows, row 1 reports 0, row 2 reports 1, and row 3
        // is silent because it is still 1. The start value of -1 lets 0 itself be reported.
        const int p = int(std::min<qint64>(100, done * 100 / total));
        if (p != m_last) {
            m_last = p;
            m_progress(m_mode, p);
        }
    }

private:
    const BankList::Progress& m_progress;
    int m_mode;
    int m_last = -1;
};

} // namespace

BankList::BankList(BankStore& store, BankListContext context)
    : m_store(store), m_context(std::move(context))
{
}

// Resolves a layout entry to where its value comes from; an empty result means the table or field
// is not usable and makes build refuse. It is not a pure lookup: it appends to the column lists
// and to the hidden item names, which build must have cleared first.
std::optional<BankList::Source> BankList::sourceOf(const QString& table, const QString& record, bool single,
                                                   const QString& content)
{
    Source s;
    // Without a table the value is the entry's own content, a running number when that content is
    // "序号", or nothing when the entry is not a single constant.
    if (table.isEmpty()) {
        s.kind = !single ? Source::Kind::Nothing
                         : (content == u"序号"_s ? Source::Kind::Serial : Source::Kind::Constant);
        return s;
    }
    const bool wjData = table.compare(u"WA_WjData"_s, Qt::CaseInsensitive) == 0;
    const bool psn = table.compare(u"WA_psn"_s, Qt::CaseInsensitive) == 0;
    if (!wjData && !psn)
        return std::nullopt;
    if (record.compare(u"cPsn_Num"_s, Qt::CaseInsensitive) == 0) {
        s.kind = Source::Kind::Num;
        return s;
    }
    if (record.compare(u"cPsn_Name"_s, Qt::CaseInsensitive) == 0) {
        s.kind = Source::Kind::Name;
        return s;
    }
    if (psn && record.compare(u"cAccount"_s, Qt::CaseInsensitive) == 0) {
        s.kind = Source::Kind::Account;
        return s;
    }
    QStringList* columns = nullptr;
    QString column;
    if (wjData) {
        const int id = db::ident::itemIdOfColumn(record);
        if (id <= 0 || !record.startsWith(u"F_"_s, Qt::CaseInsensitive) || !m_items.contains(id))
            return std::nullopt;
        // The name is rebuilt from the id rather than taken from the layout, so different
        // spellings of one item share a single entry in the column list.
        column = db::ident::itemColumn(id);
        s.kind = Source::Kind::WjData;
        s.itemId = id;
        s.numeric = m_items.value(id).number;
        s.hidden = !m_context.items.contains(id);
        // Several columns may use the same hidden item, but its name is listed once.
        if (s.hidden && !m_hiddenItems.contains(m_items.value(id).name))
            m_hiddenItems.append(m_items.value(id).name);
        columns = &m_wjDataColumns;
    } else {
        bool ok = false;
        const int n = record.size() > 1 && (record[0] == u'M' || record[0] == u'm') ? record.mid(1).toInt(&ok) : 0;
        // Converting the number back rejects loose spellings that toInt accepts: "M7" passes,
        // while "M07" and "M+7" do not, since 7 prints as "7".
        if (!ok || n <= 0 || QString::number(n) != record.mid(1) || !m_extraFields.contains(n))
            return std::nullopt;
        column = db::ident::extraFieldColumn(n);
        s.kind = Source::Kind::Psn;
        columns = &m_psnColumns;
    }
    // A hidden item leaves before it gets an index, so its column is never requested from the
    // store. Its index stays -1 and must not be used to read a row.
    if (s.hidden)
        return s;
    // The index is the position in the requested column list and is later used to read the same
    // position of the payee's values. A column used twice is requested once and both sources share
    // the index.
    s.index = int(columns->indexOf(column));
    if (s.index < 0) {
        s.index = int(columns->size());
        columns->append(column);
    }
    return s;
}

QVariant BankList::valueOf(const Source& s, const PayoutRow& row) const
{
    switch (s.kind) {
    case Source::Kind::Num:
        return row.num;
    case Source::Kind::Name:
        return row.name;
    case Source::Kind::Account:
        // An empty account becomes a null value, so a marker count over accounts leaves that
        // person out.
        return row.account.isEmpty() ? QVariant() : QVariant(row.account);
    case Source::Kind::WjData:
        return s.hidden ? QVariant() : row.wjData.value(s.index);
    case Source::Kind::Psn:
        return row.psn.value(s.index);
    default:
        return {};
    }
}

BankList::Outcome BankList::build(const Progress& progress)
{
    // Everything derived from an earlier build is dropped first, so an early return leaves no old
    // payees, cells or totals beside the new notice.
    m_noBankFormat = false;
    m_notice = {};
    m_payees.clear();
    m_raw.clear();
    m_cells.clear();
    m_totals.clear();
    m_marker.clear();
    m_hiddenItems.clear();
    m_wjDataColumns.clear();
    m_psnColumns.clear();
    m_stamp = {};

    const auto failed = [this](const Error& e) {
        m_notice = {e.text(), Icon::Critical, kTitle};
        return Outcome::Failed;
    };
    Result<BankLayout> layout = m_store.layoutInUse(m_context.grade);
    if (!layout.ok())
        return failed(layout.error());
    m_layout = layout.value();
    if (m_layout.columns.isEmpty()) {
        m_noBankFormat = true;
        return Outcome::NoLayout;
    }
    Result<QHash<int, BankItem>> items = m_store.categoryItems(m_context.grade);
    if (!items.ok())
        return failed(items.error());
    m_items = items.value();
    Result<QSet<int>> extra = m_store.extraFields();
    if (!extra.ok())
        return failed(extra.error());
    m_extraFields = extra.value();

    const auto invalid = [this](const QString& name) {
        m_notice = {u"银行格式设置中栏目“"_s + name + u"”的数据来源无效，请修改银行格式设置！"_s, Icon::Critical,
                    kTitle};
        return Outcome::Refused;
    };
    // Kept parallel to the layout's columns: entry k here describes column k in both the loading
    // loop and the sums.
    QList<Source> sources;
    for (const BankColumn& c : m_layout.columns) {
        const std::optional<Source> s = sourceOf(c.table, c.record, c.single, c.content);
        if (!s)
            return invalid(c.name);
        sources.append(*s);
    }
    QList<std::optional<Source>> markerSources;
    for (const MarkerItem& m : m_layout.marker) {
        if (!m.sum) {
            // Items that are not sums still take an empty place, which keeps this list in step
            // with the marker items.
            markerSources.append(std::nullopt);
            continue;
        }
        // Passing false for single means an item without a table resolves to Nothing, which is
        // refused below: a sum or count needs a real field.
        const std::optional<Source> s = sourceOf(m.table, m.record, false, m.content);
        if (!s || s->kind == Source::Kind::Nothing)
            return invalid(m.content);
        markerSources.append(s);
    }

    // Stamped before the rows are read: a change between the two shows as one.
    const Result<payroll::MonthStamp> stamp =
        payroll::monthStamp(m_store.database(), {m_context.grade, m_context.month, m_context.accYear});
    if (!stamp.ok())
        return failed(stamp.error());
    m_stamp = *stamp;
    // The two column lists are complete only now, after the detail columns and marker items have
    // been resolved.
    Result<QList<PayoutRow>> rows = m_store.payoutRows(m_context.grade, m_context.month, m_layout.bank.id,
                                                       m_context.departments, m_wjDataColumns, m_psnColumns);
    if (!rows.ok())
        return failed(rows.error());
    m_payees = std::move(rows.value());

    const qsizetype n = m_layout.columns.size();
    const qsizetype m = m_payees.size();
    QList<std::optional<Currency>> sums(n);
    m_raw.reserve(m);
    PercentReporter loading(progress, 0);
    for (qsizetype i = 0; i < m; ++i) {
        const PayoutRow& row = m_payees[i];
        QList<RawCell> cells;
        cells.reserve(n);
        for (qsizetype k = 0; k < n; ++k) {
            const Source& s = sources[k];
            const BankColumn& c = m_layout.columns[k];
            switch (s.kind) {
            case Source::Kind::Serial:
                // A numeric column gets the running number as an amount and a character column
                // gets it as text, so each is formatted by its own type's rules. Numbering starts
                // at 1.
                cells.append(c.numeric() ? RawCell::ofNumber(Currency::fromInt(i + 1))
                                         : RawCell::ofText(QString::number(i + 1)));
                break;
            case Source::Kind::Constant:
                cells.append(RawCell::ofText(c.content));
                break;
            case Source::Kind::Nothing:
                cells.append(RawCell::empty());
                break;
            default: {
                if (s.hidden) {
                    cells.append(RawCell::empty());
                    break;
                }
                const QVariant v = valueOf(s, row);
                if (s.kind == Source::Kind::WjData && s.numeric) {
                    // A missing amount shows as zero but still opens the column's sum, so the
                    // column gets a numeric total. Values 100, null and 50 give cells 100, 0 and
                    // 50 and a total of 150; nulls alone give a total of 0.
                    const std::optional<Currency> a = amountOf(v);
                    cells.append(RawCell::ofNumber(a.value_or(Currency())));
                    if (a)
                        sums[k] = sums[k].value_or(Currency()) + *a;
                    else if (!sums[k])
                        sums[k] = Currency();
                } else {
                    cells.append(RawCell::ofText(text(v)));
                }
            }
            }
        }
        m_raw.append(std::move(cells));
        loading.at(i + 1, m);
    }

    // The marker's count and sums come from the same rows as the detail lines.
    for (qsizetype j = 0; j < m_layout.marker.size(); ++j) {
        const MarkerItem& item = m_layout.marker[j];
        MarkerValue value;
        if (item.sum && markerSources[j]) {
            const Source& s = *markerSources[j];
            if (item.content == u"合计人数"_s) {
                qint64 count = 0;
                // Counts the payees whose source value is not null, so a stored zero still counts
                // as a person.
                for (const PayoutRow& row : m_payees)
                    count += valueOf(s, row).isNull() ? 0 : 1;
                value.value = RawCell::ofNumber(Currency::fromInt(count));
            } else {
                std::optional<Currency> sum;
                for (const PayoutRow& row : m_payees)
                    if (const std::optional<Currency> a = amountOf(valueOf(s, row)))
                        sum = sum.value_or(Currency()) + *a;
                // The sum stays empty until a first amount is found, which separates "nobody has a
                // value" from a sum of zero. A hidden item yields only nulls and is marked absent
                // as well.
                value.present = sum.has_value() && !s.hidden;
                value.value = RawCell::ofNumber(sum.value_or(Currency()));
            }
        }
        m_marker.append(value);
    }

    // Formatting, the total row included.
    const FieldRules rules(m_layout.method, m_layout.bank.iBw);
    // The total row counts as one more step, so the payees alone stop short of 100 percent. The
    // last call brings it to 100, even for an empty list.
    PercentReporter formatting(progress, 1);
    m_cells.reserve(m);
    for (qsizetype i = 0; i < m; ++i) {
        QList<ListCell> cells;
        cells.reserve(n);
        for (qsizetype k = 0; k < n; ++k) {
            const FieldRules::Cell c = rules.format(m_layout.columns[k], m_raw[i][k]);
            cells.append({c.text, c.fits});
        }
        m_cells.append(std::move(cells));
        formatting.at(i + 1, m + 1);
    }
    if (m > 0) {
        for (qsizetype k = 0; k < n; ++k) {
            // A column without a sum gets an empty total, except the first, which carries the
            // label "合计". If the first column is itself summed, its amount takes that place and no
            // label appears.
            RawCell total;
            if (sums[k])
                total = RawCell::ofNumber(*sums[k]);
            else if (k == 0)
                total = RawCell::ofText(u"合计"_s);
            const FieldRules::Cell c = rules.format(m_layout.columns[k], total, true);
            // Totals are marked as fitting whatever the formatter reports, so a total wider than
            // its field does not count as an overflow.
            m_totals.append({c.text, true});
        }
    }
    formatting.at(m + 1, m + 1);
    return Outcome::Built;
}

QString BankList::caption() const
{
    return u"银行代发-(工资类别："_s + m_context.gradeName + u")"_s;
}

QString BankList::bankLabel() const
{
    return m_noBankFormat ? u"名称：XX银行"_s : u"名称："_s + m_layout.bankName;
}

QString BankList::countLabel() const
{
    if (m_noBankFormat)
        return u"人数： 0人"_s;
    return m_payees.isEmpty() ? u"人数：0人"_s : u"人数："_s + QString::number(m_payees.size()) + u"人"_s;
}

int BankList::columnCount() const
{
    // Without a layout the grid shows ten blank columns; headings and widths must return the same
    // number.
    return m_noBankFormat ? 10 : int(m_layout.columns.size());
}

QStringList BankList::headings() const
{
    QStringList out;
    if (m_noBankFormat)
        return QStringList(10, QString());
    for (const BankColumn& c : m_layout.columns)
        out << c.name;
    return out;
}

// A column's own width applies only when there are payees; an empty list uses one uniform width
// throughout.
QList<int> BankList::widths() const
{
    QList<int> out;
    if (m_noBankFormat || m_payees.isEmpty())
        return QList<int>(columnCount(), kEmptyWidth);
    for (const BankColumn& c : m_layout.columns)
        out << c.width.value_or(kDefaultWidth);
    return out;
}

// Reports only the first obstacle found: hidden items come before overflows, and overflows are
// searched by payee, then by column. Cells, payees and layout columns are matched by position.
std::optional<Notice> BankList::outputRefusal() const
{
    if (!m_hiddenItems.isEmpty())
        return Notice{u"没有访问工资项目“"_s + m_hiddenItems.first() + u"”的权限，不能输出银行文件！"_s,
                      Icon::Critical, kTitle};
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        for (qsizetype k = 0; k < m_cells[i].size(); ++k)
            if (!m_cells[i][k].fits)
                return Notice{u"人员“"_s + m_payees[i].num + u" "_s + m_payees[i].name + u"”的“"_s +
                                  m_layout.columns[k].name + u"”超出总长度，不能输出银行文件！"_s,
                              Icon::Critical, kTitle};
    return std::nullopt;
}

// Matches on the column's content, not its heading, so a renamed column is still found. The first
// match wins.
int BankList::nameColumn() const
{
    for (qsizetype k = 0; k < m_layout.columns.size(); ++k)
        if (m_layout.columns[k].content == u"人员姓名"_s)
            return int(k + 1);
    return 0;
}

int BankList::numberColumn() const
{
    for (qsizetype k = 0; k < m_layout.columns.size(); ++k)
        if (m_layout.columns[k].content == u"人员编号"_s)
            return int(k + 1);
    return 0;
}

} // namespace wj::payout
