/*
 * Puts a dialog of four pages over InterfaceWizard, which holds the definition of a data interface
 * and decides which page comes next. The widgets are a view of that state: pull() copies the
 * fields into the wizard before a page change, the wizard accepts or refuses the step, and
 * showPage(), showFormat() and fillGrid() draw the result. Cells of the column grid go to the
 * wizard as they are edited, through signals that m_filling silences while the code fills the
 * grid. The wizard speaks to the user through say(), and a refused step ends in focusOn().
 */
#include "closing/ui/jkwizard.h"
#include "closing/ui/readerbusy.h"

#include "closing/ui/interfacewindows.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/suitegrid.h"
#include "platform/core/log.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using MessageService = ui::MessageService;
using Wizard = InterfaceWizard;

namespace {

// Title of the boxes that say() shows; the dialog sets a window title of its own.
const QString kTitle = u"数据接口"_s;

using Control = Wizard::FormatControl Wizard::FormatControls::*;
// The check boxes of the text format page in their order, and the list beside each (-1: none).
const struct
{
    // A pointer to member, so that one loop over the table can reach the matching control in the
    // wizard's FormatControls object.
    Control control;
    const char16_t* name;
    const char16_t* text;
    // An index into m_lists, not the number in the combo box's name: 2 is the box called Combo5,
    // because buildText() numbers the names from 3.
    int list;
} kChecks[] = {
    {&Wizard::FormatControls::separator, u"Check1", u"项目间分隔符", 2},
    {&Wizard::FormatControls::encloser, u"Check2", u"括项目的符号", 3},
    {&Wizard::FormatControls::dot, u"Check3", u"数值型有小数点", -1},
    {&Wizard::FormatControls::numberFill, u"Check4", u"数值型补位符", 1},
    {&Wizard::FormatControls::textFill, u"Check5", u"字符型补位符", 0},
    {&Wizard::FormatControls::thousands, u"Check6", u"数值型有千位分隔符", -1},
};

// The wizard's picture: a quiet band beside the start page's hint.
QPixmap wizardPicture()
{
    // A QPixmap needs a running QGuiApplication, so the picture is painted when the page is built
    // and is not a static object.
    QPixmap pixmap(96, 150);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, pixmap.height());
    g.setColorAt(0, QColor(0, 64, 128));
    g.setColorAt(1, QColor(96, 160, 208));
    p.fillRect(pixmap.rect(), g);
    p.setPen(QPen(Qt::white, 2));
    // The outlines step right by 6 and down by 22: the first starts at (18, 30) and the last at
    // (36, 96). The last one reaches x 84 and y 112, which is still inside the 96 by 150 picture.
    for (int i = 0; i < 4; ++i)
        p.drawRect(18 + i * 6, 30 + i * 22, 48, 16);
    return pixmap;
}

QString qtFilter()
{
    // The suite's "text|pattern" pairs as Qt's "text (pattern)" entries.
    const QStringList parts = u"*.*(所有文件)|*.*|TXT(定长文件)|*.TXT|DAT(不定长文件)|*.DAT|DBF(数据库文件)|*.DBF|"
                              u"MDB(ACCESS文件)|*.MDB|XLS(EXCEL文件)|*.XLS|XLSX(EXCEL文件)|*.XLSX"_s.split(u'|');
    QStringList entries;
    // Even positions hold the text and odd ones the pattern, so TXT(定长文件) and *.TXT become
    // "TXT(定长文件) (*.TXT *.txt)". The lower-case copy is for file systems that tell case apart. The
    // test on i + 1 leaves out a text that has no pattern after it.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + u" ("_s + parts[i + 1] + u" "_s + parts[i + 1].toLower() + u')';
    // Qt's file dialogs expect two semicolons between filters.
    return entries.join(u";;"_s);
}

} // namespace

