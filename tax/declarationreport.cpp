/*
 * Builds the declaration as a grid of finished texts. Both entry points turn their own source of
 * columns, the stored list or the settings grid, into columns that know where their cells come
 * from, and hand them to one shared build step. That step reads the settings, puts the query
 * together, lets the store run it and formats persons and totals. A failure at any stage ends the
 * run with the Refused outcome and a message, before the grid is filled.
 */
#include "tax/declarationreport.h"

#include "platform/db/identifiers.h"
#include "platform/db/storedvalues.h"
#include "platform/money/decimal.h"
#include "tax/withholdingreport.h"

#include <QDate>
#include <QDateTime>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSumMark = u"√"_s;
const QString kTaxableName = u"应纳税所得额"_s;

// "M<n>" with n a field number, or 0.
int extraFieldNumber(const QString& field)
{
    if (field.size() < 2 || field.front() != u'M')
        return 0;
    bool ok = false;
    const int n = field.mid(1).toInt(&ok);
    // Parsing alone is not enough: the number has to give exactly the same name back through
    // extraFieldColumn, otherwise the result is 0. A text such as "M+3" parses too, but is held to
    // that spelling.
    return ok && n > 0 && db::ident::extraFieldColumn(n) == field ? n : 0;
}

DeclarationMessage refusalMessage(const DeclarationRefusal& r)
{
    // The text itself decides the icon. These two constants give a warning, any other text an
    // error, so a refusal worded differently from them changes its icon as well.
    const bool known = r.text == kNoItemRightText || r.text == kUnknownSettingText;
    return {known ? DeclarationMessage::Icon::Warning : DeclarationMessage::Icon::Error, r.text,
            kDeclarationTitle};
}

} // namespace

DeclarationReport::DeclarationReport(DeclarationStore& store, DeclarationContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

QString DeclarationReport::resultName(const QString& field, int rateId)
{
    return field.startsWith(u'F') ? field + QString::number(rateId) : field;
}

QString DeclarationReport::GetTaxableColumn()
{
    const Result<QList<RatePayItem>> items = m_store.ratePayItems();
    // A failed read gives the same empty name as a missing row; the caller gets no error text
    // here.
    if (!items.ok())
        return {};
    for (const RatePayItem& i : *items)
        if (i.name == kTaxableName)
            return resultName(i.field, i.rateId);
    return {};
}

DeclarationValue DeclarationReport::valueOf(const QString& field, bool summed) const
{
    DeclarationValue v;
    if (field.startsWith(u'F')) {
        // Only a summed item has a value: the person part of the report names no other.
        const int id = db::ident::itemIdOfColumn(field);
        // The id must lead back to the same column name, whatever its letter case, and the
        // operator must hold the right to it. Failing either, the value keeps its default and the
        // column shows nothing. A name beginning with F returns here and is never looked up among
        // the fixed columns.
        if (summed && id > 0 && db::ident::itemColumn(id).compare(field, Qt::CaseInsensitive) == 0 &&
            m_context.items.contains(id)) {
            v.kind = DeclarationValue::Kind::ItemSum;
            v.number = id;
        }
        return v;
    }
    if (field.startsWith(u'M')) {
        // An extra field counts only without the sum mark; with the mark the value keeps its
        // default.
        if (const int n = extraFieldNumber(field); n > 0 && !summed) {
            v.kind = DeclarationValue::Kind::PsnField;
            v.number = n;
        }
        return v;
    }
    for (const QString& c : DeclarationStore::resultColumns())
        if (c.compare(field, Qt::CaseInsensitive) == 0) {
            v.kind = DeclarationValue::Kind::Fixed;
            // The store's spelling is kept, not the configured one, because later comparisons with
            // the fixed names are case-sensitive.
            v.fixed = c;
            break;
        }
    return v;
}

QString DeclarationReport::cellText(const QVariant& value, bool summed)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return db::storedDate(value).toString(u"yyyy-MM-dd"_s);
    if (summed) {
        // 1234.5 becomes "1234.50". A summed value that Decimal cannot take falls through to its
        // trimmed text.
        if (const std::optional<money::Decimal> d = money::Decimal::fromVariant(value))
            return d->toString(2);
    }
    const QString text = value.toString().trimmed();
    if (!summed && (value.typeId() == QMetaType::Double)) {
        if (const std::optional<money::Decimal> d = money::Decimal::fromVariant(value))
            return d->toString();
    }
    return text;
}

DeclarationColumn DeclarationReport::column(int rateId, const QString& title, const QString& table,
                                            const QString& field, const QString& isSum, const QString& align,
                                            bool filled) const
{
    DeclarationColumn c;
    c.rateId = rateId;
    c.title = title;
    c.table = table;
    c.field = field;
    c.summed = isSum == kSumMark;
    c.align = align;
    c.filled = filled;
    // Has to follow the assignment of the sum mark, which decides how the name is read: for a
    // permitted item, "F_3" with "√" is an item sum, without it nothing.
    c.value = valueOf(field, c.summed);
    return c;
}

