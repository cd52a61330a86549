/*
 * Computes each person's withheld income tax for one month, stores it, and turns stored rows into
 * the columns, cell texts and totals a window shows. calc reads what is stored and goes on to
 * build when an unfiltered month has no rows; build takes the incomes from the store, runs them
 * through TaxRule, inserts the results and reads them back. recompute deletes the month first and
 * then takes the same path. The local and the foreign-currency report share this code and part
 * ways on m_foreign. Failures come back as a message in CalcResult, along with what the grid is to
 * do. values and totals answer position by position for the column list that columns returns.
 */
#include "tax/withholdingreport.h"

#include "platform/core/log.h"
#include "shell/texthelpers.h"
#include "tax/personlocate.h"
#include "tax/taxrule.h"
#include "tax/taxstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

ReportMessage information(const QString& text, const QString& title = kReportTitle)
{
    return {ReportMessage::Icon::Information, text, title};
}

ReportMessage failure(const QString& reason)
{
    return {ReportMessage::Icon::Error, reason, kReportTitle};
}

// The database's reason as the report shows it, logged with what was being done.
ReportMessage failure(const Error& error, const QString& doing)
{
    return failure(logged(lcTax(), error, doing).text());
}

// What a read that failed leaves: nothing, with the reason in the log.
template<typename T> T valueOrLogged(const Result<T>& read, const QString& doing)
{
    if (!read.ok())
        logged(lcTax(), read.error(), doing);
    return read.valueOr();
}

// Keeps the digits of a Decimal as they are, without cutting to a number of places. format uses it
// for the exchange rate, where rounding to two places would show a different rate.
QString decimalText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    return v.toString();
}

QString amountText(const QVariant& v, int decimals, bool thousands)
{
    if (v.metaType() != QMetaType::fromType<Decimal>())
        return v.toString(); // typed over, or a totals text
    // The shell helpers take the number as text, so the Decimal passes through its plain form and
    // not through a double.
    const QString plain = v.value<Decimal>().toString();
    return (thousands ? shell::FormatAmount(plain, decimals) : shell::FormatDecimal(plain, decimals))
        .toString();
}

} // namespace

// The item's length and decimals are read once, here, so a later change to them shows up in a new
// report object and not in this one. Both stores are held by reference and must outlive the
// report.
WithholdingReport::WithholdingReport(WithholdingStore& store, TaxStore& taxStore, ReportContext context,
                                     bool foreign)
    : m_store(store)
    , m_taxStore(taxStore)
    , m_context(std::move(context))
    , m_foreign(foreign)
    , m_item(valueOrLogged(store.withholdingItem(), u"reading the withheld tax item"_s))
{}

// Carries the request's filters together with the operator's rights. Unlike monthRows it does not
// set wholeMonth, so the store also applies its department and taxed-person conditions.
StoredRowsQuery WithholdingReport::query(const CalcRequest& request) const
{
    StoredRowsQuery q;
    q.grade = m_context.grade;
    q.month = m_context.month;
    q.foreign = m_foreign;
    q.checkOnly = request.checkOnly;
    q.deptPrefix = request.dept;
    q.rate = request.rate;
    q.rights = m_context.rights;
    return q;
}

// Answers from stored rows where it finds them. It reaches build when the month holds no row at
// all, seen or unseen by the operator, and the request has no filter and no checkOnly.
CalcResult WithholdingReport::calc(const TaxReportParams& params, const CalcRequest& request)
{
    CalcResult out;
    // A rate of 0 is a filter too: what counts is that the optional is set, not its value.
    const bool filtered = request.dept.has_value() || request.rate.has_value();
    Result<ReportRows> rows = m_store.storedRows(query(request));
    if (!rows.ok()) {
        out.grid = CalcResult::Grid::Reset;
        out.message = failure(rows.error(), u"reading the withholding report"_s);
        return out;
    }
    out.rows = std::move(rows).value();
    if (!out.rows.isEmpty()) {
        if (request.dept)
            out.deptName =
                valueOrLogged(m_store.departmentName(*request.dept), u"reading a department's name"_s).value_or(QString());
        return out;
    }
    // No match under a filter does not prove that the month is unbuilt, so the path must end here
    // and not reach build. Keep leaves the operator the rows that were shown before the filter was
    // tried.
    if (filtered) {
        out.grid = CalcResult::Grid::Keep;
        out.clearCount = m_foreign;
        out.message = information(kNoMatchText, kNoMatchTitle);
        out.result = true;
        return out;
    }
    // The same holds for checkOnly: persons whose income does not exceed the deduction may be
    // stored though none is shown. Here the grid is emptied instead of kept.
    if (request.checkOnly) {
        out.grid = CalcResult::Grid::Reset;
        out.message = information(kNoMatchText, kNoMatchTitle);
        out.result = true;
        return out;
    }
    // Stored rows the operator may not see (or of persons no longer taxed) are
    // still the month's report: it is not built a second time over them.
    // A failure says why and builds nothing: a second build over rows there is worse than none.
    const Result<bool> stored = m_store.hasMonthRows(m_context.grade, m_context.month);
    if (!stored.ok()) {
        out.message = failure(stored.error(), u"looking for the month's withholding rows"_s);
        return out;
    }
    // The result then has no rows and no message: the grid shows an empty report.
    if (*stored)
        return out;
    return build(params, request);
}

