/*
 * Holds the state and the rules behind the options dialog, from loading the fields to saving them.
 * load fills the public fields from the run's open grade, the store and the portal; the dialog
 * edits them through the small setters, and save validates, asks, writes and finally updates the
 * run. write does all the database work in one transaction, and afterCommit changes the shared
 * grade, login and menus only when that succeeded. Flags go to every category in scope, while
 * rates and currency go to the single category that number() names. load has to run before save,
 * since save relies on the enabled flags and the remembered mode.
 */
#include "setup/options.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/categoryenv.h"
#include "shell/monthwrite.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/moduleregistries.h"
#include "shell/stringtable.h"
#include "shell/statustexts.h"

#include <QRegularExpression>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAccountRow = u"000"_s;
const QString kSummary = u"998"_s;

// Digits with an optional point, or thousands commas between groups of three before it.
const QRegularExpression kRateText(u"^(?:\\d+|\\d{1,3}(?:,\\d{3})+)(?:\\.\\d*)?$|^\\.\\d+$"_s);

} // namespace

// An empty text and "0" both give 0, so a caller that has to tell them apart must look at the text
// itself, as ratesValid does. "1,234.5" gives 1234.5, and ".5" and "5." are accepted too.
std::optional<double> rateNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (!kRateText.match(t).hasMatch())
        return std::nullopt;
    return QString(t).remove(u',').toDouble();
}

