#pragma once

#include "platform/core/result.h"
#include "setup/optionsstore.h"
#include "setup/setupnotice.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace wj::setup {

struct CategoryEnv;

// The logic of "选项": small change, tax withholding, the person-number length,
// single or multiple categories, the currency and the monthly rates of the open
// category, or of every category when none is open. "确定" checks everything
// first and then writes in one transaction; the run's settings and menus
// change only after the commit.
class Options
{
public:
    enum Tab
    {
        SmallChangeTab = 0,
        TaxTab = 1,
        ParamsTab = 2,
        RatesTab = 3
    };
    enum class Save
    {
        Saved,
        Declined,
        Refused,
        Failed
    };

    // What the dialog asks of the portal.
    struct Portal
    {
        std::function<QStringList()> currencies; // the foreign ones, "name code"
        std::function<double(const QString& name, int month)> exchangeRate;
        bool rateFromPortal = false;
    };
    struct RateRow
    {
        QString month; // "yyyy.mm"
        QString rate;  // as shown; empty for none
    };
    // A yes/no question: (text, title), true on Yes.
    using Ask = std::function<bool(const QString& text, const QString& title)>;
    // The portal's reference for a month and currency: the rate chosen, if any.
    using Reference = std::function<std::optional<QString>(const QString& month, const QString& currency)>;

    static QString title() { return QStringLiteral("参数修改"); }
    static int helpContext(int tab);
    static constexpr double kMaxRate = 99999999;

    Options(CategoryEnv& env, Portal portal);

    void load();

    // The dialog's fields.
    bool smallChange = false;
    int unit = 0; // 1 元, 2 角, 3 分
    bool withholdTax = false;
    QString psnLen;
    bool single = false;
    QString currency;
    QList<RateRow> rates;

    bool lengthEnabled() const { return m_lengthEnabled; }
    bool modeEnabled() const { return m_modeEnabled; }
    bool ratesEditable() const { return m_ratesEditable; }
    bool currencyEnabled() const { return m_currencyEnabled; }
    const QStringList& currencies() const { return m_currencies; }
    const Notice& notice() const { return m_notice; }

    // Ticking "扣零" selects "扣零至角"; clearing it clears the choice.
    void setSmallChange(bool on);
    // The up-down: the length within 1 to 10.
    void stepLength(int delta);
    // The length box lost the focus; false (with the notice) after it became "1".
    bool lengthLeave();
    // The tab shown after a change from one tab to another, with the notice of a refusal.
    int changeTab(int from, int to);
    // The grid's request for a rate in row; true when the cell changed.
    bool referenceRate(int row, const Ask& ask, const Reference& reference);
    // "确定". Declined and Refused keep the dialog open; so does Failed, whose
    // notice carries the database's reason. refusedTab tells where to go.
    Save save(const Ask& ask);
    int refusedTab() const { return m_refusedTab; }

private:
    bool categoryOpen() const;
    QString number() const;
    bool localCurrency() const;
    bool hasPersons();
    // Every rate is empty (none) or a number above 0; else the notice names the month.
    bool ratesValid();
    bool ratesInRange(bool setToOne);
    // The calculation's record of each marked open month, by category and month.
    using Records = QMap<std::pair<QString, int>, QString>;
    Result<Records> calculationRecords(const QStringList& categories);
    Status write();
    Status applyItems(const QString& category, const CategoryFlags& flags);
    void afterCommit();

    CategoryEnv& m_env;
    Portal m_portal;
    OptionsStore m_store;
    QStringList m_currencies;
    bool m_lengthEnabled = false;
    bool m_modeEnabled = false;
    bool m_ratesEditable = true;
    bool m_currencyEnabled = true;
    bool m_wasSingle = false;
    int m_refusedTab = -1;
    Notice m_notice;
};

// A stored rate as the grid shows it: empty for none or 0, "0.5" for a half.
QString rateText(const QVariant& stored);
// A rate as typed: 0 for an empty text (none), thousands commas between groups of
// three allowed ("1,234.5"); nothing for a text that is no such number ("abc", "-5", "7,1").
std::optional<double> rateNumber(const QString& text);

} // namespace wj::setup