// Opens the wizard first and builds the pages after it, since they are filled from its state.
// site.db is dereferenced at once and must not be null. A failed open is logged and leaves
// m_opened false, but the pages are still built, so a caller has to ask opened() before showing
// the dialog.
frmjkxd::frmjkxd(const InterfaceSite& site, const QString& id, QWidget* parent)
    : QDialog(parent)
    , m_store(*site.db)
    , m_program(site.readerProgram)
{
    setObjectName(u"frmjkxd"_s);
    setWindowTitle(u"数据接口向导"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The watch is in place before the wizard receives the program. It is a child of the dialog,
    // and children are deleted after the dialog's own members, so it outlives m_program.
    m_program.setWatch(new frmJkReading(this));
    // The callback captures this; the dialog owns the wizard, so the callback does not outlive the
    // dialog. It can be called before the pages exist, and say() therefore touches no widget of
    // theirs.
    m_wizard = std::make_unique<Wizard>(
        m_store, m_program, site.grade, site.operatorName, [this](const WizardNotice& n) { return say(n); },
        site.mayViewItem);
    const Status opened = m_wizard->open(id);
    m_opened = opened.ok();
    if (!opened.ok())
        logged(lcClosing(), opened.error(), u"opening the interface wizard"_s);

    m_pages = new QStackedWidget(this);
    // The pages are added in the order of the Wizard::Page values, because showPage() uses the
    // enum value as the stack index.
    m_pages->addWidget(buildStart());
    m_pages->addWidget(buildText());
    m_pages->addWidget(buildTable());
    m_pages->addWidget(buildColumns());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const struct
    {
        const char16_t* name;
        const char16_t* text;
        // Null for the cancel button, which is connected to QDialog::reject after the loop.
        void (frmjkxd::*slot)();
    } row[] = {{u"cmdBack", u"<上一步>", &frmjkxd::cmdBack_Click},
               {u"cmdNext", u"<下一步>", &frmjkxd::cmdNext_Click},
               {u"cmdFinish", u"完成", &frmjkxd::cmdFinish_Click},
               {u"cmdCancel", u"取消", nullptr}};
    for (const auto& b : row) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        button->setObjectName(QString::fromUtf16(b.name));
        // Keeps a focused button of this row from taking over the Enter key; showPage() names the
        // default button for the current page.
        button->setAutoDefault(false);
        m_buttons.insert(button->objectName(), button);
        buttons->addWidget(button);
        if (b.slot)
            connect(button, &QPushButton::clicked, this, b.slot);
    }
    connect(m_buttons[u"cmdCancel"_s], &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    // The stored definition or the defaults on show.
    m_name->setText(m_wizard->name);
    m_path->setText(m_wizard->path);
    m_key->addItems(m_wizard->keyList());
    // findText() gives -1 for a key that the list lacks, which leaves the box without a choice,
    // and pull() then hands the wizard an empty key.
    m_key->setCurrentIndex(m_key->findText(m_wizard->key));
    // setChecked() does not raise idClicked, so showing a stored text definition does not reset
    // its format to fixed width as a click would.
    fileType(m_wizard->type)->setChecked(true);
    showFormat();
    showPage();
    setFixedSize(560, 420);
    shell::CenterForm(this);
}

frmjkxd::~frmjkxd() = default;

QWidget* frmjkxd::buildStart()
{
    // Created without a parent: QStackedWidget::addWidget() takes ownership of the page that is
    // returned.
    auto* page = new QWidget;
    page->setObjectName(u"fambegin"_s);
    auto* picture = new QLabel(page);
    picture->setObjectName(u"Picture1"_s);
    picture->setPixmap(wizardPicture());
    auto* hint = new QLabel(u"为准确地将您的数据导入到系统中，请完整填写本步向导所需的下列信息。"_s, page);
    hint->setWordWrap(true);

    m_name = new QLineEdit(page);
    m_name->setObjectName(u"Text1"_s);
    m_path = new QLineEdit(page);
    m_path->setObjectName(u"Text2"_s);
    auto* browse = new QPushButton(u"浏览"_s, page);
    browse->setObjectName(u"cmdBrowse"_s);
    // Registered under its object name, so that button() finds it together with the buttons at the
    // foot of the dialog.
    m_buttons.insert(browse->objectName(), browse);
    connect(browse, &QPushButton::clicked, this, &frmjkxd::cmdBrowse_Click);

    auto* types = new QGroupBox(u"系统文件类型"_s, page);
    auto* typeLayout = new QGridLayout(types);
    m_types = new QButtonGroup(this);
    const QStringList typeTexts{u"文本文件   （*.TXT，*.DAT）"_s, u"DBASE文件  （*.DBF）"_s, u"ACCESS文件 （*.MDB）"_s,
                                u"EXCEL文件 （*.XLS）"_s};
    for (int i = 0; i < typeTexts.size(); ++i) {
        auto* option = new QRadioButton(typeTexts[i], types);
        option->setObjectName(u"Option%1"_s.arg(i + 1));
        // The button id is the FileType value; fileType() and pull() cast between the two, so the
        // order of the texts has to follow the enum.
        m_types->addButton(option, i);
        // Two options to a row: ids 0 and 1 stand on row 0, ids 2 and 3 on row 1, and the note
        // below spans both columns of row 2.
        typeLayout->addWidget(option, i / 2, i % 2);
    }
    auto* note = new QLabel(u"注释：系统提供四种文件类型供选择，且必须任选其中一种类型。"_s, types);
    note->setWordWrap(true);
    typeLayout->addWidget(note, 2, 0, 1, 2);
    // idClicked comes from clicks and not from setChecked(). It also comes when the option already
    // chosen is clicked again, so a second click on the text type sets the format back to fixed
    // width.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int type) {
        // Choosing the text type starts from the fixed-width format.
        if (Wizard::FileType(type) == Wizard::FileType::Text) {
            m_wizard->chooseFormat(false);
            showFormat();
        }
    });

    m_key = new QComboBox(page);
    m_key->setObjectName(u"Combo1"_s);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(u"接口文件名称："_s, page), 0, 0);
    form->addWidget(m_name, 0, 1, 1, 2);
    form->addWidget(new QLabel(u"文件路径名称："_s, page), 1, 0);
    form->addWidget(m_path, 1, 1);
    form->addWidget(browse, 1, 2);
    form->addWidget(types, 2, 0, 1, 3);
    form->addWidget(new QLabel(u"关联项目名称："_s, page), 3, 0);
    form->addWidget(m_key, 3, 1, 1, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(hint);
    right->addLayout(form);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(right, 1);
    return page;
}

