/*
 * Runs the person card dialog: it shows one person of the host's list, collects what the clerk
 * enters and passes it to PersonCard for checking and saving. The constructor only builds widgets;
 * PsnitemInit must then open the card, fill the lists and create the additional fields, and
 * Loadpsnmsg shows the list's current person. cmdOK_Click takes the fields through entry, check
 * and Updatapsnmsg, then goes on to the next person or clears the card for a new one. The flags
 * m_filling, m_moved, m_saving and m_closed tell the slots which of these phases is running.
 */
#include "personnel/ui/frmpersonitem.h"

#include "personnel/ui/fieldvalidator.h"
#include "personnel/ui/frmpsncz.h"
#include "platform/core/log.h"
#include "platform/portal/calendar.h"
#include "platform/text/gbktext.h"
#include "platform/ui/calendardialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/portalports.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"人员档案"_s;

// Critical leaves the switch by break and shares the final return, so a value outside the
// enumeration also shows as critical.
MessageService::Icon iconOf(shell::Notifier::Icon icon)
{
    switch (icon) {
    case shell::Notifier::Icon::Information:
        return MessageService::Icon::Information;
    case shell::Notifier::Icon::Warning:
        return MessageService::Icon::Warning;
    case shell::Notifier::Icon::Critical:
        break;
    }
    return MessageService::Icon::Critical;
}

// QLineEdit hands out its validator as const, but the byte limit changes at run time, hence the
// cast. The result is null for an edit without a FieldValidator; callers don't test it, so use
// this only on edits made with one.
FieldValidator* validatorOf(QLineEdit* edit)
{
    return const_cast<FieldValidator*>(dynamic_cast<const FieldValidator*>(edit->validator()));
}

// Converts at the widget's own logical resolution; at 96 dpi the 360 twips of one additional field
// row are 24 pixels.
int px(const QWidget* w, int twips)
{
    return ui::FlexGrid::twipsToPixels(twips, w->logicalDpiY());
}

} // namespace