// The delete must come first, because calc builds over an empty month and would otherwise just
// show the old rows again. For the same reason a failed delete stops here. The request should
// carry no filter and no checkOnly: calc would find nothing, return before build, and leave the
// month deleted.
CalcResult WithholdingReport::recompute(const TaxReportParams& params, const CalcRequest& request)
{
    if (const Status deleted = m_store.deleteMonth(m_context.grade, m_context.month); !deleted.ok()) {
        CalcResult out;
        out.grid = CalcResult::Grid::Keep;
        out.message = failure(deleted.error(), u"deleting the month's withholding rows"_s);
        return out;
    }
    return calc(params, request);
}

// Computes the whole month in memory before anything is written. A refusal at any person, even the
// last one, therefore leaves the month without rows, and the next calc can start over.
CalcResult WithholdingReport::build(const TaxReportParams& params, const CalcRequest& request)
{
    CalcResult out;
    // Set before the first early return, so that a build that stops leaves the header row alone.
    // It changes to Show once the rows are stored.
    out.grid = CalcResult::Grid::Reset;
    // The rate has to be asked for before TaxRule::load below, which refuses a foreign month that
    // has none. askRate may be empty, and then the stored rate is used as it is.
    if (m_foreign && request.askRate && !request.filterOpen)
        request.askRate();

    IncomeColumns columns;
    columns.grade = m_context.grade;
    columns.month = m_context.month;
    // The store treats item 3 as a case of its own and heeds withholds and smallChange for it;
    // with another item those two flags change nothing.
    columns.itemId = params.miItemId;
    columns.withholds = m_context.withholds;
    columns.smallChange = m_context.smallChange;
    const Result<QList<PayrollIncome>> read = m_store.payrollIncomes(columns);
    if (!read.ok()) {
        out.message = failure(read.error(), u"reading the month's incomes"_s);
        return out;
    }
    const QList<PayrollIncome>& incomes = *read;
    if (incomes.isEmpty()) {
        out.message = information(kNoPayrollText);
        // The foreign report leaves this flag off, since it concerns the local window.
        out.disableLocate = !m_foreign;
        return out;
    }

    const TaxRuleInput input{m_context.grade, m_context.month, m_context.currencyText, m_context.localCurName,
                             m_context.rateMultiply};
    // The rule refuses a foreign month without a rate: the report is then not
    // computed at a made-up rate of 1.
    TaxRule::Loaded loaded = TaxRule::load(m_taxStore, input);
    if (!loaded.rule) {
        out.message = information(loaded.refusal);
        return out;
    }
    const TaxRule& rule = *loaded.rule;
    Decimal rateWB;
    if (m_foreign) {
        // The rule above has just read the same rate; a failure now is logged and shows no rate.
        const Result<std::optional<QVariant>> stored = m_taxStore.monthRate(m_context.grade, m_context.month);
        if (!stored.ok())
            logged(lcTax(), stored.error(), u"reading the month's exchange rate"_s);
        // A failed read, a month without a rate and a value that is no number all end as a default
        // Decimal. That harms no amount: rateWB is merely recorded in the row, while the
        // conversion was done by the rule.
        rateWB = Decimal::fromVariant(stored.valueOr().value_or(QVariant())).value_or(Decimal());
    }
    const int decimals = m_item.decimals;

    QList<WithholdingRow> rows;
    rows.reserve(incomes.size());
    for (const PayrollIncome& p : incomes) {
        const TaxOutcome t = rule.compute(p.amount, p.foreignFlag);
        WithholdingRow w;
        w.person = p.person;
        w.name = p.name;
        w.month = m_context.month;
        w.outlay = t.deduction;
        w.rate = t.rate;
        w.quick = t.quickDeduction;
        if (!m_foreign) {
            // The local report stores the article with a blank behind it, the foreign one without.
            // Code that compares stored articles has to allow for both forms.
            w.article = params.mcSDarticle + u' ';
            w.income = t.income;
            w.taxable = t.taxable;
            w.tax = t.tax;
            // The length counts the characters of the text, decimal point and minus sign included.
            // With a length of 8, "12345.67" has 8 characters and passes, while "123456.78" has 9
            // and ends the build for the whole month. This comes before the negative test, so a
            // negative tax that is too long stops the build as well. An item that is absent or has
            // length 0 sets no limit.
            if (m_item.exists && m_item.length > 0 && w.tax.toString().size() > m_item.length) {
                out.message = ReportMessage{ReportMessage::Icon::Error, kOverflowText, kOverflowTitle};
                return out;
            }
            // A negative tax gives the person no row, and the loop goes on with the next one. A
            // tax of 0 does get a row.
            if (w.tax.isNegative())
                continue;
        } else {
            w.article = params.mcSDarticle;
            w.moneyName = m_context.currencyText;
            w.incomeWB = p.amount;
            w.rateWB = rateWB;
            // The converted income and the foreign tax must fit the amount columns.
            const shell::NumLen income = shell::CheckNumLen(t.income.toString(2));
            const shell::NumLen taxWB = shell::CheckNumLen(t.tax.toString(2));
            // One refused amount ends the whole build, not just this person's row. Nothing has
            // been inserted yet.
            if (income.refused || taxWB.refused) {
                out.message = information(shell::kNumLenRefusedText, shell::kNumLenTitle);
                return out;
            }
            w.income = t.income.round(2);
            w.taxable = t.taxable.round(2);
            // The local tax is rounded to the item's decimals. The foreign tax on the next line is
            // kept as the rule gave it, and format cuts it to those decimals for display.
            w.tax = t.localTax.round(decimals);
            w.taxWB = t.tax;
            // Here the foreign tax decides whether the person gets a row, not the converted local
            // one.
            if (w.taxWB.isNegative())
                continue;
        }
        rows.append(std::move(w));
    }
    // If each tax was negative, rows is empty here. The month then still has no stored rows, and
    // the next unfiltered calc builds it again.
    if (const Status inserted =
            m_store.insertRows(m_context.grade, m_context.accYear, m_context.period, rows, m_foreign);
        !inserted.ok()) {
        out.message = failure(inserted.error(), u"storing the withholding report"_s);
        return out;
    }
    // Set as soon as the rows are stored, so it stays true even when reading them back fails
    // below.
    out.built = true;
    out.grid = CalcResult::Grid::Show;
    // Read back and not shown from memory: the list above covers the whole category, while the
    // query applies the operator's rights, the checkOnly option and the store's order.
    Result<ReportRows> shown = m_store.storedRows(query(request));
    if (!shown.ok()) {
        out.grid = CalcResult::Grid::Reset;
        out.message = failure(shown.error(), u"reading the withholding report"_s);
        return out;
    }
    out.rows = std::move(shown).value();
    return out;
}