QString frmjkxd::delimitedHeaderNote()
{
    return u"（文件第一行为标题行，不导入）"_s;
}

// Wires the format controls so that a click changes the wizard first and showFormat() then redraws
// from it. Which boxes end up ticked or greyed is read from the wizard's controls and not worked
// out here.
QWidget* frmjkxd::buildText()
{
    auto* page = new QWidget;
    page->setObjectName(u"famtext"_s);
    m_fixed = new QRadioButton(u"固定宽度 - 每两个字段之间用空格按列对齐"_s, page);
    m_fixed->setObjectName(u"Option5"_s);
    m_delimited = new QRadioButton(u"带分隔符 - 例如使用逗号或未分隔每一个字段"_s, page);
    m_delimited->setObjectName(u"Option6"_s);
    // Both options have the page as their parent, which makes them exclude each other without a
    // button group. The lambda copies option, because the loop variable is gone by the time of a
    // click.
    for (QRadioButton* option : {m_fixed, m_delimited})
        connect(option, &QRadioButton::clicked, this, [this, option] {
            m_wizard->chooseFormat(option == m_delimited);
            showFormat();
        });

    auto* box = new QGroupBox(u"数据格式参数"_s, page);
    auto* grid = new QGridLayout(box);
    // The format holds the position of an entry, not its text: pull() reads the index and
    // showFormat() sets it. Reordering the entries would give another meaning to an index already
    // held.
    const QList<QStringList> entries{{u"空格"_s, u"0"_s},
                                     {u"空格"_s, u"0"_s},
                                     {u"逗号"_s, u"竖线"_s, u"分号"_s},
                                     {u"双引号"_s, u"单引号"_s, u"小括号"_s, u"中括号"_s, u"大括号"_s}};
    for (int i = 0; i < entries.size(); ++i) {
        auto* list = new QComboBox(box);
        // Gives the names Combo3 to Combo6, the numbers that list() takes.
        list->setObjectName(u"Combo%1"_s.arg(i + 3));
        list->addItems(entries[i]);
        m_lists << list;
    }
    // The lists exist before this loop because a check box is laid out with its list to the right.
    // Row is at / 2 and the column pair is at % 2: the fourth box, at 3, stands on row 1 in column
    // 2, and its list in column 3.
    int at = 0;
    for (const auto& c : kChecks) {
        auto* check = new QCheckBox(QString::fromUtf16(c.text), box);
        check->setObjectName(QString::fromUtf16(c.name));
        // Appended in table order, since check() and showFormat() use the same index for m_checks
        // and kChecks.
        m_checks << check;
        grid->addWidget(check, at / 2, (at % 2) * 2);
        if (c.list >= 0)
            grid->addWidget(m_lists[c.list], at / 2, (at % 2) * 2 + 1);
        const Control control = c.control;
        // clicked, unlike toggled, is not raised by setChecked(), so showFormat() can redraw the
        // boxes without calling tick() again.
        connect(check, &QCheckBox::clicked, this, [this, control](bool on) {
            m_wizard->tick(control, on);
            showFormat();
        });
        ++at;
    }
    auto* defaults = new QPushButton(u"恢复默认值"_s, box);
    defaults->setObjectName(u"cmdDefault"_s);
    m_buttons.insert(defaults->objectName(), defaults);
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_wizard->restoreDefaults();
        showFormat();
    });
    // The six check boxes fill rows 0 to 2, so row 3 is free for the button.
    grid->addWidget(defaults, 3, 3);

    // The delimited reader takes the file's first line for its header: the
    // clerk learns it here, before his first person's amount goes unread.
    auto* headerNote = new QLabel(delimitedHeaderNote(), page);
    headerNote->setObjectName(u"lblHeaderLine"_s);
    headerNote->setStyleSheet(u"color: #000080;"_s);
    auto* delimitedLine = new QHBoxLayout;
    delimitedLine->addWidget(m_delimited);
    delimitedLine->addWidget(headerNote);
    delimitedLine->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_fixed);
    layout->addLayout(delimitedLine);
    layout->addWidget(box);
    layout->addStretch(1);
    return page;
}

