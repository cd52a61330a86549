#include "setup/ui/frmbxd_f.h"

#include "platform/ui/messageservice.h"
#include "setup/ui/categoryui.h"
#include "shell/loginstate.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/windowhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

using Icon = ui::MessageService::Icon;

const QString kWizardTitle = u"建立工资账"_s;
constexpr int kStepCount = 4;
// Help contexts of the pages; the first page's own is ours to choose.
constexpr int kHelpContexts[kStepCount] = {36010001, 36010002, 36010003, 36010004};

enum class StepLook
{
    Waiting,
    Lit,
    Done
};

// A step of the wizard: a numbered disc, lit while it is the current page
// (blinking) and ticked once passed.
QPixmap stepPicture(int step, StepLook look)
{
    const int size = 30;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(2, 2, size - 4, size - 4);
    switch (look) {
    case StepLook::Waiting:
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
        p.setBrush(QColor(0xe6, 0xe6, 0xe6));
        break;
    case StepLook::Lit:
        p.setPen(QPen(QColor(0x0e, 0x32, 0x66), 1.5));
        p.setBrush(QColor(0x2a, 0x6c, 0xb8));
        break;
    case StepLook::Done:
        p.setPen(QPen(QColor(0x10, 0x60, 0x10), 1.5));
        p.setBrush(QColor(0x3a, 0xa0, 0x3a));
        break;
    }
    p.drawEllipse(disc);
    if (look == StepLook::Done) {
        QPainterPath tick;
        tick.moveTo(size * 0.28, size * 0.52);
        tick.lineTo(size * 0.45, size * 0.70);
        tick.lineTo(size * 0.74, size * 0.32);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        return pm;
    }
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(look == StepLook::Lit ? Qt::white : QColor(0x50, 0x50, 0x50));
    p.drawText(disc, Qt::AlignCenter, QString::number(step + 1));
    return pm;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, bool wrap = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(wrap);
    return l;
}

QGroupBox* noteBox(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new QGroupBox(u"说明"_s, parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label(box, name + u"Text"_s, text, true));
    return box;
}

} // namespace

frmbXD_f::frmbXD_f(AccountSetup& setup, shell::RunState& state, QWidget* parent)
    : QDialog(parent)
    , m_setup(setup)
    , m_state(state)
{
    setObjectName(u"frmbXD_f"_s);
    setWindowTitle(u"建立工资套"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedTwips(this, 7215, 4230);

    auto* title = label(this, u"lblTitle"_s, u"欢迎进入衡川天地"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, QColor(0xd0, 0x00, 0x00));
    title->setPalette(red);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(2);
    const QStringList captions = {u"参数设置"_s, u"扣税设置"_s, u"扣零设置"_s, u"人员编码"_s};
    for (int i = 0; i < kStepCount; ++i) {
        auto* picture = label(this, u"imgStep%1"_s.arg(i + 1), {});
        picture->setAlignment(Qt::AlignCenter);
        m_steps << picture;
        auto* caption = label(this, u"lblStep%1"_s.arg(i + 1), captions[i]);
        caption->setAlignment(Qt::AlignCenter);
        steps->addWidget(picture);
        steps->addWidget(caption);
        steps->addSpacing(2);
    }
    steps->addStretch();
    auto* stepFrame = new QFrame(this);
    stepFrame->setObjectName(u"fraSteps"_s);
    stepFrame->setFrameShape(QFrame::StyledPanel);
    stepFrame->setLayout(steps);
    stepFrame->setFixedWidth(86);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pages"_s);
    m_pages->addWidget(buildCategoryPage());
    m_pages->addWidget(buildTaxPage());
    m_pages->addWidget(buildSmallChangePage());
    m_pages->addWidget(buildPersonPage());

    m_prev = new QPushButton(u"上一步"_s, this);
    m_prev->setObjectName(u"cmdPrev"_s);
    m_prev->setAutoDefault(false);
    m_next = new QPushButton(u"下一步"_s, this);
    m_next->setObjectName(u"cmdNext"_s);
    // Enter in the currency list, as anywhere else, takes the next step.
    m_next->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    m_cancel->setAutoDefault(false);

    auto* body = new QHBoxLayout;
    body->addWidget(stepFrame);
    body->addWidget(m_pages, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 8);
    main->addWidget(title);
    main->addLayout(body, 1);
    main->addWidget(line);
    main->addLayout(buttons);

    connect(m_prev, &QPushButton::clicked, this, &frmbXD_f::cmdPrev_Click);
    connect(m_next, &QPushButton::clicked, this, &frmbXD_f::cmdNext_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmbXD_f::cmdCancel_Click);

    m_money->addItems(m_setup.currencies());
    m_money->setCurrentIndex(m_money->count() > 0 ? 0 : -1);
    m_month->addItems(m_setup.monthItems());
    m_month->setCurrentIndex(m_month->count() > 0 ? 0 : -1);
    m_day->setText(m_setup.dayText());

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"tmrStep"_s);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &frmbXD_f::tmrStep_Timer);
    shell::CenterForm(this);
    showPage(0);
    m_timer->start();
}