// With wholeMonth the store drops its department and taxed-person conditions, but the rights still
// hold. A failed read gives an empty report, which the caller cannot tell from a month without
// rows; the reason is in the log.
ReportRows WithholdingReport::monthRows()
{
    StoredRowsQuery q;
    q.grade = m_context.grade;
    q.month = m_context.month;
    q.foreign = m_foreign;
    q.rights = m_context.rights;
    q.wholeMonth = true;
    Result<ReportRows> rows = m_store.storedRows(q);
    if (!rows.ok()) {
        logged(lcTax(), rows.error(), u"reading the month's withholding rows"_s);
        return {};
    }
    return std::move(rows).value();
}

// The order made here is the order of the grid, and values and totals follow it by index. The
// foreign columns go between the article and the income, with the foreign tax right after the
// local tax.
QList<ReportColumn> WithholdingReport::columns(const QString& titleStr) const
{
    using F = ReportField;
    QList<ReportColumn> c{{F::Person, u"人员编号"_s, 1600, false},
                          {F::Name, u"姓名"_s, 1600, false},
                          {F::Month, u"所得期间"_s, 1000, false},
                          {F::Article, u"所得项目"_s, 1000, false}};
    if (m_foreign)
        c << ReportColumn{F::MoneyName, u"币名"_s, 1600, false}
          << ReportColumn{F::IncomeWB, u"外币收入额合计"_s, 1800, true}
          << ReportColumn{F::RateWB, u"汇率"_s, 1000, true};
    c << ReportColumn{F::Income, u"收入额合计"_s, 1800, true}
      << ReportColumn{F::Outlay, u"减费用额"_s, 1500, true}
      << ReportColumn{F::Taxable, u"应纳税所得额"_s, 1800, true}
      << ReportColumn{F::Rate, u"税率(%)"_s, 1000, true}
      << ReportColumn{F::Quick, u"速算扣除数"_s, 1200, true}
      << ReportColumn{F::Tax, u"扣缴所得税额"_s, 1800, true};
    if (m_foreign)
        c << ReportColumn{F::TaxWB, u"外币扣缴所得税额"_s, 1800, true};
    // Each digit is looked for on its own, so "02" and "20" both add 完税证字号 and then 备注, in this
    // fixed order.
    if (titleStr.contains(u'0'))
        c << ReportColumn{F::EndTaxNum, u"完税证字号"_s, 1300, false};
    if (titleStr.contains(u'1'))
        c << ReportColumn{F::DateTax, u"纳税日期"_s, 1200, false};
    if (titleStr.contains(u'2'))
        c << ReportColumn{F::Remark, u"备注"_s, 1500, false};
    return c;
}

