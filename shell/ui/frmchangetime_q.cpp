/*
 * Lets the user edit year, month and day as text and hands the three texts to a BizDateChange,
 * which decides whether the date is accepted. The dialog does no date arithmetic: its starting
 * texts come from that object, and each step of an arrow goes through its static step functions.
 * It closes with success only when confirm accepts; otherwise it stays open with the focus on the
 * field at fault. showChangeTime puts the objects together from the run, connects them to the main
 * window if there is one, and runs the dialog.
 */
#include "shell/ui/frmchangetime_q.h"

#include "platform/ui/messageservice.h"
#include "shell/bizdate.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// A desk calendar: the picture beside the date fields.
QPixmap calendarPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All measures are shares of the size, so the picture scales: at 40 pixels the sheet is 32 by
    // 30 at (4, 6).
    const QRectF sheet(size * 0.1, size * 0.15, size * 0.8, size * 0.75);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, 3, 3);
    p.setBrush(QColor(0xc0, 0x20, 0x20));
    p.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.28));
    p.setPen(QColor(0x40, 0x40, 0x40));
    // Twelve day cells. The last column ends at 0.1 + 3 * 0.21 + 0.12 = 0.85 of the sheet's width
    // and the last row at 0.88 of its height, so they stay inside the border.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(sheet.left() + sheet.width() * (0.1 + col * 0.21),
                              sheet.top() + sheet.height() * (0.38 + row * 0.2), sheet.width() * 0.12,
                              sheet.height() * 0.1));
    return pm;
}

QLineEdit* readOnlyBox(QWidget* parent, const QString& name, int width)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(width);
    return box;
}

QLineEdit* twoDigitBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(30);
    box->setMaxLength(2);
    // Limits the characters, not the value: an empty box, 0 or 99 gets through and reaches confirm
    // as typed. The box owns the validator.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,2}"_s), box));
    return box;
}

} // namespace

// Knows nothing of the box it stands beside; it only emits a direction, and the dialog decides
// which text to change.
UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setObjectName(u"up"_s);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(u"down"_s);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(16, 11);
        // Holding an arrow down repeats clicked, so the value keeps stepping until the button is
        // released.
        b->setAutoRepeat(true);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Q_EMIT stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Q_EMIT stepped(-1); });
}

// The change object is kept by reference and must outlive the dialog.
frmChangeTime_q::frmChangeTime_q(BizDateChange& change, QWidget* parent)
    : QDialog(parent)
    , m_change(change)
{
    setObjectName(u"frmChangeTime_q"_s);
    setWindowTitle(u"更换业务时间"_s);
    // With CustomizeWindowHint the title bar gets just what is named here: a title and a close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName(u"Image1"_s);
    picture->setPixmap(calendarPicture(40));
    auto* prompt = new QLabel(u"请修改业务时间："_s, this);
    prompt->setObjectName(u"Label1"_s);

    m_year = readOnlyBox(this, u"txtYear"_s, 48);
    auto* upDownYear = new UpDown(this);
    upDownYear->setObjectName(u"UpDownYear"_s);
    // The month is typed or stepped; the year only stepped.
    m_month = twoDigitBox(this, u"txtMonth"_s);
    auto* upDownMonth = new UpDown(this);
    upDownMonth->setObjectName(u"UpDownMonth"_s);
    m_day = twoDigitBox(this, u"txtDay"_s);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(2);
    // Makes the unit captions as children of the dialog, each with an object name by which it can
    // be found.
    const auto unit = [this](const QString& text, const QString& name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        return label;
    };
    fields->addWidget(m_year);
    fields->addWidget(upDownYear);
    fields->addSpacing(4);
    fields->addWidget(unit(u"年"_s, u"lblYear"_s));
    fields->addSpacing(10);
    fields->addWidget(m_month);
    fields->addWidget(upDownMonth);
    fields->addSpacing(4);
    fields->addWidget(unit(u"月"_s, u"lblMonth"_s));
    fields->addSpacing(10);
    fields->addWidget(m_day);
    fields->addSpacing(4);
    fields->addWidget(unit(u"日"_s, u"lblDay"_s));
    fields->addStretch();

    m_info = new QLabel(this);
    m_info->setObjectName(u"Label4"_s);

    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    // Enter confirms the date from within the fields.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(prompt);
    right->addLayout(fields);
    right->addWidget(m_info);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(right, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addSpacing(6);
    main->addLayout(buttons);

    connect(upDownYear, &UpDown::stepped, this, &frmChangeTime_q::UpDownYear_Change);
    connect(upDownMonth, &UpDown::stepped, this, &frmChangeTime_q::UpDownMonth_Change);
    connect(m_ok, &QPushButton::clicked, this, &frmChangeTime_q::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmChangeTime_q::cmdCancel_Click);

    // The texts are filled in before the size is fixed below, so that the info text counts towards
    // the size hint.
    m_year->setText(m_change.yearText());
    m_month->setText(m_change.monthText());
    m_day->setText(m_change.dayText());
    m_info->setText(m_change.processedText());
    // At least 330 pixels wide: a hint of 280 is raised to 330, a hint of 360 stays.
    setFixedSize(qMax(sizeHint().width(), 330), sizeHint().height());
    CenterForm(this);
}

void frmChangeTime_q::UpDownYear_Change(int step)
{
    // The step is +1 or -1 and works on the text shown, so the box itself holds the current year.
    m_year->setText(BizDateChange::stepYear(m_year->text(), step));
}

void frmChangeTime_q::UpDownMonth_Change(int step)
{
    // Starts from whatever is in the box, so a typed month is stepped from its typed value and
    // then overwritten.
    m_month->setText(BizDateChange::stepMonth(m_month->text(), step));
}

void frmChangeTime_q::cmdOK_Click()
{
    // The wait state has to end before the outcome is handled, so that the user can go on typing
    // after a refusal.
    WaitBegin(this);
    const BizDateChange::Outcome outcome = m_change.confirm(m_year->text(), m_month->text(), m_day->text());
    WaitEnd();
    if (outcome.accepted) {
        accept();
        return;
    }
    // A refused day is selected as a whole so that typing replaces it; a refused month only gets
    // the focus. With another focus value the focus stays where it is.
    if (outcome.focus == BizDateChange::Focus::Day) {
        m_day->setFocus();
        m_day->selectAll();
    } else if (outcome.focus == BizDateChange::Focus::Month) {
        m_month->setFocus();
    }
}

void frmChangeTime_q::cmdCancel_Click()
{
    // confirm is not called on this way out, so the edited texts are simply dropped.
    reject();
}

void showChangeTime(ModuleRun& run)
{
    // Without a portal login nothing is shown and no message appears; the login is dereferenced
    // below.
    if (!run.portalLogin())
        return;
    MDIMain* main = run.mainWindow();
    MessageServiceNotifier notifier;
    BizDateChange change(run.model(), run.sessionToRedate(), run.state(), run.grade(), *run.portalLogin(), run.services(),
                         run.calendar(), notifier);
    // Without a main window the change gets neither menus nor a panel writer, and the dialog opens
    // without a parent.
    if (main) {
        change.setMenus(&main->menus());
        // The writer keeps a plain pointer, so the main window must live until this call ends.
        change.setPanelWriter([main](int panel, const QString& text) { main->setPanelText(panel, text); });
    }
    // Declared after the change it refers to, so it is destroyed before it.
    frmChangeTime_q dialog(change, main);
    // The result is not read, as nothing remains to be done here once the dialog closes.
    ui::MessageService::current().exec(dialog);
}

} // namespace wj::shell