// Nothing is read here: the lists stay empty until PsnitemInit runs. The store pointer is
// dereferenced at once and must be set, and the read-only state is decided once for the dialog's
// lifetime.
frmpersonitem::frmpersonitem(Services services, CardHost& host, CardMode mode, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_host(host)
    , m_mode(mode)
{
    setObjectName(u"frmpersonitem"_s);
    // Takes the store and context from m_services, because the parameter has already been moved
    // from.
    m_card = std::make_unique<PersonCard>(*m_services.store, m_services.context, mode);
    m_readOnly = !m_host.addEnabled();
    buildWindow();
}

frmpersonitem::~frmpersonitem() = default;

void frmpersonitem::buildWindow()
{
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const auto edit = [this](const QString& name, FieldValidator::Kind kind, int maxBytes) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setValidator(new FieldValidator(kind, maxBytes, e));
        // The event filter is what makes Enter walk from field to field, so every input built by
        // these helpers installs it.
        e->installEventFilter(this);
        return e;
    };
    const auto combo = [this](const QString& name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->installEventFilter(this);
        return c;
    };
    const auto check = [this](const QString& name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(name);
        c->installEventFilter(this);
        return c;
    };
    const auto small = [this](const QString& name, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setFixedWidth(24);
        // Without focus these buttons stay out of the Tab order and a click leaves the cursor in
        // its field.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"SSTab1"_s);

    // 基本信息
    auto* basic = new QWidget;
    // The 10 is only a starting limit; PsnitemInit replaces it with the context's psnLen.
    m_number = edit(u"txtNum"_s, FieldValidator::Kind::Number, 10);
    m_name = edit(u"txtName"_s, FieldValidator::Kind::Name, -1);
    // The name is limited by characters, not bytes; its validator refuses characters only.
    m_name->setMaxLength(50);
    m_picker = small(u"cmdPsnCZ"_s, QStyle::SP_FileDialogContentsView);
    m_deptCode = combo(u"CbodepNum"_s, true);
    m_dept = combo(u"Cbodep"_s, false);
    m_grade = combo(u"Cbogrd"_s, false);
    m_inDate = edit(u"Txtindata"_s, FieldValidator::Kind::Free, -1);
    m_inCalendar = small(u"cmdInDate"_s, QStyle::SP_FileDialogDetailedView);
    m_outDate = edit(u"Txtoutdata"_s, FieldValidator::Kind::Free, -1);
    m_outCalendar = small(u"cmdOutDate"_s, QStyle::SP_FileDialogDetailedView);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"Txtdemo"_s);
    m_memo->setTabChangesFocus(true);
    m_memo->installEventFilter(this);
    m_stopped = check(u"chkStop"_s, u"停发工资"_s);
    m_taxed = check(u"chkTax"_s, u"计税"_s);
    m_chinese = check(u"chkChinese"_s, u"中方人员"_s);
    m_transferred = check(u"chkOut"_s, u"调出"_s);
    m_taxed->setChecked(true);
    m_chinese->setChecked(true);
    m_bank = combo(u"Cbobank"_s, false);
    // With a limit of 0 nothing can be typed until bankChanged sets the length that belongs to the
    // chosen bank.
    m_account = edit(u"Txtaccount"_s, FieldValidator::Kind::Account, 0);
    m_data = new QPushButton(u"数据档案"_s, this);
    m_data->setObjectName(u"cmdData"_s);

    auto* fields = new QGridLayout;
    int row = 0;
    // Adds a captioned row to the grid and advances the shared row counter, so the order of the
    // calls below is the order on screen. The label is returned for callers that later enable or
    // disable it.
    const auto line = [&](const QString& caption, QWidget* field, QWidget* button = nullptr) {
        auto* label = new QLabel(caption, basic);
        fields->addWidget(label, row, 0);
        if (button) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(field, 1);
            pair->addWidget(button);
            fields->addLayout(pair, row, 1);
        } else {
            fields->addWidget(field, row, 1);
        }
        ++row;
        return label;
    };
    line(u"人员编号："_s, m_number);
    line(u"人员姓名："_s, m_name, m_picker);
    line(u"部门编码："_s, m_deptCode);
    line(u"部门名称："_s, m_dept);
    line(u"人员类别："_s, m_grade);
    m_inLabel = line(u"进入日期："_s, m_inDate, m_inCalendar);
    m_outLabel = line(u"离开日期："_s, m_outDate, m_outCalendar);
    fields->addWidget(new QLabel(u"备注："_s, basic), row, 0, Qt::AlignTop);
    fields->addWidget(m_memo, row, 1);
    fields->setRowStretch(row, 1);

    auto* props = new QGroupBox(u"属性"_s, basic);
    props->setObjectName(u"Frame1"_s);
    auto* propsLayout = new QGridLayout(props);
    propsLayout->addWidget(m_stopped, 0, 0);
    propsLayout->addWidget(m_taxed, 0, 1);
    propsLayout->addWidget(m_chinese, 1, 0);
    propsLayout->addWidget(m_transferred, 1, 1);
    auto* bankBox = new QGroupBox(u"银行代发"_s, basic);
    bankBox->setObjectName(u"Frame2"_s);
    auto* bankLayout = new QGridLayout(bankBox);
    bankLayout->addWidget(new QLabel(u"银行名称："_s, bankBox), 0, 0);
    bankLayout->addWidget(m_bank, 0, 1);
    m_accountLabel = new QLabel(u"银行账号："_s, bankBox);
    bankLayout->addWidget(m_accountLabel, 1, 0);
    bankLayout->addWidget(m_account, 1, 1);
    auto* dataBox = new QGroupBox(u"数据档案"_s, basic);
    dataBox->setObjectName(u"Frame3"_s);
    auto* dataLayout = new QHBoxLayout(dataBox);
    auto* picture = new QLabel(dataBox);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24));
    dataLayout->addWidget(picture);
    dataLayout->addWidget(m_data, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(props);
    right->addWidget(bankBox);
    right->addWidget(dataBox);
    right->addStretch(1);
    auto* basicLayout = new QHBoxLayout(basic);
    basicLayout->addLayout(fields, 1);
    basicLayout->addLayout(right, 1);
    m_tabs->addTab(basic, u"基本信息"_s);

    // 附加信息
    auto* extra = new QWidget;
    auto* summary = new QGroupBox(extra);
    summary->setObjectName(u"Frame4"_s);
    auto* summaryLayout = new QGridLayout(summary);
    QFont font(u"宋体"_s);
    font.setPointSizeF(10.5);
    const auto summaryLine = [&](int r, const QString& caption) {
        auto* c = new QLabel(caption, summary);
        auto* v = new QLabel(summary);
        for (QLabel* l : {c, v}) {
            l->setFont(font);
            l->setStyleSheet(u"color: #000080;"_s);
        }
        summaryLayout->addWidget(c, r, 0);
        summaryLayout->addWidget(v, r, 1);
        return v;
    };
    m_sumName = summaryLine(0, u"人员姓名："_s);
    m_sumNumber = summaryLine(1, u"人员编号："_s);
    m_sumDept = summaryLine(2, u"所在部门："_s);
    m_sumGrade = summaryLine(3, u"人员类别："_s);
    summaryLayout->setRowStretch(4, 1);
    m_viewport = new QWidget(extra);
    m_viewport->setObjectName(u"Picture2"_s);
    m_panel = new QWidget(m_viewport);
    m_panel->setObjectName(u"Picture3"_s);
    m_scroll = new QScrollBar(Qt::Vertical, extra);
    m_scroll->setObjectName(u"VScroll1"_s);
    auto* extraLayout = new QHBoxLayout(extra);
    extraLayout->addWidget(summary, 2);
    extraLayout->addWidget(m_viewport, 3);
    extraLayout->addWidget(m_scroll);
    m_tabs->addTab(extra, u"附加信息"_s);

    // Bottom buttons.
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Enter is used to move between fields, so these buttons must not become the dialog's
        // automatic default.
        b->setAutoDefault(false);
        return b;
    };
    m_first = button(u"cmdFirst"_s, u"第一人"_s);
    m_previous = button(u"cmdPrevious"_s, u"<上一人"_s);
    m_next = button(u"cmdNext"_s, u"下一人>"_s);
    m_last = button(u"cmdLast"_s, u"末一人"_s);
    m_ok = button(u"cmdOK"_s, u"确认"_s);
    m_cancel = button(u"cmdCancel"_s, u"取消"_s);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_first, m_previous, m_next, m_last})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    shell::resizeTwips(this, 7440, 5460);
    setFixedSize(size());

    connect(m_first, &QPushButton::clicked, this, &frmpersonitem::cmdFirst_Click);
    connect(m_previous, &QPushButton::clicked, this, &frmpersonitem::cmdPrevious_Click);
    connect(m_next, &QPushButton::clicked, this, &frmpersonitem::cmdNext_Click);
    connect(m_last, &QPushButton::clicked, this, &frmpersonitem::cmdLast_Click);
    connect(m_ok, &QPushButton::clicked, this, &frmpersonitem::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmpersonitem::reject);
    // While the lists are filled or cleared, m_filling holds bankChanged back; otherwise each
    // intermediate index would rewrite the account and its limit.
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            bankChanged();
    });
    connect(m_transferred, &QCheckBox::toggled, this, &frmpersonitem::transferredToggled);
    connect(m_stopped, &QCheckBox::toggled, this, &frmpersonitem::stoppedToggled);
    // The name box leads and the code box follows it by index, whether the change came from the
    // clerk or from Loadpsnmsg.
    connect(m_dept, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_deptCode->currentIndex() != index)
            m_deptCode->setCurrentIndex(index);
        updateSummary();
    });
    // The activated signal comes from the user's choice only, so the index set by the handler
    // above doesn't bounce back here.
    connect(m_deptCode, &QComboBox::activated, this, [this](int index) { m_dept->setCurrentIndex(index); });
    connect(m_grade, &QComboBox::currentIndexChanged, this, &frmpersonitem::updateSummary);
    connect(m_number, &QLineEdit::textChanged, this, &frmpersonitem::updateSummary);
    connect(m_name, &QLineEdit::textChanged, this, &frmpersonitem::updateSummary);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &frmpersonitem::memoChanged);
    connect(m_picker, &QPushButton::clicked, this, &frmpersonitem::pickEmployee);
    connect(m_inCalendar, &QPushButton::clicked, this, [this] { pickDate(m_inDate); });
    connect(m_outCalendar, &QPushButton::clicked, this, [this] { pickDate(m_outDate); });
    connect(m_data, &QPushButton::clicked, this, &frmpersonitem::cmdData_Click);
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmpersonitem::tabChanged);
    // One scroll step shifts the panel up by one field row of 360 twips; at value 2 it stands 720
    // twips above its start.
    connect(m_scroll, &QScrollBar::valueChanged, this,
            [this](int value) { m_panel->move(0, -px(this, 360 * value)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The context number is read when F1 is pressed, so the help page is the one tabChanged set
    // for the open tab.
    connect(f1, &QShortcut::activated, this,
            [this] { shell::ShowHelpPage(m_services.appPath, QString::number(m_helpContext)); });
    // The editable box has a line edit of its own that can receive the events, so it is watched as
    // well; enterKey and eventFilter test for both objects.
    m_deptCode->lineEdit()->installEventFilter(this);
}

// --- preparing and showing ---------------------------------------------------

bool frmpersonitem::PsnitemInit()
{
    // Also runs after an add to prepare the card for the next person. m_loaded keeps the card from
    // being opened and the fields from being created twice; it stays false when opening fails, so
    // a later call tries again.
    if (!m_loaded) {
        if (const Status opened = m_card->open(); !opened.ok()) {
            MessageService::current().message(logged(lcPersonnel(), opened.error(), u"opening the person card"_s).text(),
                                              MessageService::Icon::Critical, kTitle);
            return false;
        }
    }
    m_filling = true;
    if (m_dept->count() == 0) {
        // Both boxes take the departments in the card's order, so one index is good for the two
        // boxes and for departments(). Sorting or filtering one of them would make entry() return
        // the wrong code.
        for (const Department& d : m_card->departments()) {
            m_deptCode->addItem(d.code);
            m_dept->addItem(d.name);
        }
        // A new list shows no department until one is chosen.
        m_deptCode->setCurrentIndex(-1);
        m_dept->setCurrentIndex(-1);
    }
    if (m_grade->count() == 0) {
        for (const setup::PersonCategory& g : m_card->grades())
            m_grade->addItem(g.name, g.id);
        m_grade->setCurrentIndex(m_grade->count() > 0 ? 0 : -1);
    }
    if (!m_card->banks().isEmpty() && m_bank->count() == 0) {
        // The blank first item stands for no bank, which is why the bank checks in this dialog
        // test for empty text and not for an index.
        m_bank->addItem(QString());
        for (const setup::Bank& b : m_card->banks())
            m_bank->addItem(b.name);
        m_account->clear();
        m_bank->setCurrentIndex(0);
        // The index change was held back by m_filling, so the account's limit and enabled state
        // are set by this direct call.
        bankChanged();
    }
    m_filling = false;
    const QString bank = m_bank->currentText();
    // The counterpart of keepCarry in cmdOK_Click: an account carried for the selected bank is put
    // back for the next person.
    if (!bank.isEmpty() && !m_card->carryFresh(bank))
        m_account->setText(m_card->carriedAccount(bank));

    if (!m_loaded)
        layoutFields();
    for (int k = 0; k < m_textM.size(); ++k) {
        m_labelM[k]->setText(m_card->fields()[k].name + u"："_s);
        m_labelM[k]->show();
        m_textM[k]->show();
        m_textM[k]->clear();
        m_textM[k]->setMaxLength(200);
    }
    m_number->clear();
    validatorOf(m_number)->setMaxBytes(m_services.context.psnLen);
    m_name->clear();
    m_inDate->clear();
    m_outDate->clear();
    m_sumDept->clear();
    m_sumGrade->clear();
    if (!m_loaded) {
        // Must follow layoutFields, because the read-only state and the transferred state are
        // applied to the additional fields too.
        applyMode();
        m_loaded = true;
    }
    return true;
}

void frmpersonitem::layoutFields()
{
    // The dialog's size is fixed: its layout gives the view its final height now.
    layout()->activate();
    // The tab pages get their size only when shown; give the page its size now.
    m_tabs->widget(1)->resize(m_tabs->width() - 4, m_tabs->height() - m_tabs->tabBar()->sizeHint().height() - 4);
    m_tabs->widget(1)->layout()->activate();
    const int n = static_cast<int>(m_card->fields().size());
    for (int k = 0; k < n; ++k) {
        auto* label = new QLabel(m_panel);
        label->setObjectName(u"LabelM"_s);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(m_panel);
        edit->setObjectName(u"TextM"_s);
        edit->setValidator(new FieldValidator(FieldValidator::Kind::Additional, -1, edit));
        edit->installEventFilter(this);
        // Row k starts 360 * k + 200 twips down the panel: the first field at 200, the third at
        // 920.
        edit->setGeometry(px(this, 1350), px(this, 360 * k + 200), px(this, 2200), px(this, 300));
        label->setText(m_card->fields()[k].name + u"："_s);
        label->adjustSize();
        // The label is moved left by its own width, so captions of any length end at 1260 twips,
        // 90 short of the edit.
        label->move(px(this, 1260) - label->width(), px(this, 360 * k + 250) - 2);
        m_labelM << label;
        m_textM << edit;
    }
    const int panelHeight = 360 * n + 200;
    const int visible = ui::FlexGrid::pixelsToTwips(m_viewport->height(), logicalDpiY());
    m_panel->setGeometry(0, 0, m_viewport->width(), px(this, panelHeight));
    m_scroll->setMinimum(0);
    // Steps needed to bring the last row into view. With 12 fields the panel is 4520 twips high;
    // if 3000 are visible, 1520 / 360 rounds to 4 and the maximum is 5, which moves 1800 twips.
    // The extra step covers the cases where rounding goes down.
    m_scroll->setMaximum(static_cast<int>(std::lround(std::abs(visible - panelHeight) / 360.0)) + 1);
    m_scroll->setPageStep(3);
    m_scroll->setSingleStep(1);
    m_scroll->setVisible(panelHeight > visible);
}

void frmpersonitem::applyMode()
{
    // The person being added has no place in the list yet, so stepping is off, as are the stop and
    // transfer boxes and the data button.
    if (m_mode == CardMode::Add)
        for (QWidget* w : std::initializer_list<QWidget*>{m_last, m_next, m_first, m_previous, m_stopped,
                                                          m_transferred, m_data})
            w->setEnabled(false);
    // The picker needs employees to offer and departments to assign them to, so it disappears when
    // either is missing.
    if (!m_services.store->hasEmployees() || m_card->departments().isEmpty())
        m_picker->hide();
    if (m_mode == CardMode::Edit) {
        // An existing person keeps his number; the Tab order then starts from the name.
        m_number->setEnabled(false);
        setTabOrder(m_name, m_deptCode);
    }
    setTransferredState(m_transferred->isChecked());
    if (m_readOnly) {
        // Enabled but read-only, so the number can be selected and copied without being changed.
        // This block runs last to override the Edit mode setting above.
        m_number->setEnabled(true);
        for (QLineEdit* e : {m_number, m_name, m_inDate, m_outDate, m_account})
            e->setReadOnly(true);
        for (QLineEdit* e : m_textM)
            e->setReadOnly(true);
        for (QComboBox* c : {m_deptCode, m_dept, m_grade, m_bank})
            c->setEnabled(false);
        m_memo->setReadOnly(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_stopped, m_taxed, m_chinese, m_transferred, m_picker,
                                                          m_data, m_inCalendar, m_outCalendar, m_ok})
            w->setEnabled(false);
    }
}

// Empties the card first and then fills it from the list's current row, so a missing row or a
// failed read leaves blank fields and not the previous person's data.
void frmpersonitem::Loadpsnmsg()
{
    m_filling = true;
    for (QLineEdit* e : {m_number, m_name, m_inDate, m_outDate, m_account})
        e->clear();
    m_memo->clear();
    m_deptCode->setCurrentIndex(-1);
    m_dept->setCurrentIndex(-1);
    m_grade->setCurrentIndex(-1);
    m_bank->setCurrentIndex(-1);
    m_filling = false;
    m_stopped->setChecked(false);
    // With signals on, clearing the box would run transferredToggled, which for a stored
    // transferred person may show a message and tick the box again. The field states are therefore
    // reset by the direct call below.
    m_transferred->blockSignals(true);
    m_transferred->setChecked(false);
    m_transferred->blockSignals(false);
    setTransferredState(false);

    PersonList& list = m_host.personList();
    if (list.count() == 1)
        list.moveFirst();
    const PersonRow* row = list.current();
    if (!row)
        return;
    const Result<PersonRecord> p =
        m_services.store->read(m_services.context.category, m_services.context.month, row->number, row->name);
    if (!p.ok()) {
        // A person without a row in the month shows nothing; a failed read says why.
        if (!p.is(ErrorKind::NoRow))
            MessageService::current().message(logged(lcPersonnel(), p.error(), u"reading a person"_s).text(),
                                              MessageService::Icon::Critical, kTitle);
        return;
    }
    // Kept apart from the fields because the clerk may edit the name: check and save are given the
    // stored name beside the new entry. The stored transferred flag decides whether unticking has
    // to ask the card first.
    m_storedNumber = p->number;
    m_storedName = p->name;
    m_storedTransferred = row->transferred;
    m_number->setText(p->number);
    m_name->setText(p->name);
    // A department that is not among the card's departments matches nothing, so both boxes stay
    // blank and selectedDeptIndex returns -1.
    for (int i = 0; i < m_card->departments().size(); ++i)
        if (m_card->departments()[i].code == p->deptCode)
            m_dept->setCurrentIndex(i);
    m_grade->setCurrentIndex(m_grade->findData(p->gradeId));
    if (p->inTime.isValid())
        m_inDate->setText(ui::CalendarDialog::format(p->inTime));
    if (p->outTime.isValid())
        m_outDate->setText(ui::CalendarDialog::format(p->outTime));
    m_memo->setPlainText(p->memo);
    m_stopped->setChecked(p->stopped);
    m_taxed->setChecked(p->taxed);
    m_chinese->setChecked(!p->foreign);
    // The bank comes before the account: selecting it runs bankChanged, which sets the length
    // limit and writes the account field itself, so an account loaded earlier would be
    // overwritten.
    for (const setup::Bank& b : m_card->banks())
        if (b.id == p->bankId)
            m_bank->setCurrentIndex(m_bank->findText(b.name));
    if (!p->account.isEmpty()) {
        // QLineEdit doesn't validate text set by setText, so an account longer than the limit is
        // cut here by bytes.
        const int max = validatorOf(m_account)->maxBytes();
        m_account->setText(max >= 0 && text::ansiLen(p->account) > max ? text::ansiLeft(p->account, max)
                                                                         : p->account);
    }
    for (int k = 0; k < m_textM.size(); ++k)
        m_textM[k]->setText(p->extras.value(m_card->fields()[k].number));
    // Comes last because ticking locks most of the fields through transferredToggled. The leaving
    // date loaded above survives, as only unticking clears it.
    m_transferred->setChecked(p->transferred);
    if (m_readOnly)
        applyMode();
}

// Passes the texts on as typed, without trimming or parsing dates; judging them is left to the
// card's check.
CardEntry frmpersonitem::entry() const
{
    CardEntry e;
    e.number = m_number->text();
    e.name = m_name->text();
    // The code is looked up by the selected department, not taken from the code box, so a
    // half-typed code never reaches the entry.
    const int dept = selectedDeptIndex();
    e.deptCode = dept >= 0 ? m_card->departments()[dept].code : QString();
    // Without a selected category the data is an invalid variant and the id becomes 0.
    e.gradeId = m_grade->currentData().toInt();
    e.inDate = m_inDate->text();
    e.outDate = m_outDate->text();
    e.memo = m_memo->toPlainText();
    e.stopped = m_stopped->isChecked();
    e.taxed = m_taxed->isChecked();
    e.chinese = m_chinese->isChecked();
    e.transferred = m_transferred->isChecked();
    e.bankName = m_bank->currentText();
    e.account = m_account->text();
    for (int k = 0; k < m_textM.size(); ++k)
        e.extras.insert(m_card->fields()[k].number, m_textM[k]->text());
    return e;
}

// Blank text counts as no department even when the box has an index, so callers need only test for
// a negative value before indexing departments().
int frmpersonitem::selectedDeptIndex() const
{
    return m_dept->currentText().isEmpty() ? -1 : m_dept->currentIndex();
}

// --- 确认 and the save ----------------------------------------------------------

void frmpersonitem::showMessage(const CardMessage& m)
{
    MessageService::current().message(m.text, iconOf(m.icon), m.title);
    // Focus is set after the message has been closed, since the box takes the focus while it is
    // open.
    focusField(m.field);
}

void frmpersonitem::focusField(CardField field)
{
    QWidget* target = nullptr;
    switch (field) {
    case CardField::Number:
        target = m_number;
        break;
    case CardField::Name:
        target = m_name;
        break;
    case CardField::Department:
        target = m_dept;
        break;
    case CardField::Grade:
        target = m_grade;
        break;
    case CardField::Account:
        target = m_account;
        break;
    case CardField::InDate:
        target = m_inDate;
        break;
    case CardField::OutDate:
        target = m_outDate;
        break;
    case CardField::None:
        return;
    }
    // A disabled field can't take the focus, so tab and cursor stay where they are.
    if (!target->isEnabled())
        return;
    // All possible targets are on the first tab. Switching runs tabChanged, which moves the focus
    // itself, so setFocus has to come afterwards.
    m_tabs->setCurrentIndex(0);
    if (auto* e = qobject_cast<QLineEdit*>(target))
        e->selectAll();
    target->setFocus();
}

void frmpersonitem::cmdOK_Click()
{
    // Message boxes run their own event loop, so a second click could arrive in the middle of a
    // save; m_saving turns it away. The guard below resets the flag on every way out.
    if (m_readOnly || m_saving)
        return;
    m_saving = true;
    const auto done = qScopeGuard([this] { m_saving = false; });
    // A message with empty text still refuses the entry, but without telling the clerk anything.
    if (const std::optional<CardMessage> m = m_card->check(entry(), m_storedName)) {
        if (!m->text.isEmpty())
            showMessage(*m);
        return;
    }
    if (m_mode == CardMode::Edit) {
        if (MessageService::current().message(u"    写入该人员档案信息吗？"_s, MessageService::Icon::Information, kTitle,
                                              MessageService::Buttons::OkCancel)
            != MessageService::Answer::Ok)
            return;
        // Updatapsnmsg moves the list on to the following person, so the next cmdNext_Click must
        // show that place and not step again. With index 1 saved, the list already stands on 2.
        m_moved = true;
    }
    // Cancelling is off while the task runs. Each way out that leaves the dialog open has to
    // switch it on again.
    m_cancel->setEnabled(false);
    if (m_services.tasks && !m_services.tasks->TaskBegin(u"WA03011"_s)) {
        m_cancel->setEnabled(true);
        return;
    }
    Updatapsnmsg();
    // The dialog has been closed and the task already ended in Updatapsnmsg, so neither may be
    // touched again.
    if (m_closed)
        return;
    m_cancel->setEnabled(true);
    if (m_services.tasks)
        m_services.tasks->TaskEnd(u"WA03011"_s);

    if (m_mode == CardMode::Edit) {
        // An enabled m_last means the card was not on the last person; from the last one the card
        // wraps round to the first.
        if (m_last->isEnabled())
            cmdNext_Click();
        else
            cmdFirst_Click();
        if (m_tabs->currentIndex() == 1 && !m_textM.isEmpty())
            m_textM.first()->setFocus();
        else
            m_name->setFocus();
        return;
    }
    const QString bank = m_bank->currentText();
    // Has to happen before PsnitemInit, which reads the carried account back for the next card.
    if (!bank.isEmpty() && m_card->carryFresh(bank)) {
        m_card->keepCarry(bank, m_account->text());
        m_account->clear();
    }
    PsnitemInit();
    // PsnitemInit leaves the memo alone, so it is cleared separately.
    m_memo->clear();
    m_tabs->setCurrentIndex(0);
    m_number->setFocus();
}

void frmpersonitem::Updatapsnmsg()
{
    // Read once, before anything reloads the card: the save and the row shown by the host must
    // come from the same input.
    const CardEntry e = entry();
    SaveLock* lock = m_services.lock;
    // Stands in when the services bring no lock: taking it succeeds at once and there is nothing
    // to release, so save has a single calling form.
    struct Free final : SaveLock
    {
        bool take() override { return true; }
        void release() override {}
    } free;
    const PersonCard::SaveResult r = m_card->save(e, lock ? *lock : free, m_storedNumber, m_storedName);
    if (!r.saved) {
        if (r.message)
            showMessage(*r.message);
        // Step 11 without a reopened list: the row stays and shows again.
        Loadpsnmsg();
        return;
    }
    if (m_mode == CardMode::Add)
        m_host.showNewPerson(m_card->rowOf(e));

    PersonList& list = m_host.personList();
    // Taken before the list is reopened, because the position belongs to the old content.
    const int remembered = list.position() + 1;
    if (const Status opened = list.open(); !opened.ok()) {
        MessageService::current().message(PersonCard::saveFailedText() + u'\n'
                                              + logged(lcPersonnel(), opened.error(), u"reading the list again"_s).text(),
                                          MessageService::Icon::Warning, u"工资管理"_s);
        Loadpsnmsg();
        return;
    }
    // A new person already shows as the list's last line, where the clerk typed him.
    if (m_mode == CardMode::Edit)
        m_host.showList();
    // After an edit the reopened list can be empty under the current filter, and then there is no
    // one left to show. cmdOK_Click stops on m_closed without ending the task, so the task is
    // ended here.
    if (m_mode == CardMode::Edit && list.isEmpty()) {
        if (m_services.tasks)
            m_services.tasks->TaskEnd(u"WA03011"_s);
        MessageService::current().message(u"当前筛选条件已无人员信息！"_s, MessageService::Icon::Warning, kTitle);
        m_closed = true;
        m_saving = false;
        done(QDialog::Rejected);
        return;
    }
    afterSave(remembered);
}

void frmpersonitem::afterSave(int remembered)
{
    PersonList& list = m_host.personList();
    // Past the end it starts over: saving index 4 of 5 gives 5, which becomes 0, while saving
    // index 1 gives 2.
    list.setPosition(remembered >= list.count() ? 0 : remembered);
    Loadpsnmsg();
}

// --- navigation --------------------------------------------------------------

void frmpersonitem::setNavigation(bool atFirst, bool atLast)
{
    m_first->setEnabled(!atFirst);
    m_previous->setEnabled(!atFirst);
    m_next->setEnabled(!atLast);
    m_last->setEnabled(!atLast);
}

void frmpersonitem::showCurrent()
{
    // The flag counts for one step only; left set, the next click on the forward button would show
    // the same person again.
    m_moved = false;
    if (!m_readOnly && !m_transferred->isChecked() && !m_stopped->isChecked())
        m_data->setEnabled(true);
    Loadpsnmsg();
}

void frmpersonitem::cmdFirst_Click()
{
    PersonList& list = m_host.personList();
    if (list.isEmpty())
        return;
    list.moveFirst();
    showCurrent();
    setNavigation(true, false);
}

void frmpersonitem::cmdLast_Click()
{
    PersonList& list = m_host.personList();
    if (list.isEmpty())
        return;
    list.moveLast();
    showCurrent();
    setNavigation(false, true);
}

void frmpersonitem::cmdPrevious_Click()
{
    PersonList& list = m_host.personList();
    if (list.isEmpty())
        return;
    // From index 1 or 0 the target is the first person, and cmdFirst_Click also switches the
    // backward buttons off.
    if (list.position() - 1 <= 0) {
        cmdFirst_Click();
        return;
    }
    list.setPosition(list.position() - 1);
    showCurrent();
    // After a step back there is a following person. The backward buttons need no change, since
    // the index is still 1 or more here.
    m_last->setEnabled(true);
    m_next->setEnabled(true);
}

void frmpersonitem::cmdNext_Click()
{
    PersonList& list = m_host.personList();
    if (list.isEmpty())
        return;
    // Right after a save the list stands on the next person already.
    if (!m_moved) {
        // From index 4 of 5 there is no next person, so the last one is shown and the forward
        // buttons go off.
        if (list.position() + 1 >= list.count()) {
            cmdLast_Click();
            return;
        }
        list.setPosition(list.position() + 1);
    }
    showCurrent();
    // Derived from the actual position, because after a save the list may have moved on or wrapped
    // to the start.
    m_first->setEnabled(list.position() > 0);
    m_previous->setEnabled(list.position() > 0);
    m_next->setEnabled(!list.atLast());
    m_last->setEnabled(!list.atLast());
}

// --- field rules -------------------------------------------------------------

void frmpersonitem::bankChanged()
{
    const QString bank = m_bank->currentText();
    const PersonCard::BankChoice c = m_card->chooseBank(bank, m_account->text());
    // A transferred person's account stays disabled whatever the bank allows.
    m_accountLabel->setEnabled(c.enabled && !m_transferred->isChecked());
    m_account->setEnabled(c.enabled && !m_transferred->isChecked());
    if (c.cut)
        MessageService::current().message(u"账号过长，系统将自动截取！"_s, MessageService::Icon::Critical, kTitle);
    // The limit governs typing from now on; the text set next is not validated and goes in as
    // chooseBank returned it.
    validatorOf(m_account)->setMaxBytes(c.maxLength);
    m_account->setText(c.account);
}

void frmpersonitem::stoppedToggled()
{
    // In Add mode and in a read-only card the data button is off for good, so the box must not
    // switch it on.
    if (!m_readOnly && m_mode == CardMode::Edit)
        m_data->setEnabled(!m_stopped->isChecked() && !m_transferred->isChecked());
}

// Ticked, the card leaves the leaving date open and locks the other personal fields; unticked, it
// is the reverse. It does nothing in a read-only card, where applyMode has already fixed the
// states, and it doesn't touch the number.
void frmpersonitem::setTransferredState(bool on)
{
    if (m_readOnly)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_outLabel, m_outDate, m_outCalendar})
        w->setEnabled(on);
    const bool add = m_mode == CardMode::Add;
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_picker, m_deptCode, m_dept, m_grade, m_memo, m_bank,
                                                      m_taxed, m_chinese, m_inDate, m_inCalendar})
        w->setEnabled(!on);
    m_stopped->setEnabled(!on && !add);
    // The account needs both a person not transferred and a bank; its label simply follows it.
    m_account->setEnabled(!on && !m_bank->currentText().isEmpty());
    m_accountLabel->setEnabled(m_account->isEnabled());
    for (QLineEdit* e : m_textM)
        e->setEnabled(!on);
    m_data->setEnabled(!on && !add && !m_stopped->isChecked());
}