DeclarationBuild DeclarationReport::Sds_Calc()
{
    DeclarationBuild out;
    const Result<bool> hasData = m_store.monthHasData(m_context.grade, m_context.month);
    if (!hasData.ok()) {
        out.outcome = DeclarationBuild::Outcome::Refused;
        out.message =
            DeclarationMessage{DeclarationMessage::Icon::Error, hasData.error().text(), kDeclarationTitle};
        return out;
    }
    if (!*hasData) {
        out.outcome = DeclarationBuild::Outcome::NoData;
        out.message = DeclarationMessage{DeclarationMessage::Icon::Information, kNoPayrollText, kReportTitle};
        return out;
    }
    const Result<QList<RatePayItem>> items = m_store.ratePayItems();
    if (!items.ok()) {
        out.outcome = DeclarationBuild::Outcome::Refused;
        out.message =
            DeclarationMessage{DeclarationMessage::Icon::Error, items.error().text(), kDeclarationTitle};
        return out;
    }
    QList<DeclarationColumn> columns;
    // Rows that are not checked stay in the list as columns with blank cells, unlike the settings
    // grid's rows without "Y", which are dropped.
    for (const RatePayItem& i : *items)
        columns.append(column(i.rateId, i.name, i.table, i.field, i.isSum, i.align, i.check == u"1"_s));
    // Without a filter of its own the build takes the taxable amount from the settings; the rate
    // may appear in the totals row.
    return build(std::move(columns), std::nullopt, true);
}

DeclarationBuild DeclarationReport::InitHeaderPayRate(const QList<ItemsGridRow>& rows)
{
    QList<DeclarationColumn> columns;
    for (const ItemsGridRow& r : rows) {
        if (r.show != u"Y"_s)
            continue;
        // The part before the first dot is the table; a source without a dot is taken whole.
        const QString table = r.source.section(u'.', 0, 0);
        columns.append(column(r.number.trimmed().toInt(), r.name, table, r.field, r.isSum, r.align, true));
    }
    // The filter is the stored 应纳税所得额 column, whatever the settings name.
    DeclarationAmount filter;
    const Result<QList<RatePayItem>> items = m_store.ratePayItems();
    std::optional<RatePayItem> taxable;
    if (items.ok())
        for (const RatePayItem& i : *items)
            if (i.name == kTaxableName)
                taxable = i;
    DeclarationBuild refused;
    refused.outcome = DeclarationBuild::Outcome::Refused;
    if (!items.ok()) {
        refused.message =
            DeclarationMessage{DeclarationMessage::Icon::Error, items.error().text(), kDeclarationTitle};
        return refused;
    }
    const DeclarationValue v =
        taxable ? valueOf(taxable->field, taxable->isSum == kSumMark) : DeclarationValue{};
    if (v.kind == DeclarationValue::Kind::ItemSum) {
        filter.taxRow = false;
        filter.itemId = v.number;
        filter.column = db::ident::itemColumn(v.number);
    } else if (v.kind == DeclarationValue::Kind::Fixed &&
               DeclarationStore::taxAmountColumns().contains(v.fixed)) {
        // A fixed column can serve as the filter only when the store lists it as a tax amount;
        // other fixed columns are refused below.
        filter.taxRow = true;
        filter.column = v.fixed;
    } else {
        // With no such row stored there is no item id either, so the unknown-setting text is
        // chosen.
        const bool hidden = taxable && db::ident::itemIdOfColumn(taxable->field) > 0;
        refused.message = refusalMessage({hidden ? kNoItemRightText : kUnknownSettingText});
        return refused;
    }
    return build(std::move(columns), filter, false);
}

DeclarationBuild DeclarationReport::build(QList<DeclarationColumn> columns,
                                          const std::optional<DeclarationAmount>& filter, bool rateInTotals)
{
    DeclarationBuild out;
    DeclarationSettingsReader reader(m_store);
    // Yields either a refusal or the settings. The references taken from it below stay valid
    // because it lives until the end of the function.
    const auto read = reader.read(m_context.items);
    if (const auto* refusal = std::get_if<DeclarationRefusal>(&read)) {
        out.outcome = DeclarationBuild::Outcome::Refused;
        out.message = refusalMessage(*refusal);
        return out;
    }
    const DeclarationSettings& s = std::get<DeclarationSettings>(read);
    const DeclarationAmount& on = filter ? *filter : s.taxable;
    DeclarationQuery q;
    q.grade = m_context.grade;
    // The months come from the settings; the context's month serves only the data check in
    // Sds_Calc.
    q.beginMonth = s.beginMonth;
    q.endMonth = s.endMonth;
    q.threshold = s.threshold;
    // Just one of the two filters is set: a tax column by name or a payroll item by id.
    if (on.taxRow)
        q.filterTaxColumn = on.column;
    else
        q.filterItemId = on.itemId;
    q.departments = m_context.departments;
    for (const DeclarationColumn& c : columns)
        q.values.append(c.filled ? c.value : DeclarationValue{});
    const Result<DeclarationRows> rows = m_store.build(q);
    if (!rows.ok()) {
        out.outcome = DeclarationBuild::Outcome::Refused;
        out.message =
            DeclarationMessage{DeclarationMessage::Icon::Error, rows.error().text(), kDeclarationTitle};
        return out;
    }
    out.beginMonth = s.beginMonth;
    out.endMonth = s.endMonth;
    const auto texts = [&](const QVariantList& values, bool totals) {
        QStringList cells;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const DeclarationColumn& c = columns[i];
            const bool rate =
                c.value.kind == DeclarationValue::Kind::Fixed && c.value.fixed == u"iRate_tax"_s;
            // Cells are blank for unfilled columns, and for the rate in the totals row unless the
            // caller allows it there. A row shorter than the column list gives an invalid value,
            // which cellText turns into an empty text.
            cells << (!c.filled || (totals && rate && !rateInTotals) ? QString()
                                                                     : cellText(values.value(i), c.summed));
        }
        return cells;
    };
    for (const QVariantList& r : rows->persons)
        out.grid.persons.append(texts(r, false));
    if (!rows->persons.isEmpty())
        out.grid.totals = texts(rows->totals, true);
    // Moved only now, because the lambda above reads the columns by reference while it makes the
    // texts.
    out.grid.columns = std::move(columns);
    return out;
}

} // namespace wj::tax
