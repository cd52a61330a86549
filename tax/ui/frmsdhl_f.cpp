/*
 * Asks for one month's exchange rate and hands it back through a Decimal owned by the caller.
 * Construction builds the widgets and loads the month straight away, so that Decimal holds the
 * loaded rate before the dialog is shown. Keys and keyboard pastes meet the event filter first,
 * and the line edit's validator checks user edits after it, with the same limit on decimals. OK
 * passes the raw text to MonthRateLogic::confirm; a Closed or Saved outcome writes the rate back
 * and ends the dialog, while the other outcomes keep it open.
 */
#include "tax/ui/frmsdhl_f.h"

#include "platform/ui/messageservice.h"
#include "tax/taxrule.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace, which is
// why this wrapper stands at global scope.
inline void initTaxResources()
{
    Q_INIT_RESOURCE(tax);
}

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using ui::MessageService;

namespace {

// Text pasted or dropped by mouse: digits and one point with the currency's
// decimals at most. (Backspace may leave a leading point, which the key
// filter allows, so that is not refused here.)
class RateValidator : public QValidator
{
public:
    RateValidator(int decimals, QObject* parent)
        : QValidator(parent)
        , m_decimals(decimals)
    {}
    // With 4 decimals, "7.1234" has its point at 1 and 6 - 1 - 1 = 4 digits after it, so it
    // passes; "7.12345" gives 5 and is Invalid. Empty text passes. Intermediate is never returned,
    // so a bad edit is refused outright instead of waiting for more input.
    State validate(QString& input, int&) const override
    {
        const qsizetype point = input.indexOf(u'.');
        if (point >= 0 && (input.indexOf(u'.', point + 1) >= 0 || input.size() - point - 1 > m_decimals))
            return Invalid;
        for (const QChar c : input)
            if (c != u'.' && !(c.unicode() >= u'0' && c.unicode() <= u'9'))
                return Invalid;
        return Acceptable;
    }

private:
    int m_decimals;
};

} // namespace

// The store and miRate are kept as references, so both must outlive the dialog.
frmSDHL_f::frmSDHL_f(RateStore& store, RateMonth month, int rateDecimals, RateReference reference,
                     Decimal& miRate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_store(store)
    , m_month(std::move(month))
    , m_rateDecimals(rateDecimals)
    , m_reference(std::move(reference))
    , m_miRate(miRate)
{
    initTaxResources();
    setObjectName(u"frmSDHL_f"_s);
    setWindowTitle(u"输入汇率"_s);

    auto* label1 = new QLabel(u"核算币别为："_s, this);
    label1->setObjectName(u"Label1"_s);
    m_title = new QLabel(this);
    m_title->setObjectName(u"lblTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    auto* label3 = new QLabel(u"在进行数据处理前请输入汇率："_s, this);
    label3->setObjectName(u"Label3"_s);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(u"txtHL"_s);
    m_rate->setValidator(new RateValidator(m_rateDecimals, m_rate));
    m_rate->installEventFilter(this);
    m_reference_button = new QPushButton(this);
    m_reference_button->setObjectName(u"cmdCZ"_s);
    m_reference_button->setIcon(QIcon(u":/tax/1230.png"_s));
    // Push buttons in a QDialog are auto-default: with the focus here, Enter would press this
    // button instead of OK.
    m_reference_button->setAutoDefault(false);
    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rate, 1);
    rateRow->addWidget(m_reference_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(m_title);
    layout->addWidget(label3);
    layout->addLayout(rateRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    setFixedSize(300, 170);

    connect(m_ok, &QPushButton::clicked, this, &frmSDHL_f::cmdOK_Click);
    connect(m_reference_button, &QPushButton::clicked, this, &frmSDHL_f::cmdCZ_Click);
    // Runs last because it fills the widgets made above.
    Form_Load();
}

// The rate reaches the caller's variable here, even if the dialog is never shown. A missing
// currency is reported during construction. A month that is not editable locks the field and the
// reference button, but OK stays enabled.
void frmSDHL_f::Form_Load()
{
    m_title->setText(m_month.currencyText);
    const MonthRateLogic::Loaded loaded = MonthRateLogic::load(m_store, m_month);
    if (!loaded.missingCurrency.isEmpty())
        MessageService::current().inform(loaded.missingCurrency);
    m_rate->setText(loaded.text);
    m_miRate = loaded.rate;
    m_rate->setEnabled(loaded.editable);
    m_reference_button->setEnabled(loaded.editable);
}

// Returning true swallows the key before the line edit sees it.
bool frmSDHL_f::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_rate && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            QString after = m_rate->text();
            // Builds the text as it would be after the paste. With "7.25", "25" selected and "3"
            // on the clipboard, the result is "7.3". Without a selection the start is -1 and the
            // length 0, so the text is inserted at the cursor.
            after.replace(m_rate->selectionStart() < 0 ? m_rate->cursorPosition() : m_rate->selectionStart(),
                          m_rate->selectedText().size(), QGuiApplication::clipboard()->text());
            return !MonthRateLogic::acceptsText(after, m_rateDecimals);
        }
        QChar c;
        // Backspace carries no printable text, so without this case it would fall to the last
        // branch and skip the key rule.
        if (key->key() == Qt::Key_Backspace)
            c = u'\b';
        else if (!key->text().isEmpty() && key->text()[0].isPrint())
            c = key->text()[0];
        else
            return false; // Enter, Tab, arrows: not typed characters
        return !MonthRateLogic::acceptsKey(m_rate->text(), c, m_rateDecimals);
    }
    return QDialog::eventFilter(watched, event);
}

// The result is not Accepted until done(Accepted) sets it, so earlier close requests are ignored.
void frmSDHL_f::closeEvent(QCloseEvent* event)
{
    if (result() != Accepted)
        event->ignore();
}

// Both sources change just the text in the field; nothing is stored until OK.
void frmSDHL_f::cmdCZ_Click()
{
    const QString name = m_month.currencyName();
    if (m_reference.rateFromPortal && m_reference.rateFromPortal()) {
        if (!MessageService::current().ask(u"是否覆盖当前汇率？   "_s))
            return;
        if (m_reference.exchangeRate) {
            const std::optional<Decimal> rate =
                Decimal::fromDouble(m_reference.exchangeRate(name, 2, m_month.month));
            // A value that cannot be turned into a Decimal empties the field.
            m_rate->setText(rate ? rate->toString() : QString());
        }
        return;
    }
    if (TaxRule::isLocalCurrency(m_month.currencyText, m_month.localCurName) || !m_reference.reference)
        return;
    // The period is not padded: year 2024 and month 3 give "2024.3".
    const std::optional<QString> chosen =
        m_reference.reference(u"%1.%2"_s.arg(m_month.accYear).arg(m_month.month), name);
    if (chosen)
        m_rate->setText(*chosen);
}

// After Refused or Failed the caller's variable keeps the rate it got on loading.
void frmSDHL_f::cmdOK_Click()
{
    using Kind = MonthRateLogic::Confirmed::Kind;
    const MonthRateLogic::Confirmed outcome = MonthRateLogic::confirm(m_store, m_month, m_rate->text());
    switch (outcome.kind) {
    case Kind::Refused:
        MessageService::current().inform(outcome.message, kTaxTitle);
        m_rate->setFocus();
        return;
    case Kind::Failed:
        MessageService::current().error(outcome.message, kTaxTitle);
        m_rate->setFocus();
        return;
    case Kind::Closed:
    case Kind::Saved:
        m_miRate = outcome.rate;
        done(Accepted);
        return;
    }
}

} // namespace wj::tax