QWidget* frmjkxd::buildTable()
{
    auto* page = new QWidget;
    page->setObjectName(u"fammdb"_s);
    m_table = new QLineEdit(page);
    m_table->setObjectName(u"Text3"_s);
    // Read-only, so the name comes from the list or from showPage(). pull() reads this box and not
    // the list's selection.
    m_table->setReadOnly(true);
    m_tables = new QListWidget(page);
    m_tables->setObjectName(u"List1"_s);
    connect(m_tables, &QListWidget::currentTextChanged, m_table, &QLineEdit::setText);
    m_tablePath = new QLabel(page);
    m_tablePath->setObjectName(u"Label7"_s);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->hide();
    auto* note = new QLabel(u"您需要在此处选择数据表名称。用鼠标单击表框中某一表名，即表示该表被选中，"
                            u"此时表名框中将显示您选中的表名。"_s,
                            page);
    note->setWordWrap(true);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(u"表名："_s, page), 0, 0);
    form->addWidget(m_table, 0, 1);
    form->addWidget(m_tables, 1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addWidget(m_tablePath);
    layout->addWidget(m_progress);
    layout->addWidget(note);
    layout->addWidget(new QLabel(u"[注意]：          只能选择一个表且表名框不能为空。"_s, page));
    return page;
}

