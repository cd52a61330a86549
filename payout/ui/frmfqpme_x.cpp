/*
 * Edits which notes and coins the cash list uses and for which month. DenominationChoice holds the
 * values and saves them; the widgets only mirror it, the boxes through toggled and the month
 * through showMonth(). Both 确 定 and 取 消 first let the choice act on its state and then ask the
 * open cash window, if there is one, to recompute. Every closing passes through done(), which
 * leaves the date line in the print header.
 */
#include "payout/ui/frmfqpme_x.h"

#include "payout/denominations.h"
#include "payout/ui/frmfq_x.h"
#include "payout/ui/updown.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/printservice.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// m_choice is built from m_services, so that member must stay declared first, and store and state
// must not be null. m_cash is a QPointer and turns null if the cash window is destroyed while the
// dialog exists.
frmfqpme_x::frmfqpme_x(Services services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_choice(*m_services.store, *m_services.state, m_services.context)
    , m_cash(m_services.cashWindow)
{
    setObjectName(u"frmfqpme_x"_s);
    setWindowTitle(u"票面额设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    // Captions of the boxes the rule fixes stay readable on the grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        grey.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x70));
    setPalette(grey);

    auto* top = new QVBoxLayout(this);
    auto* monthRow = new QHBoxLayout;
    auto* label1 = new QLabel(u"会计月份："_s, this);
    label1->setObjectName(u"Label1"_s);
    m_month = new QLineEdit(this);
    m_month->setObjectName(u"TextMonth"_s);
    m_month->setEnabled(false);
    m_month->setFixedWidth(40);
    QWidget* upDown = makeUpDown(this, u"UpDown1"_s, [this] { monthUp(); }, [this] { monthDown(); });
    monthRow->addWidget(label1);
    monthRow->addWidget(m_month);
    monthRow->addWidget(upDown);
    monthRow->addStretch(1);
    top->addLayout(monthRow);

    auto* frame = new QGroupBox(u"票面额选择"_s, this);
    auto* boxes = new QGridLayout(frame);
    boxes->setHorizontalSpacing(24);
    // k counts from 0 while denomination() counts from 1. The first seven boxes fill column 0: k =
    // 6 lands in row 6 of the left column, k = 7 in row 0 of the right one.
    for (int k = 0; k < kDenominationCount; ++k) {
        auto* box = new QCheckBox(denomination(k + 1).caption, frame);
        box->setObjectName(u"Check(%1)"_s.arg(k));
        // Left column 壹佰元 to 壹元, right column 伍角 to 壹分.
        boxes->addWidget(box, k < 7 ? k : k - 7, k < 7 ? 0 : 1);
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) { m_choice.checked[k] = on; });
        m_checks << box;
    }
    top->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(u"确 定"_s, this);
    m_ok->setObjectName(u"cmdok(0)"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取 消"_s, this);
    m_cancel->setObjectName(u"cmdok(1)"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmfqpme_x::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &frmfqpme_x::cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

bool frmfqpme_x::load()
{
    raise();
    shell::CenterForm(this);
    // Keeps the centred x but hangs the dialog below the top of the cash window. At 96 dpi a pixel
    // is 15 twips, so 2950 twips are about 197 pixels.
    if (m_cash)
        move(x(), m_cash->mapToGlobal(QPoint(0, 0)).y() + ui::FlexGrid::twipsToPixels(2950, logicalDpiY()));
    if (!m_choice.load()) {
        MessageService::current().message(u"票面额设置读取失败："_s + m_choice.lastError(),
                                          MessageService::Icon::Critical);
        return false;
    }
    showMonth();
    for (int k = 0; k < kDenominationCount; ++k) {
        // toggled also fires for setChecked(); blocking it keeps the filling of the boxes from
        // writing back into m_choice.
        QSignalBlocker quiet(m_checks[k]);
        m_checks[k]->setChecked(m_choice.checked[k]);
        m_checks[k]->setEnabled(m_choice.enabled[k]);
    }
    return true;
}

void frmfqpme_x::showMonth()
{
    m_month->setText(m_choice.monthText());
}

// The choice decides which month comes next; the field is just redrawn from it, here and in
// monthUp().
void frmfqpme_x::monthDown()
{
    m_choice.monthDown();
    showMonth();
}

void frmfqpme_x::monthUp()
{
    m_choice.monthUp();
    showMonth();
}

// The wait state ends before the result is looked at, so the error message does not appear under
// it. A failed save keeps the dialog open and leaves the cash window alone.
void frmfqpme_x::confirm()
{
    shell::WaitBegin(this);
    const bool saved = m_choice.confirm();
    shell::WaitEnd();
    if (!saved) {
        MessageService::current().message(u"票面额设置保存失败："_s + m_choice.lastError(),
                                          MessageService::Icon::Critical);
        return;
    }
    if (m_cash) {
        // This must come before DoCalc(), which refills the department grid at the deepest level
        // while the level field is set here. DoCalc() itself may do nothing, depending on iCY in
        // the cash window's state.
        m_cash->prepareForConfirmation();
        m_cash->DoCalc({});
    }
    accept();
}

void frmfqpme_x::cancel()
{
    // The choice is cancelled before DoCalc() so that a recomputation works on the state the
    // cancelling leaves behind.
    m_choice.cancel();
    if (m_cash)
        m_cash->DoCalc({});
    reject();
}

void frmfqpme_x::keyPressEvent(QKeyEvent* event)
{
    // Esc is 取 消; only the close box leaves without touching the state.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would answer Esc with reject() alone, skipping m_choice.cancel() and the
        // recomputation. Other keys go on to the base class, where Enter presses the default
        // button, 确 定.
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmfqpme_x::done(int result)
{
    // Every way out (either button or the close box) leaves the date line.
    if (!m_unloaded && m_services.calendar && m_services.printHead)
        m_services.printHead->cDate = m_choice.dateLine(*m_services.calendar);
    // Set even when no date line could be written, so a second call to done() never writes one.
    m_unloaded = true;
    QDialog::done(result);
}

} // namespace wj::payout