QWidget* frmbXD_f::buildCategoryPage()
{
    auto* page = new QWidget(m_pages);
    m_single = new QRadioButton(u"单个"_s, page);
    m_single->setObjectName(u"optSingle"_s);
    m_single->setChecked(true);
    m_multi = new QRadioButton(u"多个"_s, page);
    m_multi->setObjectName(u"optMulti"_s);
    auto* count = new QButtonGroup(page);
    count->addButton(m_single);
    count->addButton(m_multi);
    m_money = new QComboBox(page);
    m_money->setObjectName(u"cboMoney"_s);
    m_money->setEditable(false);
    m_money->setMinimumWidth(150);

    auto* options = new QHBoxLayout;
    options->addSpacing(20);
    options->addWidget(m_single);
    options->addSpacing(30);
    options->addWidget(m_multi);
    options->addStretch();
    auto* money = new QHBoxLayout;
    money->addSpacing(20);
    money->addWidget(label(page, u"lblMoney"_s, u"币别:"_s));
    money->addWidget(m_money);
    money->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, u"lblCount"_s, u"请选择本账套所需处理的工资类别个数："_s, true));
    layout->addLayout(options);
    layout->addSpacing(12);
    layout->addWidget(label(page, u"lblMoneyPrompt"_s, u"请选择币别名称："_s));
    layout->addLayout(money);
    layout->addStretch();
    return page;
}

QWidget* frmbXD_f::buildTaxPage()
{
    auto* page = new QWidget(m_pages);
    m_tax = new QCheckBox(u"是否从工资中代扣个人所得税"_s, page);
    m_tax->setObjectName(u"chkTax"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addSpacing(8);
    layout->addWidget(m_tax);
    layout->addSpacing(12);
    layout->addWidget(noteBox(page, u"fraTaxNote"_s, u"* 代扣个人所得税：是否从工资中扣除个人所得税。"_s));
    layout->addStretch();
    return page;
}

QWidget* frmbXD_f::buildSmallChangePage()
{
    auto* page = new QWidget(m_pages);
    m_integer = new QCheckBox(u"扣零"_s, page);
    m_integer->setObjectName(u"chkInteger"_s);
    connect(m_integer, &QCheckBox::clicked, this, &frmbXD_f::chkInteger_Click);
    m_units = new QButtonGroup(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, u"lblInteger"_s,
                            u"请选择是否进行扣零处理,扣零处理是将每月工资零头扣下，积累取整，并于下次发工资时补上。"_s,
                            true));
    layout->addWidget(m_integer);
    const QStringList names = {u"optYuan"_s, u"optJiao"_s, u"optFen"_s};
    const QStringList texts = {u"扣零至元：即工资发放时不发10元以下的元，角，分。"_s,
                               u"扣零至角：即工资发放时不发1元以下的角，分。"_s,
                               u"扣零至分：即工资发放时不发1角以下的零分。"_s};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(texts[i], page);
        option->setObjectName(names[i]);
        option->setEnabled(false);
        // The button's id is the rounding unit it stands for.
        m_units->addButton(option, i + 1);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(option);
        layout->addLayout(row);
    }
    layout->addStretch();
    return page;
}

QWidget* frmbXD_f::buildPersonPage()
{
    auto* page = new QWidget(m_pages);
    m_psnLen = new QLineEdit(u"10"_s, page);
    m_psnLen->setObjectName(u"txtPsnLen"_s);
    m_psnLen->setReadOnly(true);
    m_psnLen->setAlignment(Qt::AlignRight);
    m_psnLen->setFixedWidth(36);
    m_psnLen->installEventFilter(this);
    auto* upDown = new shell::UpDown(page);
    upDown->setObjectName(u"UpDownPsnLen"_s);
    connect(upDown, &shell::UpDown::stepped, this, &frmbXD_f::stepPsnLen);
    m_month = new QComboBox(page);
    m_month->setObjectName(u"cboMonth"_s);
    m_month->setEditable(false);
    m_day = new QLineEdit(page);
    m_day->setObjectName(u"txtDay"_s);
    m_day->setMaxLength(2);
    m_day->setFixedWidth(30);
    m_day->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,2}"_s), m_day));

    auto* length = new QHBoxLayout;
    length->addSpacing(20);
    length->addWidget(label(page, u"lblPsnLen"_s, u"人员编码长度："_s));
    length->addWidget(m_psnLen);
    length->addWidget(upDown);
    length->addStretch();
    auto* start = new QHBoxLayout;
    start->addWidget(label(page, u"lblStart"_s, u"本账套的启用日期为："_s));
    start->addWidget(m_month);
    start->addWidget(label(page, u"lblDash"_s, u"-"_s));
    start->addWidget(m_day);
    start->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, u"lblPsnPrompt"_s, u"本系统要求您对员工进行统一编号，请设置人员编码的长度。"_s, true));
    layout->addLayout(length);
    layout->addWidget(noteBox(page, u"fraPsnNote"_s, u"  人员编码可自由定义位长，但总长不能超过10位。"_s));
    layout->addLayout(start);
    layout->addStretch();
    return page;
}