QWidget* frmjkxd::buildColumns()
{
    auto* page = new QWidget;
    page->setObjectName(u"famok"_s);
    m_grid = new ui::SuiteGrid(page);
    m_grid->setObjectName(u"sgrid"_s);
    // Model rows leave out the heading, so the model's row 0 is the grid's row 1, while columns
    // count alike and column 0 is the serial number. The top-left index alone is used, so a change
    // is handled as one of a single cell.
    connect(&m_grid->gridModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex&) {
                if (!m_filling)
                    cellEdited(from.row(), from.column());
            });
    // from is invalid when there was no current cell before, and then there is no row to check.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& to, const QModelIndex& from) {
                if (!m_filling && from.isValid())
                    rowLeft(from.row(), to.row());
            });
    auto* add = new QPushButton(u"增加行"_s, page);
    add->setObjectName(u"cmdAddRow"_s);
    auto* remove = new QPushButton(u"删除行"_s, page);
    remove->setObjectName(u"cmdDelRow"_s);
    for (QPushButton* b : {add, remove}) {
        b->setAutoDefault(false);
        m_buttons.insert(b->objectName(), b);
    }
    connect(add, &QPushButton::clicked, this, &frmjkxd::cmdAddRow_Click);
    connect(remove, &QPushButton::clicked, this, &frmjkxd::cmdDelRow_Click);
    auto* side = new QHBoxLayout;
    side->addStretch(1);
    side->addWidget(add);
    side->addWidget(remove);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(u"请设置文件格式："_s, page));
    layout->addWidget(m_grid, 1);
    layout->addLayout(side);
    return page;
}

QRadioButton* frmjkxd::fileType(Wizard::FileType type) const
{
    return qobject_cast<QRadioButton*>(m_types->button(int(type)));
}

// Finds the control in kChecks by its member pointer and returns the box at the same index, or
// null when the table has no row for it.
QCheckBox* frmjkxd::check(Control box) const
{
    for (int i = 0; i < m_checks.size(); ++i)
        if (kChecks[i].control == box)
            return m_checks[i];
    return nullptr;
}

QComboBox* frmjkxd::list(int n) const
{
    // n is the number in the object name: 3 gives the first list and 6 the fourth. value() returns
    // null for a number outside that range.
    return m_lists.value(n - 3);
}

QPushButton* frmjkxd::button(const QString& name) const
{
    // An unknown name gives null and adds no entry to the hash, unlike operator[].
    return m_buttons.value(name);
}

// Shows a notice from the wizard and returns its answer. A notice without a choice returns true
// once shown; a question returns true for Yes or Ok and false for whatever else comes back.
bool frmjkxd::say(const WizardNotice& n)
{
    using Tone = WizardNotice::Tone;
    const MessageService::Icon icon = n.tone == Tone::Critical  ? MessageService::Icon::Critical
                                      : n.tone == Tone::Warning  ? MessageService::Icon::Warning
                                      : n.tone == Tone::Question ? MessageService::Icon::Question
                                                                 : MessageService::Icon::Information;
    switch (n.choice) {
    case WizardNotice::Choice::None:
        MessageService::current().message(n.text, icon, kTitle);
        return true;
    case WizardNotice::Choice::YesNo:
        return MessageService::current().message(n.text, icon, kTitle, MessageService::Buttons::YesNo) ==
               MessageService::Answer::Yes;
    case WizardNotice::Choice::OkCancel:
        return MessageService::current().message(n.text, icon, kTitle, MessageService::Buttons::OkCancel, 1) ==
               MessageService::Answer::Ok;
    }
    // Reached when choice holds a value outside the enumerators, which counts as a refusal.
    return false;
}

// What the start and text format pages hold, into the wizard.
void frmjkxd::pull()
{
    m_wizard->name = m_name->text();
    m_wizard->path = m_path->text();
    m_wizard->key = m_key->currentIndex() >= 0 ? m_key->currentText() : QString();
    // checkedId() is -1 while no option is checked; std::max turns that into 0, the first option.
    m_wizard->type = Wizard::FileType(std::max(0, m_types->checkedId()));
    // A reference, so the assignments below change the wizard's own format. The lists stand as
    // buildText() made them: 0 fills text, 1 fills numbers, 2 is the separator and 3 the encloser.
    TextFormat& f = m_wizard->format;
    f.icBWF = m_lists[0]->currentIndex();
    f.iiBWF = m_lists[1]->currentIndex();
    f.iFGF = m_lists[2]->currentIndex();
    f.iKF = m_lists[3]->currentIndex();
    m_wizard->table = m_table->text();
}