void frmpersonitem::transferredToggled(bool on)
{
    // Only a transfer already stored needs the card's consent to be undone; one ticked in this
    // session can be taken back freely.
    if (!on && m_mode == CardMode::Edit && m_storedTransferred) {
        if (const std::optional<CardMessage> m = m_card->untickTransferred(m_number->text())) {
            showMessage(*m);
            // Puts the tick back without another toggled signal. The field states were not changed
            // yet, so they still fit a transferred person.
            m_transferred->blockSignals(true);
            m_transferred->setChecked(true);
            m_transferred->blockSignals(false);
            return;
        }
    }
    if (!on)
        m_outDate->clear();
    setTransferredState(on);
}

// An unknown code changes neither box, so the typed text can differ from the selected department
// until enterKey or the clerk settles it.
void frmpersonitem::deptCodeEntered()
{
    // MatchDeptCode: the typed code, exactly.
    const QString typed = m_deptCode->currentText();
    for (int i = 0; i < m_card->departments().size(); ++i)
        if (m_card->departments()[i].code == typed) {
            m_dept->setCurrentIndex(i);
            // When the name box already stood on i it sends no change signal, so the code box is
            // set here directly.
            m_deptCode->setCurrentIndex(i);
            return;
        }
}

void frmpersonitem::memoChanged()
{
    const QString text = m_memo->toPlainText();
    // The limit is in bytes: 64 double-byte characters fit exactly, and a 65th, making 130, is cut
    // off.
    const QString cut = text::ansiLeft(text, 128);
    if (cut == text)
        return;
    // Setting the text would run this slot again. It also resets the cursor to the start, hence
    // the move to the end.
    const QSignalBlocker block(m_memo);
    m_memo->setPlainText(cut);
    m_memo->moveCursor(QTextCursor::End);
}