// Gives exactly one value per column, at the same index. The switch has no default, so a new
// ReportField needs a case here; without it the values behind it would move one column to the
// left.
QVariantList WithholdingReport::values(const WithholdingRow& w, const QList<ReportColumn>& columns) const
{
    QVariantList out;
    out.reserve(columns.size());
    const auto d = [](const Decimal& v) {
        return QVariant::fromValue(v);
    };
    for (const ReportColumn& c : columns) {
        switch (c.field) {
        case ReportField::Person:
            out << w.person;
            break;
        case ReportField::Name:
            out << w.name;
            break;
        case ReportField::Month:
            out << w.month;
            break;
        case ReportField::Article:
            out << w.article;
            break;
        case ReportField::MoneyName:
            out << w.moneyName;
            break;
        case ReportField::IncomeWB:
            out << d(w.incomeWB);
            break;
        case ReportField::RateWB:
            out << d(w.rateWB);
            break;
        case ReportField::Income:
            out << d(w.income);
            break;
        case ReportField::Outlay:
            out << d(w.outlay);
            break;
        case ReportField::Taxable:
            out << d(w.taxable);
            break;
        case ReportField::Rate:
            out << d(w.rate);
            break;
        case ReportField::Quick:
            out << d(w.quick);
            break;
        case ReportField::Tax:
            out << d(w.tax);
            break;
        case ReportField::TaxWB:
            out << d(w.taxWB);
            break;
        case ReportField::EndTaxNum:
            out << w.endTaxNum;
            break;
        case ReportField::DateTax:
            // A row without a tax date gives an empty text in place of an invalid date, which
            // format then passes through unchanged.
            out << (w.dateTax.isValid() ? QVariant(w.dateTax) : QVariant(QString()));
            break;
        case ReportField::Remark:
            out << w.remark;
            break;
        }
    }
    return out;
}

// Takes raw values from values() as well as texts that are already finished, since amountText and
// the date case pass a text through. The foreign report shows its amounts without thousands
// separators.
QString WithholdingReport::format(ReportField field, const QVariant& v) const
{
    const int decimals = m_item.decimals;
    switch (field) {
    case ReportField::Income:
    case ReportField::Taxable:
        // Two fixed decimals in the foreign report match the rounding to two places in build. The
        // local one follows the item's decimals.
        return m_foreign ? amountText(v, 2, false) : amountText(v, decimals, true);
    case ReportField::Tax:
    case ReportField::TaxWB:
        return amountText(v, decimals, !m_foreign);
    case ReportField::Outlay:
        // The "Standard" form: thousands separators and two decimals.
        return amountText(v, 2, !m_foreign);
    case ReportField::IncomeWB:
    case ReportField::Rate:
    case ReportField::Quick:
        return amountText(v, 2, false);
    case ReportField::RateWB:
        return decimalText(v);
    case ReportField::DateTax:
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(u"yyyy-MM-dd"_s);
        return v.toString();
    default:
        return v.toString();
    }
}