// Redraws the text format page from the wizard. It works through setChecked() and
// setCurrentIndex(), which raise no clicked signal, so the handlers connected in buildText() do
// not run in answer.
void frmjkxd::showFormat()
{
    // Qt ignores the unchecking of the button that is on in an exclusive pair, and unchecks it
    // when the other is checked. The two calls together therefore give the right state whichever
    // button was on before.
    m_fixed->setChecked(!m_wizard->delimited);
    m_delimited->setChecked(m_wizard->delimited);
    for (int i = 0; i < m_checks.size(); ++i) {
        const Wizard::FormatControl& c = m_wizard->controls.*kChecks[i].control;
        m_checks[i]->setChecked(c.ticked);
        m_checks[i]->setEnabled(c.enabled);
        if (kChecks[i].list >= 0)
            m_lists[kChecks[i].list]->setEnabled(c.listEnabled);
    }
    const TextFormat& f = m_wizard->format;
    const int indexes[] = {f.icBWF, f.iiBWF, f.iFGF, f.iKF};
    // An index outside the list is drawn as the nearest entry: with three separators, 5 shows the
    // third and -1 the first.
    for (int i = 0; i < 4; ++i)
        m_lists[i]->setCurrentIndex(std::clamp(indexes[i], 0, m_lists[i]->count() - 1));
}

// Brings the stack, the buttons and the page's contents into line with the wizard's current page.
// It has to follow a successful next() or back(), which change the wizard but not the widgets.
void frmjkxd::showPage()
{
    const Wizard::Page page = m_wizard->page();
    m_pages->setCurrentIndex(int(page));
    // operator[] would add a null pointer under a misspelt name, so these keys must equal the
    // object names set in the constructor.
    m_buttons[u"cmdBack"_s]->setEnabled(page != Wizard::Page::Start);
    m_buttons[u"cmdNext"_s]->setEnabled(page != Wizard::Page::Columns);
    m_buttons[u"cmdFinish"_s]->setVisible(page == Wizard::Page::Columns);
    QPushButton* preferred = page == Wizard::Page::Columns ? m_buttons[u"cmdFinish"_s] : m_buttons[u"cmdNext"_s];
    // Making one button the default takes that role from the other, so Enter means the next step
    // until the last page and saving there.
    preferred->setDefault(true);
    if (page == Wizard::Page::TextFormat)
        showFormat();
    if (page == Wizard::Page::AccessTable) {
        m_tablePath->setText(m_wizard->path);
        m_tables->clear();
        const QStringList tables = m_wizard->tables();
        m_progress->setVisible(!tables.isEmpty());
        m_progress->setValue(0);
        for (int i = 0; i < tables.size(); ++i) {
            m_tables->addItem(tables[i]);
            // With four tables the bar goes through 25, 50, 75 and 100.
            m_progress->setValue(100 * (i + 1) / tables.size());
        }
        m_progress->hide();
        // Set after the list is rebuilt, because a change of the current entry writes into this
        // box. A name that the list lacks stays in the box with no entry selected.
        m_table->setText(m_wizard->table);
        const QList<QListWidgetItem*> chosen = m_tables->findItems(m_wizard->table, Qt::MatchExactly);
        if (!chosen.isEmpty())
            m_tables->setCurrentItem(chosen.first());
    }
    if (page == Wizard::Page::Columns)
        fillGrid();
}