QString rateText(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull() || stored.toDouble() == 0)
        return {};
    // Six decimals are written first and the padding is cut afterwards: 6.5 goes from "6.500000"
    // to "6.5". The cutting stops at the point, so 100 becomes "100." and then "100", keeping its
    // own zeros.
    QString text = QString::number(stored.toDouble(), 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

int Options::helpContext(int tab)
{
    static const int contexts[] = {36150100, 36150200, 36150300, 36150400};
    return tab >= 0 && tab < 4 ? contexts[tab] : 0;
}

// The environment is kept by reference and its database is dereferenced here, so env must outlive
// this object and env.db must already be set.
Options::Options(CategoryEnv& env, Portal portal)
    : m_env(env)
    , m_portal(std::move(portal))
    , m_store(*env.db)
{}

bool Options::categoryOpen() const
{
    return m_env.login && m_env.login->gbGradeOpen;
}

// Without a grade in the environment the account row '000' stands in, so rates and currency are
// then read from and written to that row.
QString Options::number() const
{
    return m_env.grade ? m_env.grade->cWjGradeNum : kAccountRow;
}

// Judges the currency stored in the run's grade, not the one now chosen in the dialog. The two can
// differ until afterCommit copies the choice over.
bool Options::localCurrency() const
{
    return m_env.login && m_env.grade && !m_env.login->gcLocalCurName.isEmpty() &&
           m_env.grade->cMoney.contains(m_env.login->gcLocalCurName);
}

// Looks at the open category alone, or at the whole scope when none is open. One category with
// persons is enough to lock the length for all of them.
bool Options::hasPersons()
{
    const Result<QStringList> scope = m_store.scope(categoryOpen() ? number() : QString());
    if (!scope.ok())
        logged(lcSetup(), scope.error(), u"categories of the options"_s);
    return m_store.hasPersons(scope.valueOr());
}

// Needs m_env.grade to be set. The order matters: the currency must be known before the rates, as
// its name is what the portal is asked for, and m_lengthEnabled must be known before
// m_ratesEditable.
void Options::load()
{
    const shell::Grade& g = *m_env.grade;
    smallChange = g.bInteger;
    unit = g.bInteger ? g.iInteger_DW : 0;
    withholdTax = g.bMinus_tax;
    psnLen = QString::number(g.iPsn_len);
    m_lengthEnabled = !hasPersons();

    m_wasSingle = m_env.login && m_env.login->gbOnlyGrade;
    single = m_wasSingle;
    if (m_wasSingle) {
        // Leaving single mode needs departments in the account.
        m_modeEnabled = m_store.hasDepartments();
    } else {
        const Result<QStringList> rows = m_store.accountRows();
        if (!rows.ok())
            logged(lcSetup(), rows.error(), u"categories of the account"_s);
        // Going to single mode is offered only when the account has exactly two rows and the
        // second is '001'. The rows come sorted by number, so a further category such as '002'
        // makes three rows and blocks it. A failed read blocks it too.
        m_modeEnabled = rows.ok() && rows->size() == 2 && rows->at(1) == u"001"_s;
    }

    m_currencies = m_portal.currencies ? m_portal.currencies() : QStringList();
    if (m_env.login)
        m_currencies.prepend(m_env.login->gcLocalCurName + u' ' + m_env.login->gcLocalCurCode);
    // A stored currency that is no longer in the list falls back to the first entry, which is the
    // local currency when a login is present.
    currency = m_currencies.contains(g.cMoney) ? g.cMoney : m_currencies.value(0);
    m_currencyEnabled = true;

    const int year = m_env.accountYear();
    const Result<QMap<QString, QVariant>> read = m_store.rates(number());
    if (!read.ok())
        logged(lcSetup(), read.error(), u"exchange rates of the category"_s);
    const QMap<QString, QVariant> stored = read.valueOr();
    const QString name = currency.section(u' ', 0, 0);
    rates.clear();
    for (int month = 1; month <= 12; ++month) {
        // The month is padded to two digits, as in "2024.03", to match the keys the store returns.
        const QString text = u"%1.%2"_s.arg(year).arg(month, 2, 10, QChar(u'0'));
        QString rate;
        // One stored rate is enough to keep the portal out: with only March stored, the other
        // eleven months stay empty. The portal fills the grid only when nothing is stored at all.
        if (!stored.isEmpty())
            rate = rateText(stored.value(text));
        else if (m_portal.rateFromPortal && m_portal.exchangeRate)
            rate = rateText(m_portal.exchangeRate(name, month));
        rates.append({text, rate});
    }
    // Rates can be edited while there are no persons yet, or whenever the category is kept in a
    // foreign currency.
    m_ratesEditable = m_lengthEnabled || !localCurrency();
}

void Options::setSmallChange(bool on)
{
    smallChange = on;
    unit = on ? 2 : 0;
}

// A step that would leave 1 to 10, or a text that is no whole number, changes nothing: 10 plus 1
// stays 10.
void Options::stepLength(int delta)
{
    bool ok = false;
    const int length = psnLen.trimmed().toInt(&ok);
    if (ok && length + delta >= 1 && length + delta <= 10)
        psnLen = QString::number(length + delta);
}

// Also the length check of save. The text is replaced by "1" on a refusal, so the same check
// passes the next time if the user changes nothing.
bool Options::lengthLeave()
{
    m_notice = {};
    bool ok = false;
    const int length = psnLen.trimmed().toInt(&ok);
    if (ok && length >= 1 && length <= 10)
        return true;
    m_notice = Notice::info(u"人员长度不能为空、0、大于10或负数，请输入人员长度。"_s, title());
    psnLen = u"1"_s;
    return false;
}

// An empty cell passes as no rate, but a typed "0" is refused although rateNumber gives 0 for
// both. The first bad month ends the check.
bool Options::ratesValid()
{
    for (const RateRow& row : rates) {
        const std::optional<double> rate = rateNumber(row.rate);
        if (!rate || (!row.rate.trimmed().isEmpty() && *rate <= 0)) {
            m_notice = Notice::error(u"月份 "_s + row.month + u" 的汇率必须是大于零的数值，请重新输入。"_s, title());
            return false;
        }
    }
    return true;
}

// Only the first rate above the limit is replaced: by an empty cell when the tab is left, by "1"
// on saving. Texts that are no number count as 0 here and are left to ratesValid.
bool Options::ratesInRange(bool setToOne)
{
    for (RateRow& row : rates)
        if (rateNumber(row.rate).value_or(0) > kMaxRate) {
            m_notice = Notice::error(u" 输入的汇率超界，请重新输入。 "_s, title());
            row.rate = setToOne ? u"1"_s : QString();
            return false;
        }
    return true;
}

// Returns the tab to show, so a refusal answers with the tab the user came from. Leaving the rates
// is checked first, before the target tab is looked at.
int Options::changeTab(int from, int to)
{
    m_notice = {};
    if (from == RatesTab && !ratesInRange(false))
        return RatesTab;
    // Persons may have been added since load, so the length lock is worked out again each time the
    // tab is entered.
    if (to == ParamsTab)
        m_lengthEnabled = !hasPersons();
    // With persons present the currency is locked, and a category in the local currency is kept
    // off the rates tab altogether.
    if (to == RatesTab && hasPersons()) {
        m_currencyEnabled = false;
        if (localCurrency()) {
            m_notice = Notice::info(u"该工资类别不是外币工资类别！"_s, title());
            return from;
        }
    }
    return to;
}

// Takes the rate from the portal after a confirmation, or from the reference dialog when the
// portal does not supply rates. Rows start at 0 and months at 1, so row 2 asks for March.
bool Options::referenceRate(int row, const Ask& ask, const Reference& reference)
{
    if (row < 0 || row >= rates.size())
        return false;
    const QString name = currency.section(u' ', 0, 0);
    if (m_portal.rateFromPortal) {
        if (!ask || !ask(u"是否覆盖当前汇率？   "_s, QString()) || !m_portal.exchangeRate)
            return false;
        rates[row].rate = rateText(m_portal.exchangeRate(name, row + 1));
        return true;
    }
    if (currency.isEmpty() || !reference)
        return false;
    const std::optional<QString> chosen = reference(rates.at(row).month, name);
    if (!chosen)
        return false;
    rates[row].rate = *chosen;
    return true;
}

// Runs inside write's transaction, and the order counts: the fixed items must exist before the tax
// joins the deduction formula, and both must be in place before the items are applied again.
Status Options::applyItems(const QString& category, const CategoryFlags& flags)
{
    // Without the run's registries (a test that leaves them out) the items are not touched.
    const shell::OptionItemHooks hooks =
        m_env.registries ? m_env.registries->optionItems() : shell::OptionItemHooks{};
    if (hooks.ensureFixedItems)
        if (Status s = hooks.ensureFixedItems(*m_env.db, category, {flags.withholdTax, flags.smallChange}); !s.ok())
            return s;
    if (flags.withholdTax)
        if (Status s = m_store.appendTaxToDeductions(category); !s.ok())
            return s;
    if (!hooks.reapplyItems || !m_env.login)
        return {};
    std::optional<shell::AccountRow> row = shell::readAccountRow(*m_env.db, category);
    if (!row)
        return Error::database(m_env.db->lastError());
    // The category as it will be open after the save.
    shell::Grade grade = row->grade;
    grade.cWjGradeNum = category;
    grade.bInteger = flags.smallChange;
    grade.iInteger_DW = flags.smallChange ? flags.unit : 0;
    grade.bMinus_tax = flags.withholdTax;
    return hooks.reapplyItems(*m_env.db, grade, *m_env.login, m_env.login->gbOnlyGrade);
}

// Needs the registries and a set calculationRecord hook, which write checks first. It is called
// before and after the changes, and the two results are compared month by month.
Result<Options::Records> Options::calculationRecords(const QStringList& categories)
{
    const auto& record = m_env.registries->optionItems().calculationRecord;
    Records records;
    for (const QString& category : categories) {
        const Result<QList<int>> months = m_store.markedOpenMonths(category);
        if (!months.ok())
            return months.error();
        for (const int month : *months) {
            const Result<QString> r = record(*m_env.db, category, month);
            if (!r.ok())
                return r.error();
            records.insert({category, month}, *r);
        }
    }
    return records;
}

Status Options::write()
{
    db::SuiteDatabase& db = *m_env.db;
    return db::withTransaction(db, [&]() -> Status {
        // A locked length goes in as 0, which writeFlags takes as leaving the column alone.
        CategoryFlags flags{smallChange, smallChange ? unit : 0, withholdTax,
                            m_lengthEnabled ? psnLen.trimmed().toInt() : 0};
        const Result<QStringList> scope = m_store.scope(categoryOpen() ? number() : QString());
        if (!scope.ok())
            return scope.error();
        QStringList categories = *scope;
        // The account row still gets the flags through scope, but it is left out of the comparison
        // and the clearing of marks.
        categories.removeAll(kAccountRow);
        // What the marked months calculate with before the save: a save that
        // leaves it as it was (确定 with nothing changed, or only the mode
        // switched) takes no mark.
        const bool recorded = m_env.registries && m_env.registries->optionItems().calculationRecord;
        Records before;
        if (recorded) {
            Result<Records> read = calculationRecords(categories);
            if (!read.ok())
                return read.error();
            before = std::move(read.value());
        }
        // The items follow tax and small change alone: a category whose two
        // stay as stored keeps its items and formulas as they are, whichever
        // program made them.
        QStringList itemsFollow;
        for (const QString& category : *scope) {
            // The stored flags must be read before writeFlags runs. Afterwards they would equal
            // the new ones and no category would have its items applied again.
            const Result<CategoryFlags> stored = m_store.flags(category);
            if (!stored.ok())
                return stored.error();
            if (stored->withholdTax != flags.withholdTax || stored->smallChange != flags.smallChange)
                itemsFollow << category;
            if (Status s = m_store.writeFlags(category, flags); !s.ok())
                return s;
        }
        if (single != m_wasSingle)
            if (Status s = m_store.writeSingleMode(single); !s.ok())
                return s;
        QList<std::pair<QString, double>> values;
        for (const RateRow& r : rates)
            values.append({r.month, rateNumber(r.rate).value_or(0)});
        if (Status s = m_store.writeRates(number(), values); !s.ok())
            return s;
        if (Status s = m_store.writeCurrency(number(), currency); !s.ok())
            return s;
        // The account row holds no payroll data, and each summary rebuilds the items of '998'.
        for (const QString& category : std::as_const(itemsFollow))
            if (category != kAccountRow && category != kSummary)
                if (Status applied = applyItems(category, flags); !applied.ok())
                    return applied;
        // Small change, tax and rates decide what every open month of each
        // category written calculates to, as the database holds the months now.
        if (recorded) {
            const Result<Records> after = calculationRecords(categories);
            if (!after.ok())
                return after.error();
            QStringList changed;
            // Every month that had a record before is compared with its record now. A category
            // with changes in both months 4 and 5 is listed once.
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                if (after->value(it.key()) != it.value() && !changed.contains(it.key().first))
                    changed << it.key().first;
            categories = changed;
        }
        // Without the record hook nothing could be compared, so categories still holds the whole
        // scope except '000'; with it, only those whose result changed.
        return shell::clearOpenMonthsMarks(db, categories, shell::MarksTaken::Both);
    });
}

// Checks run from cheap to final: length, rates, the question, then the write. Nothing is stored
// before all of them pass, and refusedTab stays -1 unless a field check failed.
Options::Save Options::save(const Ask& ask)
{
    m_notice = {};
    m_refusedTab = -1;
    if (m_lengthEnabled && !lengthLeave()) {
        m_refusedTab = ParamsTab;
        return Save::Refused;
    }
    // ratesValid comes first so that the range check meets only proper numbers.
    if (!ratesValid() || !ratesInRange(true)) {
        m_refusedTab = RatesTab;
        return Save::Refused;
    }
    // With no category open the flags overwrite those of every category in scope, so the user has
    // to agree. A missing ask counts as a no.
    if (!categoryOpen() &&
        (!ask || !ask(u"系统将统一各工资类别的参数为当前状态。 \r\n是否继续？"_s, u"工资管理"_s)))
        return Save::Declined;
    if (const Status written = write(); !written.ok()) {
        m_notice = Notice::saveFailed(u"选项保存失败："_s,
                                      shell::failureText(lcSetup(), written.error(), u"saving the options"_s), title());
        return Save::Failed;
    }
    afterCommit();
    return Save::Saved;
}

// Brings the run in line with what write has just stored, so it may run only after the commit. The
// mode part is skipped when the mode did not change.
void Options::afterCommit()
{
    shell::Grade& g = *m_env.grade;
    g.bInteger = smallChange;
    g.iInteger_DW = smallChange ? unit : 0;
    g.bMinus_tax = withholdTax;
    if (m_lengthEnabled)
        g.iPsn_len = psnLen.trimmed().toInt();
    g.cMoney = currency;
    shell::LoginContext& login = *m_env.login;
    if (m_env.rateMultiply)
        login.gbRateMultiply = m_env.rateMultiply(g.currencyName());
    if (single == m_wasSingle)
        return;
    login.gbOnlyGrade = single;
    shell::MenuStates* menus = m_env.menus;
    if (!single) {
        if (menus) {
            menus->SetPortalMenuVisible(u"WA01"_s, true);
            menus->ShowCategoryCommands(true);
            m_env.setMenu(u"mnuPsnCopy"_s, true);
            menus->SetNoGradeMenus();
        }
        // Back in multiple mode no category is open until the user picks one.
        login.gbGradeOpen = false;
        if (!login.gbHasGrade)
            m_env.setMenu(u"mnuOpen"_s, false);
    } else {
        if (menus) {
            menus->ShowCategoryCommands(false);
            m_env.setMenu(u"mnuPsnCopy"_s, false);
            menus->model().setText(u"mnuDeptSel"_s, shell::resString(86));
            menus->AfterMenuChange();
        }
        if (!login.gcAccountName.isEmpty())
            login.gcAccName = login.gcAccountName;
    }
    if (m_env.setMainCaption)
        m_env.setMainCaption(u"工资"_s);
}

} // namespace wj::setup
