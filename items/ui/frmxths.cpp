/*
 * Lets the user pick an account, year, category, month range and item, and turns the choices into
 * the text of one function call. The choices live in the HistoryChooser: a box's activated signal
 * passes its index there, and showChoices() copies the chooser's lists and indexes back, so the
 * boxes are a view of it. load() has to run before the dialog is of use, since the constructor
 * fills no box but the function name. cmdOK_Click() asks the chooser for the call, writes it into
 * the formula box and closes the dialog.
 */
#include "items/ui/frmxths.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"系统函数"_s;

QComboBox* namedList(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    // Twelve characters give a box its width while it is still empty; the constructor measures the
    // dialog before the lists are filled.
    box->setMinimumContentsLength(12);
    return box;
}

void fill(QComboBox* box, const QStringList& entries, int current)
{
    // Without the blocker, clear() and setCurrentIndex() would send change signals for states
    // nobody chose. An index of -1 leaves the box blank.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(current);
}

// Keeps the order of the values, so a box index still fits the chooser's list; 3 with the suffix 月
// becomes "3月".
QStringList numbers(const QList<int>& values, const QString& suffix = {})
{
    QStringList out;
    for (int v : values)
        out << QString::number(v) + suffix;
    return out;
}

} // namespace

FrmXTHS::FrmXTHS(HistoryChooser& chooser, QPlainTextEdit* formulaBox, QWidget* parent)
    : QDialog(parent), m_chooser(chooser), m_formulaBox(formulaBox)
{
    setObjectName(u"FrmXTHS"_s);
    setWindowTitle(kTitle);
    setWindowIcon(shell::moduleIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_name = namedList(this, u"cboName"_s);
    m_name->addItem(u"LSSJ (历史数据)"_s);
    m_name->setCurrentIndex(0);
    m_account = namedList(this, u"cboAccNum"_s);
    m_year = namedList(this, u"cboAccYear"_s);
    m_category = namedList(this, u"cboWjGradeNum"_s);
    m_firstMonth = namedList(this, u"cboAccStartMonth"_s);
    m_lastMonth = namedList(this, u"cboAccEndMonth"_s);
    m_item = namedList(this, u"cboItemName"_s);

    auto* grid = new QGridLayout;
    const std::pair<const char16_t*, QComboBox*> rows[] = {
        {u"函数名称：", m_name},         {u"账套号  ：", m_account},        {u"会计年度：", m_year},
        {u"工资类别：", m_category},     {u"起始期间：", m_firstMonth},     {u"结束期间：", m_lastMonth},
        {u"工资项目：", m_item},
    };
    int row = 0;
    for (const auto& [caption, box] : rows) {
        auto* label = new QLabel(QString::fromUtf16(caption), this);
        label->setObjectName(u"Label%1"_s.arg(row + 1));
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }

    auto* frame = new QGroupBox(u"说明"_s, this);
    frame->setObjectName(u"Frame1"_s);
    auto* description =
        new QLabel(u"计算出所选账套，所选会计年度中，所选工资类别在任一时间段内的某工资项目的合计数。"_s, frame);
    description->setObjectName(u"lblExplain"_s);
    description->setWordWrap(true);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(description);

    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    // With auto-default off, Enter goes to 确认 even while the focus is on this button.
    cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setFixedWidth(sizeHint().width() + 40);

    connect(m_account, &QComboBox::activated, this, [this](int i) {
        m_chooser.chooseAccount(i);
        showChoices();
        reportLoginFailure();
    });
    connect(m_year, &QComboBox::activated, this, [this](int i) {
        m_chooser.chooseYear(i);
        showChoices();
        reportLoginFailure();
    });
    connect(m_category, &QComboBox::activated, this, [this](int i) {
        m_chooser.chooseCategory(i);
        showChoices();
        reportLoginFailure();
    });
    // The box already shows the chosen item, so nothing is copied back here.
    connect(m_item, &QComboBox::activated, this, [this](int i) { m_chooser.chooseItem(i); });
    connect(m_firstMonth, &QComboBox::activated, this, [this](int i) {
        m_chooser.chooseFirstMonth(i);
        showChoices();
    });
    connect(m_lastMonth, &QComboBox::activated, this, [this](int i) {
        m_chooser.chooseLastMonth(i);
        showChoices();
    });
    connect(m_ok, &QPushButton::clicked, this, &FrmXTHS::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmXTHS::load()
{
    // The chooser has to load first, because showChoices() copies whatever it holds at that
    // moment.
    m_ok->setEnabled(m_chooser.load());
    showChoices();
    reportLoginFailure();
}

void FrmXTHS::InitParameter(int level)
{
    m_chooser.InitParameter(level);
    showChoices();
    reportLoginFailure();
}

void FrmXTHS::placeBelow(const QWidget& owner)
{
    const int dpi = owner.logicalDpiX(); // across; down uses the vertical resolution
    const QPoint corner = owner.frameGeometry().topLeft();
    // At 96 dpi 300 twips are 300 * 96 / 1440 = 20 pixels. The corner is that of the owner's
    // frame, title bar included, which is also what move() places.
    move(corner + QPoint(ui::FlexGrid::twipsToPixels(300, dpi), ui::FlexGrid::twipsToPixels(800, owner.logicalDpiY())));
}

void FrmXTHS::cmdOK_Click()
{
    const std::optional<QString> call = m_chooser.call();
    // Without a complete set of choices there is no call; the dialog stays open and keeps what was
    // chosen.
    if (!call) {
        ui::MessageService::current().error(u"参数不完全，请确认参数是否正确。  "_s);
        return;
    }
    if (m_formulaBox) {
        m_formulaBox->setPlainText(*call);
        // The call replaces the whole text of the box, which can then no longer be edited by hand.
        m_formulaBox->setReadOnly(true);
    }
    accept();
}

void FrmXTHS::showChoices()
{
    fill(m_account, m_chooser.accounts(), m_chooser.account());
    fill(m_year, numbers(m_chooser.years()), m_chooser.year());
    fill(m_category, m_chooser.categories(), m_chooser.category());
    fill(m_item, m_chooser.items(), m_chooser.item());
    // Both month boxes get the same list, so the chooser's two month indexes count from the same
    // entry.
    const QStringList months = numbers(m_chooser.months(), u"月"_s);
    fill(m_firstMonth, months, m_chooser.firstMonth());
    fill(m_lastMonth, months, m_chooser.lastMonth());
}

void FrmXTHS::reportLoginFailure()
{
    if (!m_chooser.loginFailure().isEmpty())
        ui::MessageService::current().error(m_chooser.loginFailure(), kTitle);
}

} // namespace wj::items