void frmpersonitem::updateSummary()
{
    m_sumNumber->setText(m_number->text());
    m_sumName->setText(m_name->text());
    m_sumDept->setText(m_dept->currentText());
    m_sumGrade->setText(m_grade->currentText());
}

void frmpersonitem::pickEmployee()
{
    if (!m_services.store->hasEmployees())
        return;
    const Result<QList<Employee>> employees = m_services.store->employees();
    // The picker then offers no one; the reason goes to the log.
    if (!employees.ok())
        logged(lcPersonnel(), employees.error(), u"reading the employee list"_s);
    // The picker gets the card's own department list, so the index it returns can be used in both
    // boxes below.
    frmPsnCZ picker(m_card->departments(), employees.valueOr(), this);
    if (MessageService::current().exec(picker) != QDialog::Accepted)
        return;
    m_name->setText(picker.chosenName());
    m_dept->setCurrentIndex(picker.chosenDepartment());
    m_deptCode->setCurrentIndex(picker.chosenDepartment());
}

void frmpersonitem::pickDate(QLineEdit* field)
{
    // The calendar receives the date parsed from the field; without a choice the field keeps its
    // text.
    if (const std::optional<QString> date = ui::CalendarDialog::pick(field, portal::parseDateText(field->text())))
        field->setText(*date);
}