// An empty report gives an empty list and not a list of blank texts, so a caller must check before
// it indexes by column.
QStringList WithholdingReport::totals(const ReportRows& rows, const QList<ReportColumn>& columns) const
{
    QStringList out;
    if (rows.isEmpty())
        return out;
    // The last row supplies the month, article, currency and rate that the totals row repeats. In
    // a report opened from the database this reads that row's page if it has not been read yet.
    const WithholdingRow& last = rows.constLast();
    const QVariantList lastValues = values(last, columns);
    // The sums were fixed when the rows were opened, so no row has to be read for them.
    const RowTotals& sums = rows.totals();
    const int decimals = m_foreign ? 2 : m_item.decimals;
    const auto total = [&](const Decimal& sum, int places) {
        const QString plain = sum.toString();
        return (m_foreign ? shell::FormatDecimal(plain, places) : shell::FormatAmount(plain, places))
            .toString();
    };
    for (qsizetype i = 0; i < columns.size(); ++i) {
        switch (columns[i].field) {
        case ReportField::Name:
            out << u"合计"_s;
            break;
        case ReportField::Month:
        case ReportField::Article:
        case ReportField::MoneyName:
        case ReportField::RateWB:
            out << format(columns[i].field, lastValues[i]);
            break;
        case ReportField::Income:
            out << total(sums.income, decimals);
            break;
        case ReportField::Outlay:
            out << total(sums.outlay, decimals);
            break;
        case ReportField::Taxable:
            out << total(sums.taxable, decimals);
            break;
        case ReportField::Tax:
            out << total(sums.tax, m_item.decimals);
            break;
        case ReportField::IncomeWB:
            out << total(sums.incomeWB, 2);
            break;
        case ReportField::TaxWB:
            out << total(sums.taxWB, m_item.decimals);
            break;
        // Number, rate, quick deduction and the typed columns have no meaningful sum. The empty
        // text still has to go in, or the texts behind it would land under the wrong columns.
        default:
            out << QString();
            break;
        }
    }
    return out;
}

// The lookup is handed over as a callback bound to this report's category and month. When it fails
// the callback answers with an empty list, the same as for a number nobody has.
LocateOutcome WithholdingReport::locateByNumber(const QString& number, const QStringList& gridNumbers)
{
    return personlocate::byNumber(
        number, [this](const QString& n) {
            return valueOrLogged(m_store.activeNumbers(m_context.grade, m_context.month, n), u"locating a person"_s);
        },
        gridNumbers, kReportTitle);
}

// A name can belong to several persons, so the lookup may give several numbers, and the grid's
// names go along with its numbers.
LocateOutcome WithholdingReport::locateByName(const QString& name, const QStringList& gridNumbers,
                                              const QStringList& gridNames)
{
    return personlocate::byName(
        name, [this](const QString& n) {
            return valueOrLogged(m_store.activeNumbersByName(m_context.grade, m_context.month, n),
                                 u"locating a person"_s);
        },
        gridNumbers, gridNames, kReportTitle);
}

std::optional<QDate> WithholdingReport::typedDate(const QString& text, const QDate& fallback,
                                                  const std::function<QDate(const QString&)>& parseDate)
{
    // Blanks alone count as empty, so they give the fallback date and not a refusal.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    // Without a parser the ISO form is read: "2024-03-05" gives a date, while "2024-13-05" has no
    // such month and gives nullopt.
    const QDate d = parseDate ? parseDate(t) : QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Rates with the texts 5 and 10 give "0", "5 %" and "10 %". The blank before the percent sign is
// what rateOfEntry splits at, so the two functions must change together.
QStringList rateEntries(const QList<Decimal>& rates)
{
    QStringList out{u"0"_s};
    for (const Decimal& r : rates)
        out << r.toString() + u" %"_s;
    return out;
}

// "5 %" gives 5, and "0", which has no blank, is read whole. Text that is no number gives a
// default Decimal and no error.
Decimal rateOfEntry(const QString& entry)
{
    return Decimal::fromText(entry.section(u' ', 0, 0)).value_or(Decimal());
}

// Goes by position and not by the order of ticking: {2, 0} gives "02". A position ticked twice
// appears once, and one outside 0 to 2 is dropped.
QString titleStrOf(const QList<int>& ticked)
{
    QString out;
    for (int i = 0; i < 3; ++i)
        if (ticked.contains(i))
            out += QString::number(i);
    return out;
}

} // namespace wj::tax