// Rebuilds the grid from the wizard's rows: the columns by kind of grid, then the headings, then
// the cells. Callers that want the cursor on a certain cell set it afterwards.
void frmjkxd::fillGrid()
{
    using Grid = Wizard::Grid;
    using Entry = ui::SuiteGrid::ColumnEntry;
    const Grid grid = m_wizard->grid();
    const int dpi = logicalDpiX();
    const QStringList items = m_wizard->itemList();
    const QStringList fields = m_wizard->fieldNames();
    struct Column
    {
        QString caption;
        int width;
        Entry entry;
    };
    QList<Column> columns;
    // The columns stand in the order of the cells in a wizard row: cell c is shown in grid column
    // c + 1, after the serial number.
    switch (grid) {
    case Grid::FixedWidth:
        columns = {{u"起始位置"_s, 900, {Entry::Kind::Number, 3, 0, {}}},
                   {u"长度"_s, 900, {Entry::Kind::Number, 2, 0, {}}},
                   {u"小数位数"_s, 900, {Entry::Kind::Number, 1, 0, {}}},
                   {u"对应工资项目"_s, 1500, {Entry::Kind::List, 20, 0, items}}};
        break;
    case Grid::Delimited:
        columns = {{u"字串序号"_s, 1800, {Entry::Kind::Number, 2, 0, {}}},
                   {u"对应工资项目"_s, 1800, {Entry::Kind::List, 20, 0, items}}};
        break;
    case Grid::Fields:
        columns = {{u"数据来源"_s, 1800, {Entry::Kind::List, 40, 0, fields}},
                   {u"对应工资项目"_s, 1800, {Entry::Kind::List, 20, 0, items}}};
        break;
    case Grid::Sheet:
        columns = {{u"数据源文件列"_s, 1800, {Entry::Kind::List, 40, 0, fields}},
                   {u"工资项对应列"_s, 1800, {Entry::Kind::List, 20, 0, items}}};
        break;
    // Adds no columns, so the grid is left with the serial number alone.
    case Grid::None: break;
    }
    // Writing cells raises dataChanged. Without this flag cellEdited() would take the writes for
    // edits and schedule another fill, which would write again.
    m_filling = true;
    const QList<QStringList>& rows = m_wizard->rows();
    m_grid->setCols(columns.size() + 1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    // One row more than the wizard has, for the headings: 5 rows make 6 in the grid.
    m_grid->setRows(rows.size() + 1);
    m_grid->setTextMatrix(0, 0, u"序号"_s);
    m_grid->setColWidth(0, 900);
    m_grid->setColumnEntry(0, {Entry::Kind::ReadOnly, 0, 0, {}});
    for (int c = 0; c < columns.size(); ++c) {
        m_grid->setTextMatrix(0, c + 1, columns[c].caption);
        m_grid->setColWidth(c + 1, columns[c].width);
        m_grid->setColumnEntry(c + 1, columns[c].entry);
    }
    for (int c = 0; c <= columns.size(); ++c)
        m_grid->gridModel().setColumnAlignment(c, Qt::AlignCenter);
    for (int r = 0; r < rows.size(); ++r) {
        m_grid->setTextMatrix(r + 1, 0, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c)
            m_grid->setTextMatrix(r + 1, c + 1, rows[r][c]);
        // Grid column 3 holds the number of decimals. Where the wizard hides it, the text is
        // painted white instead of black and the value stays in the cell.
        if (grid == Grid::FixedWidth)
            m_grid->setCellTextColor(r + 1, 3, m_wizard->decimalsHidden(r) ? Qt::white : Qt::black);
    }
    Q_UNUSED(dpi);
    m_filling = false;
}

// Passes an edited cell to the wizard and redraws the grid. Column 0 is the serial number and has
// no cell in the wizard. Model row 2, column 3 becomes the wizard's row 2, cell 2, and the cursor
// then returns to grid row 3, column 3.
void frmjkxd::cellEdited(int row, int col)
{
    if (col < 1)
        return;
    m_wizard->setCell(row, col - 1, m_grid->gridModel().text(row, col));
    // The rules may change other cells of the row: shown once the editor has closed.
    QTimer::singleShot(0, this, [this, row, col] {
        fillGrid();
        m_grid->setRow(row + 1);
        m_grid->setCol(col);
    });
}

// Brings the cursor back to a row that was left with a cell still missing. The wizard names the
// cell, and from is already the wizard's row number because model rows leave out the heading.
void frmjkxd::rowLeft(int from, int to)
{
    Q_UNUSED(to);
    const std::optional<int> missing = m_wizard->missingCell(from);
    // A number past the wizard's rows has no row to go back to.
    if (!missing || from >= m_wizard->rows().size())
        return;
    // The cursor is still being moved when this signal arrives, so the move back waits for the
    // event loop. With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, from, col = *missing] {
        // Without the flag the jump back would itself count as leaving a row, and rowLeft() would
        // check the row the user had just reached.
        m_filling = true;
        m_grid->setRow(from + 1);
        m_grid->setCol(col + 1);
        m_filling = false;
    });
}

