/*
 * Shows the settings for small change, tax withholding, category count with person number length,
 * and exchange rates on four tabs, and saves them on 确定. The widgets hold no rules: m_logic
 * decides, and the dialog carries values to it and back. Tab changes, rate references and the save
 * follow one path: takeFields copies the widgets into m_logic, a call on m_logic judges them, and
 * showState repaints from the result. takeFields has to come first there, because showState
 * overwrites the fields and would drop what was just entered. m_tab holds the tab that m_logic
 * last agreed to, which can differ for a moment from the one the tab widget shows.
 */
#include "setup/ui/frmbztsz_f.h"

#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/settingsui.h"
#include "shell/ui/windowhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

// Wrapping lets the long explanations fit the fixed dialog width instead of forcing their page
// wider.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A rate cell takes digits, one point and thousands commas; the save judges the number.
class RateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator hangs on the editor and goes with it. It filters the characters while typing:
    // "1,234.5" can be entered, a second point as in "1.2.3" cannot, and an empty cell or a lone
    // "." still passes, so the text need not be a number yet.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(u"txtRate"_s);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9,]*\\.?[0-9]*"_s), edit));
        return edit;
    }
};

} // namespace

// Builds the widgets first, then the connections, and loads m_logic last, so that the first
// showState finds each widget in place.
frmbztsz_f::frmbztsz_f(CategoryEnv& env, Options::Portal portal, Options::Reference reference,
                       QWidget* parent)
    : QDialog(parent)
    , m_logic(env, std::move(portal))
    , m_reference(std::move(reference))
{
    setObjectName(u"frmbztsz_f"_s);
    setWindowTitle(u"选项"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedTwips(this, 5640, 3660);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"SSTab1"_s);

    auto* page0 = new QWidget;
    m_chkInteger = new QCheckBox(u"扣零"_s, page0);
    m_chkInteger->setObjectName(u"chkInteger"_s);
    const char16_t* unitNames[] = {u"optYuan", u"optJiao", u"optFen"};
    const char16_t* unitTexts[] = {u"扣零至元", u"扣零至角", u"扣零至分"};
    auto* units = new QButtonGroup(page0);
    auto* l0 = new QGridLayout(page0);
    l0->addWidget(note(u"说明："_s, page0), 0, 0, Qt::AlignTop);
    auto* explanation = note(u"扣零处理将零头扣下，积累取整，并于下次发工资时补上。"_s, page0);
    // Reserves two text lines plus a margin, so the wrapped explanation is not squeezed to one
    // line by the grid.
    explanation->setMinimumHeight(explanation->fontMetrics().height() * 2 + 4);
    l0->addWidget(explanation, 0, 1, 1, 2);
    l0->addWidget(m_chkInteger, 1, 0);
    for (int i = 0; i < 3; ++i) {
        m_units[i] = new QRadioButton(QString::fromUtf16(unitTexts[i]), page0);
        m_units[i]->setObjectName(QString::fromUtf16(unitNames[i]));
        // The ids run from 1 to 3 like m_logic.unit, where 0 stands for no choice: 扣零至角 is index 1
        // and unit 2.
        units->addButton(m_units[i], i + 1);
        l0->addWidget(m_units[i], 2 + i, 1);
    }
    m_tabs->addTab(page0, u"扣零设置"_s);

    auto* page1 = new QWidget;
    m_chkTax = new QCheckBox(u"从工资中代扣个人所得税"_s, page1);
    m_chkTax->setObjectName(u"chkTax"_s);
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(m_chkTax);
    l1->addWidget(note(u"说明："_s, page1));
    l1->addWidget(note(u"* 代扣个人所得税：是否从工资中扣除个人所得税。"_s, page1));
    l1->addStretch();
    m_tabs->addTab(page1, u"扣税设置"_s);

    auto* page2 = new QWidget;
    m_single = new QRadioButton(u"单个"_s, page2);
    m_single->setObjectName(u"optSingle"_s);
    m_multi = new QRadioButton(u"多个"_s, page2);
    m_multi->setObjectName(u"optMulti"_s);
    m_psnLen = new QLineEdit(page2);
    m_psnLen->setObjectName(u"txtPsnLen"_s);
    // The length changes through the arrow buttons, not by typing. A read-only field can still
    // take the focus, so its FocusOut reaches eventFilter.
    m_psnLen->setReadOnly(true);
    m_psnLen->setAlignment(Qt::AlignRight);
    m_psnLen->setFixedWidth(36);
    m_psnLen->installEventFilter(this);
    m_up = new QPushButton(u"▲"_s, page2);
    m_up->setObjectName(u"UpDown1Up"_s);
    m_down = new QPushButton(u"▼"_s, page2);
    m_down->setObjectName(u"UpDown1Down"_s);
    for (QPushButton* b : {m_up, m_down}) {
        b->setFixedWidth(20);
        // Without this an arrow button holding the focus would become the dialog's default, and
        // Enter would step the length instead of pressing 确定.
        b->setAutoDefault(false);
    }
    auto* l2 = new QGridLayout(page2);
    l2->addWidget(note(u"请选择本账套所需处理的工资类别个数："_s, page2), 0, 0, 1, 4);
    l2->addWidget(m_single, 1, 1);
    l2->addWidget(m_multi, 1, 2);
    l2->addWidget(note(u"人员编码长度："_s, page2), 2, 0);
    auto* length = new QHBoxLayout;
    length->setSpacing(0);
    length->addWidget(m_psnLen);
    length->addWidget(m_up);
    length->addWidget(m_down);
    length->addStretch();
    l2->addLayout(length, 2, 1, 1, 3);
    l2->addWidget(note(u"说明："_s, page2), 3, 0);
    l2->addWidget(note(u"  人员编码可自由定义位长，但总长不能超过10位。"_s, page2), 3, 1, 1, 3);
    m_tabs->addTab(page2, u"参数设置"_s);

    auto* page3 = new QWidget;
    m_currency = new QComboBox(page3);
    m_currency->setObjectName(u"cboMoney"_s);
    // The twelve rows are fixed here, while showState and takeFields go by m_logic.rates.size().
    // Row i of the grid is entry i of that list, so the list must not grow past twelve.
    m_rates = new QTableWidget(12, 2, page3);
    m_rates->setObjectName(u"grdRate"_s);
    m_rates->setHorizontalHeaderLabels({u"月份"_s, u"汇率"_s});
    m_rates->verticalHeader()->hide();
    // Integer division: the columns come out 66 and 106 pixels wide.
    m_rates->setColumnWidth(0, 1000 / 15);
    m_rates->setColumnWidth(1, 1600 / 15);
    m_rates->setItemDelegateForColumn(1, new RateDelegate(m_rates));
    // Both columns in sight: the note beside the grid wraps into what is left.
    m_rates->setMinimumWidth(m_rates->columnWidth(0) + m_rates->columnWidth(1)
                             + m_rates->verticalScrollBar()->sizeHint().width() + 2 * m_rates->frameWidth());
    auto* l3 = new QGridLayout(page3);
    l3->addWidget(note(u"币名："_s, page3), 0, 0);
    l3->addWidget(m_currency, 0, 1);
    l3->addWidget(m_rates, 1, 0, 1, 2);
    l3->addWidget(note(u"说明"_s, page3), 0, 2);
    l3->addWidget(note(u"  外币应折合本位币进行核算，故在此可对外币折合成本位币的汇率进行调整 。"_s, page3),
                  1, 2);
    m_tabs->addTab(page3, u"调整汇率"_s);

    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    main->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmbztsz_f::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes from the user and not from setChecked, so the repaint in showState does not
    // call back into this handler.
    connect(m_chkInteger, &QCheckBox::clicked, this, [this](bool on) {
        m_logic.setSmallChange(on);
        showState();
    });
    connect(m_up, &QPushButton::clicked, this, [this] {
        m_logic.stepLength(1);
        showState();
    });
    connect(m_down, &QPushButton::clicked, this, [this] {
        m_logic.stepLength(-1);
        showState();
    });
    // Connected after the four addTab calls on purpose: adding the first tab already emits
    // currentChanged, and tabChanged would then run on an m_logic that has not been loaded.
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmbztsz_f::tabChanged);
    // Column 0 holds the month, which has no reference; a double click there does nothing.
    connect(m_rates, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 1)
            rateReference(row);
    });

    shell::CenterForm(this);
    m_logic.load();
    showState();
    // The help follows the tab.
    setProperty("helpContextId", helpContext());
}