// Asks the card first, then the rights on the department and the items, and only then calls the
// page editor with the trimmed number and name. Closing is blocked throughout and restored on
// every return by the guard.
void frmpersonitem::cmdData_Click()
{
    m_cancel->setEnabled(false);
    const auto done = qScopeGuard([this] { m_cancel->setEnabled(true); });
    if (const std::optional<CardMessage> m = m_card->pageEditPerson(m_number->text())) {
        showMessage(*m);
        return;
    }
    m_data->setEnabled(false);
    // Without a rights service both lists count as unrestricted.
    const shell::AuthList depts = m_services.authList ? m_services.authList(true) : shell::AuthList::all();
    const shell::AuthList items = m_services.authList ? m_services.authList(false) : shell::AuthList::all();
    const int dept = selectedDeptIndex();
    const QString code = dept >= 0 ? m_card->departments()[dept].code : QString();
    if (const std::optional<CardMessage> m = PersonCard::pageEditRights(depts, items, code)) {
        showMessage(*m);
        return;
    }
    if (m_services.pageEdit)
        m_services.pageEdit({m_number->text().trimmed(), m_name->text().trimmed(), items, 1});
    m_data->setEnabled(true);
}

void frmpersonitem::tabChanged(int index)
{
    if (index == 1) {
        if (!m_textM.isEmpty())
            m_textM.first()->setFocus();
        // PsnitemInit blanks the department and category lines directly, so they are refreshed
        // whenever the tab opens.
        updateSummary();
        m_helpContext = 36020102;
        return;
    }
    (m_number->isEnabled() ? static_cast<QWidget*>(m_number) : m_name)->setFocus();
    m_helpContext = 36020101;
}