void frmjkxd::focusOn(Wizard::Focus focus)
{
    switch (focus) {
    case Wizard::Focus::Name: m_name->setFocus(); break;
    case Wizard::Focus::Path:
        m_path->setFocus();
        m_path->selectAll();
        break;
    case Wizard::Focus::Key: m_key->setFocus(); break;
    case Wizard::Focus::Table: m_tables->setFocus(); break;
    case Wizard::Focus::Grid:
        // The wizard counts rows and cells without headings, hence the + 1 on both. A negative row
        // names no cell, and the cursor then stays where it is.
        if (m_wizard->focusRow() >= 0) {
            m_filling = true;
            m_grid->setRow(m_wizard->focusRow() + 1);
            m_grid->setCol(m_wizard->focusCol() + 1);
            m_filling = false;
        }
        m_grid->setFocus();
        break;
    case Wizard::Focus::None: break;
    }
}

void frmjkxd::cmdBrowse_Click()
{
    const QString chosen = MessageService::current().openFileName(u"浏览"_s, m_path->text(), qtFilter());
    // An empty answer means that no file was chosen, and the path already in the box is kept.
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

// pull() has to come first, because next() judges the wizard's fields and not the widgets. On a
// refusal the page stays and the wizard names the place to put right.
void frmjkxd::cmdNext_Click()
{
    pull();
    if (!m_wizard->next()) {
        focusOn(m_wizard->focus());
        return;
    }
    showPage();
}

void frmjkxd::cmdBack_Click()
{
    // Closes an open cell editor first, so that a text it accepts reaches the wizard through
    // cellEdited() before the page is left.
    m_grid->endEdit();
    pull();
    m_wizard->back();
    showPage();
}

void frmjkxd::cmdFinish_Click()
{
    // An editor that will not close keeps the dialog open with a beep; otherwise finish() would
    // work on rows that lack the text still being typed.
    if (m_grid->editing() && !m_grid->endEdit()) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> id = m_wizard->finish();
    if (!id) {
        focusOn(m_wizard->focus());
        return;
    }
    // Stored before accept(), so that id() is set by the time the modal call returns.
    m_saved = *id;
    accept();
}

void frmjkxd::cmdAddRow_Click()
{
    // Grid row 3 is the wizard's row 2. A cursor on the heading would give -1, which is raised to
    // 0. addRow() returns the position of the new row, where the cursor goes after the redraw.
    const int at = m_wizard->addRow(std::max(0, m_grid->row() - 1));
    fillGrid();
    m_grid->setRow(at + 1);
    m_grid->setCol(1);
    m_grid->setFocus();
}

void frmjkxd::cmdDelRow_Click()
{
    const int row = m_grid->row() - 1;
    if (m_wizard->deleteRow(row)) {
        fillGrid();
        m_grid->setRow(std::min(row, int(m_wizard->rows().size())));
    }
}

std::function<std::optional<QString>(const QString&, QWidget*)> frmjkxd::runner(const InterfaceSite& site)
{
    // site is captured by copy, so the function may outlive the caller's object, but the database
    // that site.db points to must still exist when it is called. The dialog is built anew for a
    // call and destroyed before it returns.
    return [site](const QString& id, QWidget* parent) -> std::optional<QString> {
        frmjkxd wizard(site, id, parent);
        if (!wizard.opened())
            return std::nullopt;
        // A cancelled dialog and an empty id both give nullopt, so a caller that gets a value has
        // a usable id.
        if (MessageService::current().exec(wizard) != QDialog::Accepted || wizard.id().isEmpty())
            return std::nullopt;
        return wizard.id();
    };
}

} // namespace wj::closing