// Asks the tab widget and not m_tab, so a caller has to put the tab back first when a change was
// refused.
int frmbztsz_f::helpContext() const
{
    return Options::helpContext(m_tabs->currentIndex());
}

// Repaints the fields of all four tabs from m_logic. Entries that have not gone through takeFields
// or a setter of m_logic are lost here.
void frmbztsz_f::showState()
{
    // While this is set tabChanged returns at once, so half-painted fields are not read back into
    // m_logic.
    m_showing = true;
    m_chkInteger->setChecked(m_logic.smallChange);
    for (int i = 0; i < 3; ++i) {
        m_units[i]->setEnabled(m_logic.smallChange);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
        // around setChecked. With unit 0 all three buttons can then end up clear; with unit 2 the
        // second is checked and the others are cleared in their own pass.
        m_units[i]->group()->setExclusive(false);
        m_units[i]->setChecked(m_logic.unit == i + 1);
        m_units[i]->group()->setExclusive(true);
    }
    m_chkTax->setChecked(m_logic.withholdTax);
    // The two radio buttons share a parent and exclude each other. One of these two calls passes
    // true, and checking that button clears the other.
    m_single->setChecked(m_logic.single);
    m_multi->setChecked(!m_logic.single);
    m_single->setEnabled(m_logic.modeEnabled());
    m_multi->setEnabled(m_logic.modeEnabled());
    m_psnLen->setText(m_logic.psnLen);
    for (QWidget* w :
         {static_cast<QWidget*>(m_psnLen), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down)})
        w->setEnabled(m_logic.lengthEnabled());
    m_currency->clear();
    m_currency->addItems(m_logic.currencies());
    // A currency missing from the list gives -1 from indexOf, which qMax turns into 0, so the
    // first entry is shown. With an empty list the box stays without a selection.
    m_currency->setCurrentIndex(qMax(0, m_logic.currencies().indexOf(m_logic.currency)));
    m_currency->setEnabled(m_logic.currencyEnabled());
    for (int row = 0; row < m_logic.rates.size(); ++row) {
        auto* month = new QTableWidgetItem(m_logic.rates.at(row).month);
        month->setFlags(month->flags() & ~Qt::ItemIsEditable);
        // The table owns its items and deletes the one it held in this cell. Item pointers kept
        // from before a showState are therefore dangling afterwards.
        m_rates->setItem(row, 0, month);
        auto* rate = new QTableWidgetItem(m_logic.rates.at(row).rate);
        rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fresh items are editable by default, so the flag has to be taken away again on each
        // repaint when the rates are locked.
        if (!m_logic.ratesEditable())
            rate->setFlags(rate->flags() & ~Qt::ItemIsEditable);
        m_rates->setItem(row, 1, rate);
    }
    m_showing = false;
}