int frmbXD_f::page() const
{
    return m_pages->currentIndex();
}

AccountSetupChoice frmbXD_f::choice() const
{
    AccountSetupChoice c;
    c.singleGrade = m_single->isChecked();
    c.currency = m_money->currentText().trimmed();
    c.withholdTax = m_tax->isChecked();
    c.carrySmallChange = m_integer->isChecked();
    c.roundingUnit = c.carrySmallChange ? std::max(m_units->checkedId(), 0) : 0;
    c.psnLen = m_psnLen->text().trimmed().toInt();
    return c;
}

void frmbXD_f::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_prev->setEnabled(page > 0);
    m_next->setText(page == kStepCount - 1 ? u"完成"_s : u"下一步"_s);
    m_blink = false;
    showStepPictures();
}

void frmbXD_f::showStepPictures()
{
    const int current = page();
    for (int i = 0; i < kStepCount; ++i) {
        StepLook look = StepLook::Waiting;
        if (i < current)
            look = StepLook::Done;
        else if (i == current && !m_blink)
            look = StepLook::Lit;
        m_steps[i]->setPixmap(stepPicture(i, look));
    }
}

void frmbXD_f::tmrStep_Timer()
{
    m_blink = !m_blink;
    showStepPictures();
}

void frmbXD_f::cmdNext_Click()
{
    switch (page()) {
    case 0:
        setProperty("helpContextId", kHelpContexts[1]);
        if (m_money->currentText().trimmed().isEmpty()) {
            say(u"工资账币别不能为空，请输入工资账币别。"_s, Icon::Information, kWizardTitle);
            m_money->setFocus();
            return;
        }
        showPage(1);
        return;
    case 1:
        setProperty("helpContextId", kHelpContexts[2]);
        showPage(2);
        return;
    case 2:
        setProperty("helpContextId", kHelpContexts[3]);
        showPage(3);
        return;
    default:
        finish();
        return;
    }
}

void frmbXD_f::cmdPrev_Click()
{
    if (page() > 0)
        showPage(page() - 1);
}

void frmbXD_f::cmdCancel_Click()
{
    reject();
}

void frmbXD_f::reject()
{
    m_timer->stop();
    m_state.gbStartOk = false;
    QDialog::reject();
}

void frmbXD_f::chkInteger_Click()
{
    const bool on = m_integer->isChecked();
    for (QAbstractButton* option : m_units->buttons())
        option->setEnabled(on);
    if (on) {
        m_units->button(2)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; let go of it for a moment.
    m_units->setExclusive(false);
    for (QAbstractButton* option : m_units->buttons())
        option->setChecked(false);
    m_units->setExclusive(true);
}

void frmbXD_f::stepPsnLen(int step)
{
    bool ok = false;
    const int length = m_psnLen->text().trimmed().toInt(&ok);
    if (ok && length + step >= 1 && length + step <= 10)
        m_psnLen->setText(QString::number(length + step));
}

bool frmbXD_f::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_psnLen && event->type() == QEvent::FocusOut && !psnLenValid(m_psnLen->text())) {
        say(u"人员长度不能为空、0、大于10或负数，请输入人员长度。"_s, Icon::Information, kWizardTitle);
        m_psnLen->setText(u"1"_s);
        m_psnLen->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmbXD_f::finish()
{
    const AccountSetup::Start start = m_setup.checkStart(m_month->currentText(), m_day->text());
    switch (start.check) {
    case AccountSetup::StartCheck::BadDate:
        m_day->setText(start.dayText);
        m_day->setFocus();
        m_day->selectAll();
        return;
    case AccountSetup::StartCheck::AfterLogin:
        m_month->setFocus();
        return;
    case AccountSetup::StartCheck::Accepted:
        break;
    }
    const AccountSetupChoice chosen = choice();
    if (chosen.singleGrade && !ui::MessageService::current().ask(AccountSetup::startQuestion(start.date)))
        return;
    if (!m_setup.finish(chosen, start.date))
        return;
    m_timer->stop();
    m_finished = true;
    accept();
}

bool showAccountWizard(shell::ModuleRun& run)
{
    if (!run.portalLogin())
        return false;
    shell::MessageServiceNotifier notifier;
    AccountSetup setup(run.model(), run.sessionToRedate(), run.state(), run.grade(), *run.portalLogin(),
                       run.services(), notifier, run.registries());
    frmbXD_f wizard(setup, run.state(), run.mainWindow());
    ui::MessageService::current().exec(wizard);
    return wizard.finished();
}

} // namespace wj::setup