// --- keys and closing --------------------------------------------------------

bool frmpersonitem::enterKey(QObject* watched)
{
    // True means the key has been used up, even where the focus stays put; false hands it back to
    // the dialog's normal handling.
    const auto go = [](QWidget* w) {
        w->setFocus();
        return true;
    };
    const auto firstEnabled = [](std::initializer_list<QWidget*> widgets) -> QWidget* {
        for (QWidget* w : widgets)
            if (w->isEnabled())
                return w;
        return nullptr;
    };
    if (watched == m_number)
        return go(m_name);
    if (watched == m_name)
        return go(m_deptCode);
    if (watched == m_deptCode || watched == m_deptCode->lineEdit()) {
        deptCodeEntered();
        // The index is tested first because it is used to reach into departments(). If the typed
        // code isn't the selected one, the text is selected for retyping.
        if (m_dept->currentIndex() >= 0 && m_deptCode->currentText() == m_card->departments()[m_dept->currentIndex()].code)
            return go(m_dept);
        m_deptCode->lineEdit()->selectAll();
        return true;
    }
    // An empty department holds the cursor here; the category and the account below do the same.
    if (watched == m_dept)
        return m_dept->currentText().isEmpty() ? true : go(m_grade);
    if (watched == m_grade)
        return m_grade->currentText().isEmpty() ? true : go(m_inDate);
    if (watched == m_inDate)
        return go(m_memo);
    // Enter leaves the memo and doesn't add a line. If the three candidates are all disabled the
    // bank is used, so go never gets a null pointer.
    if (watched == m_memo)
        return go(firstEnabled({m_stopped, m_taxed, m_bank}) ? firstEnabled({m_stopped, m_taxed, m_bank}) : m_bank);
    if (watched == m_stopped)
        return go(m_taxed);
    if (watched == m_taxed)
        return go(m_chinese);
    if (watched == m_chinese)
        return go(m_transferred->isEnabled() ? static_cast<QWidget*>(m_transferred) : m_bank);
    if (watched == m_transferred)
        return go(m_bank->isEnabled() ? static_cast<QWidget*>(m_bank) : m_ok);
    if (watched == m_bank)
        return go(m_bank->currentText().isEmpty() ? static_cast<QWidget*>(m_ok) : m_account);
    if (watched == m_account)
        return m_account->text().isEmpty() ? true : go(m_ok);
    // A widget that is no line edit casts to null and isn't found, giving -1. With three fields,
    // index 2 has no successor and goes to the OK button.
    const int k = static_cast<int>(m_textM.indexOf(qobject_cast<QLineEdit*>(watched)));
    if (k >= 0) {
        // From the eleventh field on, Enter stays.
        if (k >= 10)
            return true;
        return go(k + 1 < m_textM.size() ? static_cast<QWidget*>(m_textM[k + 1]) : m_ok);
    }
    return false;
}

bool frmpersonitem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier)
            return enterKey(watched);
    }
    // Leaving the code box by mouse or Tab also resolves the typed code; the event then continues
    // to the base class, so the box still sees it.
    if (event->type() == QEvent::FocusOut && (watched == m_deptCode || watched == m_deptCode->lineEdit()))
        deptCodeEntered();
    return QDialog::eventFilter(watched, event);
}

// During a save cmdOK_Click is still running on this dialog, so the window's close button is
// ignored until it is done.
void frmpersonitem::closeEvent(QCloseEvent* event)
{
    if (m_saving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The cancel button and Esc arrive here without a close event, so the same block is needed again.
// m_closed lets it through once Updatapsnmsg has ended the dialog.
void frmpersonitem::reject()
{
    if (m_saving && !m_closed)
        return;
    QDialog::reject();
}

} // namespace wj::personnel