// The counterpart of showState: copies the widgets into m_logic without judging them.
void frmbztsz_f::takeFields()
{
    m_logic.smallChange = m_chkInteger->isChecked();
    // Stays 0 when none of the three buttons is checked; otherwise button index i gives i + 1, so
    // a checked 扣零至分 gives 3.
    m_logic.unit = 0;
    for (int i = 0; i < 3; ++i)
        if (m_units[i]->isChecked())
            m_logic.unit = i + 1;
    m_logic.withholdTax = m_chkTax->isChecked();
    m_logic.single = m_single->isChecked();
    m_logic.psnLen = m_psnLen->text();
    m_logic.currency = m_currency->currentText();
    // Moving off the current cell commits an open editor.
    m_rates->setCurrentIndex(QModelIndex());
    // Writes the rate text back by row and leaves the months as loaded. A cell without an item
    // keeps the rate m_logic already has.
    for (int row = 0; row < m_logic.rates.size(); ++row)
        if (QTableWidgetItem* item = m_rates->item(row, 1))
            m_logic.rates[row].rate = item->text();
}

// The tab widget has already switched when this runs. m_logic gets the tab being left and the one
// wanted, and answers with the tab to show.
void frmbztsz_f::tabChanged(int to)
{
    if (m_showing)
        return;
    takeFields();
    const int shown = m_logic.changeTab(m_tab, to);
    showNotice(m_logic.notice());
    m_tab = shown;
    showState();
    // A refused change from tab 0 to tab 3 may answer 0: m_tab stays 0 and the widget is moved
    // back. The blocker keeps that move from starting a second tabChanged.
    if (shown != to) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(shown);
    }
    setProperty("helpContextId", helpContext());
}

// Takes the fields first because a changed rate repaints the whole dialog, and rates typed in
// other rows must survive that.
void frmbztsz_f::rateReference(int row)
{
    takeFields();
    const bool changed = m_logic.referenceRate(
        row,
        [](const QString& text, const QString& title) {
            return ui::MessageService::current().message(text, ui::MessageService::Icon::Question, title,
                                                         ui::MessageService::Buttons::YesNo) ==
                   ui::MessageService::Answer::Yes;
        },
        m_reference);
    if (changed)
        showState();
}

// The notice is shown whatever the outcome, and before the dialog closes. Unless the outcome is
// Saved the dialog stays open, repainted with what m_logic now holds.
void frmbztsz_f::cmdOK_Click()
{
    takeFields();
    const Options::Save outcome = m_logic.save([](const QString& text, const QString& title) {
        return ui::MessageService::current().message(text, ui::MessageService::Icon::Information, title,
                                                     ui::MessageService::Buttons::YesNo) ==
               ui::MessageService::Answer::Yes;
    });
    showNotice(m_logic.notice());
    if (outcome == Options::Save::Saved) {
        accept();
        return;
    }
    showState();
    // Jumps to the tab whose entry was refused; a negative refusedTab leaves the current one.
    // Signals are blocked because tabChanged would judge the same fields again, so m_tab has to be
    // set by hand to keep in step.
    if (outcome == Options::Save::Refused && m_logic.refusedTab() >= 0) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_logic.refusedTab());
        m_tab = m_logic.refusedTab();
    }
}

bool frmbztsz_f::eventFilter(QObject* watched, QEvent* event)
{
    // Checks the person number length when its field loses the focus. A disabled field is passed
    // over, since its length is not open to change.
    if (watched == m_psnLen && event->type() == QEvent::FocusOut && m_psnLen->isEnabled()) {
        m_logic.psnLen = m_psnLen->text();
        if (!m_logic.lengthLeave()) {
            showNotice(m_logic.notice());
            // m_logic may have replaced the length while refusing it, so the field is refilled
            // from there before it takes the focus back.
            m_psnLen->setText(m_logic.psnLen);
            m_psnLen->setFocus();
        }
    }
    // The focus event is passed on even after a refusal, so the line edit still finishes its own
    // focus handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::setup
