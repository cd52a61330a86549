/*
 * Moves payroll data between external interface files and the stored month: one window lists the
 * defined interfaces, another shows an interface's imported rows in an editable grid, and a table
 * model maps grid cells to those rows. The list takes the menus out of use, hides itself and opens
 * the data window, which reads the file or the stored rows, saves edits before switching, checking
 * or transferring, and closes the list when it closes. A transfer runs as save, dry run,
 * confirmation of the totals, then write. The transfer button of the list drives the same data
 * window without showing it. Registration hooks the list into the main window.
 */
#include "closing/ui/interfacewindows.h"

#include "closing/textsource.h"
#include "closing/ui/jkdialogs.h"
#include "closing/ui/jkwizard.h"
#include "closing/ui/readerbusy.h"
#include "platform/core/log.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/suitegrid.h"
#include "shell/menustates.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/ui/captionedtoolbar.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// One number for reading the margins, saving them and printing, so the three must change together
// or a window would save margins it does not read back.
constexpr int kPrintTable = 16;
const QString kTitle = u"数据接口"_s;
const QString kCaption = u"数据接口管理"_s;
// Ended when the list window closes; the list's constructor begins it in one case only, see there.
const QString kTask = u"WA0307"_s;
// Held by TransJKData for the length of one transfer, in addition to the interface's own task.
const QString kRightsTask = u"WA0106"_s;

// Buttons 1 to 15 in order; 4 and 13 are the gaps between the groups.
const shell::ToolbarKey kButtons[] = {
    {u"print", u"打印", QStyle::SP_FileDialogDetailedView},
    {u"preview", u"预览", QStyle::SP_FileDialogContentsView},
    {u"Export", u"输出", QStyle::SP_DialogSaveButton},
    {},
    {u"datain", u"导入", QStyle::SP_ArrowDown},
    {u"dataout", u"导出", QStyle::SP_ArrowUp},
    {u"add", u"增加", QStyle::SP_FileDialogNewFolder},
    {u"delete", u"删除", QStyle::SP_TrashIcon},
    {u"replace", u"替换", QStyle::SP_BrowserReload},
    {u"filter", u"筛选", QStyle::SP_FileDialogListView},
    {u"locate", u"定位", QStyle::SP_FileDialogStart},
    {u"check", u"检查", QStyle::SP_DialogApplyButton},
    {},
    {u"help", u"帮助", QStyle::SP_DialogHelpButton},
    {u"exit", u"退出", QStyle::SP_DialogCloseButton},
};

// The audible refusal when the grid will not give up an edit, or when a row is to be added while
// another still has no number.
void beepThrice()
{
    for (int i = 0; i < 3; ++i)
        QApplication::beep();
}

// The defaults make a bare say(text) a critical box with one Ok button under the module's title;
// callers that need a decision pass the buttons and compare the answer.
MessageService::Answer say(const QString& text, MessageService::Icon icon = MessageService::Icon::Critical,
                           MessageService::Buttons buttons = MessageService::Buttons::Ok, int defaultButton = 0,
                           const QString& title = kTitle)
{
    return MessageService::current().message(text, icon, title, buttons, defaultButton);
}

// An invalid time, as for an interface without a recorded import, becomes an empty cell. Year
// first and zero-padded, the text also sorts in time order, which the list's sorting by column
// text relies on.
QString stamp(const QDateTime& when)
{
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm"_s) : QString();
}

} // namespace

// ---- the grid's model

int InterfaceDataModel::dataColumn(int section) const
{
    // Grid column 0 is the running number and belongs to no data column, so it gives -1, as does a
    // section past the end. With shown columns {0, 1, 4}, section 3 gives data column 4 and
    // section 4 gives -1.
    return section >= 1 ? int(m_data.shownColumns().value(section - 1, -1)) : -1;
}

// The inverse of dataColumn: with shown columns {0, 1, 4}, data column 4 stands at index 2 and so
// in grid column 3. A column that is not shown gives -1, which callers must catch before building
// an index from it.
int InterfaceDataModel::gridColumn(int dataColumn) const
{
    const qsizetype at = m_data.shownColumns().indexOf(dataColumn);
    return at < 0 ? -1 : int(at) + 1;
}

int InterfaceDataModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_data.rowCount();
}

// One more than the shown data columns, for the running number in front. A valid parent gives 0
// because the table is flat.
int InterfaceDataModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_data.shownColumns().size()) + 1;
}

QVariant InterfaceDataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    const int at = dataColumn(c);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The edit role returns the same text as the display role, so a cell's editor starts from
        // what the clerk sees. The running number comes from the row's position and is not stored,
        // so it closes up after a deletion.
        return c == 0 ? QString::number(index.row() + 1) : m_data.displayText(index.row(), at);
    case Qt::TextAlignmentRole:
        if (c == 0 || at < 0)
            return int(Qt::AlignCenter);
        // Data columns 0 and 1, the person's number and name, stay left-aligned whatever their
        // definition says; from column 2 on, numeric columns go right. The test on at < 0 above
        // must come first, since columns() is indexed directly here.
        return int((at < 2 || !m_data.columns()[at].number ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant InterfaceDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // value() gives a default column for the -1 of an unknown section, where indexing would run
    // out of range.
    return section == 0 ? u"序号"_s : m_data.columns().value(dataColumn(section)).caption;
}

Qt::ItemFlags InterfaceDataModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The running number can be selected but not edited; setData refuses column 0 as well, for
    // callers that do not ask for the flags.
    return index.column() == 0 ? f : f | Qt::ItemIsEditable;
}

bool InterfaceDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() == 0)
        return false;
    // setCell decides whether the text is acceptable. On a refusal nothing is announced and the
    // view keeps the old value.
    if (!m_data.setCell(index.row(), dataColumn(index.column()), value.toString()))
        return false;
    Q_EMIT dataChanged(index, index);
    return true;
}

// ---- frmjkmain

frmjkmain::frmjkmain(InterfaceSite& site, QList<InterfaceDef> interfaces, bool view, bool transferRun,
                     QWidget* parent)
    : QWidget(parent)
    , m_site(site)
    , m_store(*site.db)
    , m_data(m_store, site.grade, site.month, site.departments)
    , m_program(site.readerProgram)
    , m_interfaces(std::move(interfaces))
    , m_view(view)
    , m_transferRun(transferRun)
{
    setObjectName(u"frmjkmain"_s);
    setProperty("helpContextId", 36320300);
    m_data.setMayView(site.mayViewItem);
    m_reading = new frmJkReading(this);
    m_program.setWatch(m_reading);
    buildWindow();
    // A transfer run has no interfaces in its box and no user in front of it: the caller opens one
    // definition through data() and then calls LoadData and TransJKData itself. The widgets are
    // built all the same, because those methods write to labels and grid.
    if (m_transferRun)
        return;
    if (m_site.main)
        m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_site.print)
        if (const Status margins = m_site.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcClosing(), margins.error(), u"reading the print margins"_s);
    // While set, showInterface does not save the rows it is leaving and the grid does not hold the
    // cursor in an incomplete row. Filling the box must trigger neither.
    m_filling = true;
    for (const InterfaceDef& d : m_interfaces)
        m_combo->addItem(d.name, d.id);
    m_combo->setEnabled(m_interfaces.size() > 1);
    m_filling = false;
    // Each entry is shown in turn, so that an import runs for every one chosen.
    for (int i = 0; i < m_interfaces.size(); ++i) {
        // For the first entry there is nothing on show to save. From the second on, the flag is
        // off, so showInterface saves the previous interface's rows before it opens the next.
        m_filling = i == 0;
        m_combo->setCurrentIndex(i);
        showInterface(i);
    }
    m_filling = false;
    // The files were read in the loop above if the window was opened for import. From now on,
    // choosing an entry in the box shows its stored rows; reading the file again takes the import
    // button.
    m_view = true;
}

frmjkmain::~frmjkmain() = default;

void frmjkmain::buildWindow()
{
    setWindowTitle(kCaption);
    m_toolbar = shell::captionedToolbar(this, kButtons);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    const QList<QAction*> keys = shell::toolbarKeyActions(m_toolbar, kButtons);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!keys[i])
            continue;
        // Buttons are kept by their number counted from 1, with the gaps counted too, so 5 is the
        // import button although it is the fourth action.
        m_buttons.insert(int(i) + 1, keys[i]);
        // Connected before the button's own action, and Qt calls slots in the order of connection:
        // the locate window is gone before the action changes the rows it searches. The locate
        // button then opens a new one.
        connect(keys[i], &QAction::triggered, this, [] { shell::UnloadPsnLocate(); });
    }
    connect(m_buttons[1], &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(m_buttons[2], &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(m_buttons[3], &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(m_buttons[5], &QAction::triggered, this, &frmjkmain::BDatain);
    connect(m_buttons[6], &QAction::triggered, this, &frmjkmain::BDataout);
    connect(m_buttons[7], &QAction::triggered, this, &frmjkmain::addRow);
    connect(m_buttons[8], &QAction::triggered, this, &frmjkmain::BDelpsn);
    connect(m_buttons[9], &QAction::triggered, this, &frmjkmain::replace);
    connect(m_buttons[10], &QAction::triggered, this, &frmjkmain::filter);
    connect(m_buttons[11], &QAction::triggered, this, &frmjkmain::locate);
    connect(m_buttons[12], &QAction::triggered, this, &frmjkmain::check);
    connect(m_buttons[14], &QAction::triggered, this, [this] {
        if (m_site.main)
            m_site.main->showHelpOf(this);
    });
    connect(m_buttons[15], &QAction::triggered, this, [this] { shell::closeWindow(this); });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->installEventFilter(this);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(4, 2, 4, 2);
    m_label1 = new QLabel(m_picture1);
    m_label1->setObjectName(u"Label1"_s);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_label1->setFont(titleFont);
    m_label1->setStyleSheet(u"color: #000080;"_s);
    m_label1->setAlignment(Qt::AlignHCenter);
    band->addWidget(m_label1);
    m_label3 = new QLabel(m_picture1);
    m_label3->setObjectName(u"Label3"_s);
    m_label3->setAlignment(Qt::AlignHCenter);
    band->addWidget(m_label3);
    auto* line = new QHBoxLayout;
    m_label2 = new QLabel(u"接口名称:"_s, m_picture1);
    m_label2->setObjectName(u"Label2"_s);
    m_combo = new QComboBox(m_picture1);
    m_combo->setObjectName(u"Combo1"_s);
    m_combo->setMinimumContentsLength(16);
    m_label4 = new QLabel(m_picture1);
    m_label4->setObjectName(u"Label4"_s);
    line->addWidget(m_label2);
    line->addWidget(m_combo);
    line->addStretch(1);
    line->addWidget(m_label4);
    band->addLayout(line);
    // activated comes from the user's choice alone, not from setCurrentIndex. Code that selects an
    // entry therefore has to call showInterface itself, and showInterface can put the box back
    // without calling itself again.
    connect(m_combo, &QComboBox::activated, this, &frmjkmain::showInterface);

    m_grid = new ui::SuiteGrid(this);
    m_grid->setObjectName(u"SgrdMain"_s);
    m_grid->installEventFilter(this);
    // Mouse and context menu events of the cells arrive at the viewport, keys at the grid itself,
    // so both need the filter.
    m_grid->viewport()->installEventFilter(this);
    m_model = new InterfaceDataModel(m_data, this);
    m_grid->setDataModel(m_model);
    // Leaving a row without number, name or key value is refused.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // The row left may no longer exist after a deletion or a reload, so its number is
                // checked against the row count before it is used.
                if (m_filling || !before.isValid() || now.row() == before.row() || before.row() >= m_data.rowCount())
                    return;
                if (!m_data.incomplete(before.row()))
                    return;
                const DataRow& r = m_data.rows()[before.row()];
                const auto empty = [&](int c) { return r.value(c).isNull() || r.value(c).toString().isEmpty(); };
                // Sends the cursor to the first thing missing: the number in grid column 1, the
                // name in 2, otherwise the key's column. If the key is not among the shown
                // columns, gridColumn gives -1 and max turns it into column 1.
                const int column = empty(0) ? 1 : empty(1) ? 2 : std::max(1, m_model->gridColumn(m_data.keyIndex()));
                // Put off until control is back in the event loop: the selection model is still in
                // the middle of its own move here, and setting the current cell now would be
                // nested in it.
                QTimer::singleShot(0, this, [this, row = before.row(), column] {
                    m_grid->setCurrentIndex(m_model->index(row, column));
                });
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    setPrintGrid(*m_grid);
    LoadTbrCap();
}

void frmjkmain::LoadTbrCap()
{
    shell::loadToolbarCaptions(m_toolbar, kButtons);
}

// Finds the labels by the numbers in their object names; any other number gives null.
QLabel* frmjkmain::label(int n) const
{
    switch (n) {
    case 1: return m_label1;
    case 2: return m_label2;
    case 3: return m_label3;
    case 4: return m_label4;
    default: return nullptr;
    }
}

// Brings the whole window in line with m_data after rows or definition have changed. The model is
// reloaded first because the number of columns comes from the definition, and widths and entry
// rules set before would belong to the old columns. Where just the rows change, the callers reload
// the model and leave this out.
void frmjkmain::refresh()
{
    m_model->reload();
    const int dpi = m_grid->logicalDpiX();
    // Sizes are kept in twips, 1440 to the inch, so they follow the screen's resolution: 480 twips
    // are 32 pixels at 96 dpi, and 1200 are 80.
    m_grid->horizontalHeader()->setMinimumHeight(ui::FlexGrid::twipsToPixels(480, m_grid->logicalDpiY()));
    m_grid->verticalHeader()->setDefaultSectionSize(ui::FlexGrid::twipsToPixels(300, m_grid->logicalDpiY()));
    m_grid->verticalHeader()->hide();
    const QList<DataColumn>& columns = m_data.columns();
    m_grid->setColumnWidth(0, ui::FlexGrid::twipsToPixels(1200, dpi));
    using Entry = ui::SuiteGrid::ColumnEntry;
    const auto entryOf = [](Entry::Kind kind, int length, int decimals = 0) {
        Entry e;
        e.kind = kind;
        e.length = length;
        e.decimals = decimals;
        return e;
    };
    m_grid->setColumnEntry(0, entryOf(Entry::Kind::ReadOnly, 0));
    const QList<int>& shown = m_data.shownColumns();
    for (int g = 0; g < shown.size(); ++g) {
        const int c = shown[g];
        m_grid->setColumnWidth(g + 1, ui::FlexGrid::twipsToPixels(c < 2 ? 1200 : 1500, dpi));
        // What a cell accepts while typing: 10 characters for the number and 16 for the name, and
        // from data column 2 on the definition's own length. Numeric columns get one character
        // more than their length, so a length of 8 lets 9 be typed.
        const Entry entry = c < 2                ? entryOf(Entry::Kind::Text, c == 0 ? 10 : 16)
                            : columns[c].number ? entryOf(Entry::Kind::Number, columns[c].length + 1, columns[c].decimals)
                                                : entryOf(Entry::Kind::Text, columns[c].length);
        m_grid->setColumnEntry(g + 1, entry);
    }
    // Person numbers, names and captions whole, whatever their designed width.
    for (int g = 1; g <= shown.size(); ++g)
        ui::widenToContents(*m_grid, g);
    m_label1->setText(m_data.def().name);
    m_label3->setText(QString::number(m_site.bizYear) + u"年"_s + QString::number(m_site.bizMonth) + u"月"_s);
    showCount(QString::number(m_data.rowCount()));
}

// Takes text, not a number, so that filter can show zero while an emptied row stands in the grid.
// m_count keeps the count without the header note, because print puts it into the page head.
void frmjkmain::showCount(const QString& number)
{
    m_count = u"人数:"_s + number;
    // A delimited file's first line is its header: the clerk sees that one line
    // of the file is not among the persons counted.
    const bool header = m_data.def().kind == SourceKind::Delimited;
    m_label4->setText(header ? m_count + headerLineNote() : m_count);
}

QString frmjkmain::headerLineNote()
{
    return u"（文件第一行为标题行，未导入）"_s;
}

// Leaves the interface on show and opens another, in that order: save, read the definition again,
// open, then show stored rows or import. The range check also covers the -1 of an empty box.
void frmjkmain::showInterface(int boxIndex)
{
    if (boxIndex < 0 || boxIndex >= m_interfaces.size())
        return;
    // Edits that could not be saved stay on show, and the box with them.
    if (!m_filling && m_shown >= 0 && !temptojkdata()) {
        // Returns the box to the interface whose edits are still in the grid; otherwise its name
        // would stand above another interface's rows.
        m_combo->setCurrentIndex(m_shown);
        return;
    }
    // The definition as stored now: the list may be older than a save since.
    const Result<InterfaceDef> def = m_store.find(m_interfaces[boxIndex].id);
    if (!def.ok()) {
        logged(lcClosing(), def.error(), u"reading interface "_s + m_interfaces[boxIndex].id);
        return;
    }
    m_interfaces[boxIndex] = *def;
    m_shown = boxIndex;
    if (const Status opened = m_data.open(*def); !opened.ok()) {
        logged(lcClosing(), opened.error(), u"opening interface "_s + def->id);
        return;
    }
    // View mode shows what the database holds and leaves the file alone; otherwise the file is
    // imported now.
    if (m_view) {
        if (const Status viewed = m_data.view(); !viewed.ok())
            logged(lcClosing(), viewed.error(), u"showing the stored data of interface "_s + def->id);
        refresh();
    } else {
        LoadData();
    }
}

void frmjkmain::showMessages(const QStringList& messages) const
{
    for (const QString& m : messages)
        say(m, MessageService::Icon::Information);
}

// Imports the interface's file into m_data and shows the result. True means that the rows come
// from the file just read; when the file is missing or refused, the grid is refreshed as well but
// the answer is false, and cmdout_Click relies on that to hold back the transfer.
bool frmjkmain::LoadData()
{
    const InterfaceDef& def = m_data.def();
    m_label1->setText(def.name);
    // An interface without a file name is treated like one whose file is gone: the clerk is told
    // and sees the stored rows.
    if (def.fileName.trimmed().isEmpty() || !QFileInfo::exists(def.fileName)) {
        say(u" 查找不到所指定的文件  ！\n 无法正确导入"_s);
        if (const Status viewed = m_data.view(); !viewed.ok())
            logged(lcClosing(), viewed.error(), u"showing the stored data of interface "_s + def.id);
        refresh();
        return false;
    }
    const InterfaceImport::Outcome out = m_data.importFile(m_program, m_site.now());
    if (!out.ok) {
        logged(lcClosing(), out.error, u"importing interface "_s + def.id);
        showMessages(out.messages);
    }
    refresh();
    return out.ok;
}

void frmjkmain::SgrdMainlist()
{
    if (const Status shown = m_data.show(); !shown.ok())
        logged(lcClosing(), shown.error(), u"showing the interface data"_s);
    refresh();
}

// Saves the grid's rows and answers whether the caller may go on. False means that saving itself
// failed. Rows left out for missing values or rights are reported one by one, but the answer is
// still true: with rows 2 and 5 skipped, two messages appear and the caller continues.
bool frmjkmain::temptojkdata()
{
    const Result<InterfaceData::Saved> saved = m_data.save();
    if (!saved.ok()) {
        // The edits stay on show: the operator is told why the window holds them.
        say(logged(lcClosing(), saved.error(), u"saving interface "_s + m_data.def().id).text());
        return false;
    }
    for (int row : saved->skipped) {
        // During a transfer run the grid is not on screen, and there is no cursor to lead to the
        // row.
        if (m_grid->isVisible())
            m_grid->setCurrentIndex(m_model->index(row, 1));
        say(saved->outsideRights.contains(row) ? InterfaceTransfer::rightsMessage() : m_data.incompleteMessage());
    }
    return true;
}

// Reports keys that occur more than once, and is true only when there are none. Ok moves on to the
// next key and Cancel stops, but both end in false: two duplicate keys, each answered with Ok,
// still give false. An error while looking also gives false, so no caller takes it for a clean
// result.
bool frmjkmain::judge()
{
    const Result<QList<InterfaceData::DuplicateRun>> runs = m_data.duplicateRuns();
    if (!runs.ok()) {
        logged(lcClosing(), runs.error(), u"looking for equal keys"_s);
        return false;
    }
    for (const InterfaceData::DuplicateRun& run : *runs) {
        // Brings the first row with this key to the top of the grid, so that the message is read
        // with the row in sight.
        for (int r = 0; r < m_data.rowCount(); ++r)
            if (m_data.rows()[r].value(m_data.keyIndex()).toString() == run.key) {
                m_grid->scrollTo(m_model->index(r, 1), QAbstractItemView::PositionAtTop);
                break;
            }
        if (say(m_data.duplicateMessage(run), MessageService::Icon::Critical, MessageService::Buttons::OkCancel) !=
            MessageService::Answer::Ok)
            return false;
    }
    return runs->isEmpty();
}

// Closes an open cell editor so that its text reaches the rows. On false the editor's content was
// not accepted, and callers of this method must stop.
bool frmjkmain::endEdit()
{
    if (m_grid->endEdit())
        return true;
    beepThrice();
    return false;
}

int frmjkmain::currentRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

// Reads the file again whatever mode the window is in, after asking.
void frmjkmain::BDatain()
{
    m_grid->endEdit();
    if (say(u"对"_s + m_data.def().name + u"重新导入数据吗？"_s, MessageService::Icon::Question,
            MessageService::Buttons::OkCancel, 1, windowTitle()) != MessageService::Answer::Ok)
        return;
    LoadData();
    if (m_data.rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 1));
}

void frmjkmain::BDataout()
{
    m_grid->endEdit();
    TransJKData();
}

// Adds an empty row below the current one. One unnumbered row is allowed at a time: if there is
// one already, the cursor goes to it instead and nothing is inserted.
void frmjkmain::BAddpsn()
{
    if (!endEdit())
        return;
    for (int r = 0; r < m_data.rowCount(); ++r) {
        const QVariant& number = m_data.rows()[r].value(0);
        if (number.isNull() || number.toString().trimmed().isEmpty()) {
            m_grid->setCurrentIndex(m_model->index(r, 1));
            m_grid->setFocus();
            beepThrice();
            return;
        }
    }
    // Without a current cell, currentRow gives -1 and the new row goes to the top, at 0; with the
    // cursor in row 4 it becomes row 5.
    const int at = currentRow() + 1;
    m_data.insertRow(at);
    m_model->reload();
    m_grid->setCurrentIndex(m_model->index(at, 1));
    showCount(QString::number(m_data.rowCount()));
}

void frmjkmain::addRow()
{
    BAddpsn();
}

void frmjkmain::BDelpsn()
{
    m_grid->endEdit();
    if (m_data.rowCount() == 0)
        return;
    // No current cell means the first row.
    int row = std::max(0, currentRow());
    const QString question = u"  是否删除当前行？     "_s;
    // The last remaining row is emptied, not removed, so the grid keeps a row to type into. The
    // question is left out when that row has no number, and the count stays at 1.
    if (m_data.rowCount() == 1) {
        const QVariant& number = m_data.rows()[0].value(0);
        if (!number.isNull() && !number.toString().isEmpty() &&
            say(question, MessageService::Icon::Question, MessageService::Buttons::YesNo) !=
                MessageService::Answer::Yes)
            return;
        m_data.clearRow(0);
        m_model->reload();
        return;
    }
    if (say(question, MessageService::Icon::Question, MessageService::Buttons::YesNo) != MessageService::Answer::Yes)
        return;
    m_data.removeRow(row);
    m_model->reload();
    // The cursor stays at the same position, or moves up if the bottom row went: after row 4 of
    // five is removed, four remain and min(4, 3) gives row 3.
    m_grid->setCurrentIndex(m_model->index(std::min(row, m_data.rowCount() - 1), 1));
    showCount(QString::number(m_data.rowCount()));
}

// Clears out incomplete rows with the clerk's consent, saves what is left, then looks for equal
// keys. The order matters: incomplete rows removed here do not come up again as skipped rows in
// temptojkdata.
void frmjkmain::check()
{
    if (!endEdit())
        return;
    // After a removal r stays where it is, because the next row has moved into its place: with row
    // 1 of three removed, the former row 2 is examined as row 1. The loop ends when one row is
    // left, so the grid is not emptied.
    for (int r = 0; r < m_data.rowCount() && m_data.rowCount() > 1;) {
        if (!m_data.incomplete(r)) {
            ++r;
            continue;
        }
        m_grid->setCurrentIndex(m_model->index(r, 1));
        if (say(m_data.incompleteMessage(), MessageService::Icon::Critical, MessageService::Buttons::OkCancel) !=
            MessageService::Answer::Ok)
            return;
        m_data.removeRow(r);
        m_model->reload();
        showCount(QString::number(m_data.rowCount()));
    }
    if (!temptojkdata())
        return;
    // judge has already shown the duplicates it found, so the closing message is left out.
    if (!judge())
        return;
    // A single row has nothing to be compared with, so the check is reported as having no meaning
    // instead of as passed.
    if (m_data.rowCount() <= 1)
        say(u"重复的关联项检查无效"_s, MessageService::Icon::Warning);
    else
        say(u"没有重复的关联项目！！！"_s, MessageService::Icon::Information);
}

// Edits are closed and saved before the dialog can change which rows are on show. The order in the
// condition matters: text still in a cell editor would miss the save.
void frmjkmain::filter()
{
    if (!endEdit() || !temptojkdata())
        return;
    Frmjkfilter dialog(m_data, this);
    if (MessageService::current().exec(dialog) != QDialog::Accepted)
        return;
    // No row: one emptied row stands in the grid, and saving it changes nothing.
    if (m_data.rowCount() == 0 && !m_data.filter().isEmpty()) {
        m_data.insertRow(0);
        refresh();
        // Must follow refresh, which counts the emptied row and would show 1.
        showCount(u" 0"_s);
        return;
    }
    refresh();
}

void frmjkmain::replace()
{
    if (!endEdit() || !temptojkdata())
        return;
    // Shows the saved rows again before the dialog works on them, since temptojkdata may have left
    // some rows out.
    SgrdMainlist();
    frmjkreplace dialog(m_data, this);
    if (MessageService::current().exec(dialog) == QDialog::Accepted)
        refresh();
}

void frmjkmain::locate()
{
    if (!endEdit())
        return;
    shell::UnloadPsnLocate();
    shell::LocateSource source;
    source.category = m_site.grade;
    source.month = m_site.month;
    // With rights to all departments the source's rights are left as they are; otherwise the
    // search is given the permitted department codes.
    if (!m_site.departments.isAll())
        source.rights = m_site.departments.codes();
    shell::ShowPsnLocate(*m_grid, u"0320"_s, source, false, this);
}

void frmjkmain::print(int mode)
{
    if (!m_site.print)
        return;
    // The head is filled from what the window shows: interface name as title, count and month from
    // the labels' texts. Another label text therefore changes the printout too.
    shell::runPrintKey(m_site.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        head.cFlag = u"工资打印标志"_s;
        head.cTitle = m_label1->text();
        head.cPsnAmt = m_count;
        head.cDate = m_label3->text();
        return true;
    });
}

// Transfers the stored rows of the interface on show into the month's payroll, and is true once
// the write has gone through, even if it wrote no row. Refusals, failures and a cancelled
// confirmation give false.
bool frmjkmain::TransJKData()
{
    MessageService& ms = MessageService::current();
    // A transfer run skips this question, but not the totals further down, which are confirmed
    // there as well.
    if (!m_transferRun &&
        ms.message(u"系统将自动删除 '人员编号','姓名', 关联项目为空以及关联\n项目没有对应的记录。\n[小数位数超长将按对应工资项目四舍五入]\n\n是否继续？"_s,
                   MessageService::Icon::Warning, QString(), MessageService::Buttons::YesNo, 1) !=
            MessageService::Answer::Yes)
        return false;
    // The transfer is given the definition and the filter, not the grid's rows, so edits have to
    // be in the database before it starts.
    if (!temptojkdata())
        return false;
    // The interface keeps its own task while the transfer's is taken beside it:
    // given up meanwhile, another workstation could open the interface and this
    // window would go on without it.
    const shell::StepTask step(m_site.tasks, kRightsTask);
    if (!step.held())
        return false;
    bool done = false;
    InterfaceTransfer transfer(m_store, m_site.grade, m_site.month, m_site.accYear, m_site.mayEdit,
                               m_site.departments);
    const InterfaceDef& def = m_data.def();
    // Works out the plan without writing. Failed carries an error to log; any other outcome but
    // Ready brings its own message and title for the clerk.
    const InterfaceTransfer::Run dry = transfer.dryRun(def, m_data.filter());
    if (dry.outcome == InterfaceTransfer::Outcome::Failed) {
        logged(lcClosing(), dry.error, u"the transfer of interface "_s + def.id);
        say(jkmsg::failure(u"数据传递失败："_s, dry.error));
    } else if (dry.outcome != InterfaceTransfer::Outcome::Ready) {
        say(dry.message, MessageService::Icon::Critical, MessageService::Buttons::Ok, 0, dry.title);
    } else {
        // No transaction is open while the totals are on show.
        frmDataXH totals(dry.plan, m_site.print, this);
        if (MessageService::current().exec(totals) == QDialog::Accepted) {
            // Gets the plan whose totals were just confirmed. The outcome is examined again
            // because the write can still be refused or fail after the dry run was Ready.
            const InterfaceTransfer::Run written = transfer.write(def, m_data.filter(), dry.plan, m_site.now());
            if (written.outcome == InterfaceTransfer::Outcome::Ready) {
                done = true;
                // With no row written the month's payroll is unchanged, so neither the notice to
                // recalculate nor the hook for a written month is due.
                if (written.written > 0) {
                    ui::tellInStatusBar(previewOwner(), InterfaceTransfer::recalculateNotice());
                    if (m_site.main)
                        m_site.main->registry().call(shell::hooks::PayrollMonthWritten, m_site.grade, m_site.month);
                }
            } else if (written.outcome == InterfaceTransfer::Outcome::Failed) {
                logged(lcClosing(), written.error, u"writing the transfer of interface "_s + def.id);
                say(jkmsg::failure(u"数据传递失败："_s, written.error));
            } else {
                say(written.message, MessageService::Icon::Critical, MessageService::Buttons::Ok, 0, written.title);
            }
        }
    }
    return done;
}

// The main window is preferred because the window of a transfer run is a local object in
// cmdout_Click and is gone as soon as that interface is done.
QObject* frmjkmain::previewOwner()
{
    return m_site.main ? static_cast<QObject*>(m_site.main) : this;
}

void frmjkmain::keyPressEvent(QKeyEvent* event)
{
    // "-" is swallowed for the whole window.
    if (event->text() == u"-"_s)
        return;
    QWidget::keyPressEvent(event);
}

// Catches events at the toolbar, the band and the grid before those widgets handle them;
// keyPressEvent sees just the keys they pass on. Right clicks open the toolbar's own menu there
// and the common one elsewhere, and need the main window, which owns both menus.
bool frmjkmain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == u"-"_s)
        return true;
    if (event->type() == QEvent::ContextMenu && m_site.main) {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        if (watched == m_toolbar)
            m_site.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr, at);
        else
            m_site.main->showPopup(u"popper7"_s, this, at);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmjkmain::closeEvent(QCloseEvent* event)
{
    // A transfer run has saved what it had to and loaded no margins, so there is nothing to write
    // back.
    if (m_transferRun) {
        QWidget::closeEvent(event);
        return;
    }
    m_grid->endEdit();
    // Edits that could not be saved keep the window open.
    if (!temptojkdata()) {
        event->ignore();
        return;
    }
    shell::UnloadPsnLocate();
    if (m_site.print)
        if (const Status margins = m_site.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcClosing(), margins.error(), u"saving the print margins"_s);
    // The list was hidden when this window opened. Qt sends a close event to a hidden window too,
    // so this is what ends the list's task and gives the menus back. It comes after the save has
    // succeeded, since a refused close must leave both in place.
    if (m_list)
        m_list->close();
    QWidget::closeEvent(event);
}

// ---- frmdatajk

frmdatajk::frmdatajk(InterfaceSite site, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_site(std::move(site))
    , m_store(*m_site.db)
{
    setObjectName(u"frmdatajk"_s);
    setWindowTitle(kCaption);
    setProperty("helpContextId", 36320001);
    // An owner that creates the list on the heap and wants it to delete itself turns this on
    // afterwards, as the registration does.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lvw"_s);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({u"文件名称"_s, u"上次数据导入时间"_s, u"上次数据导出时间"_s, u"操作员"_s});
    const int dpi = logicalDpiX();
    const int widths[] = {2600, 1350, 1350, 800};
    for (int c = 0; c < 4; ++c) {
        m_list->setColumnWidth(c, ui::FlexGrid::twipsToPixels(widths[c], dpi));
        m_list->headerItem()->setTextAlignment(c, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    // The sort arrow is hidden, but the header still remembers column and direction. Another click
    // on a column sorted ascending turns it to descending; any other click sorts ascending.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = m_list->header()->sortIndicatorSection() == column &&
                                            m_list->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_list->sortItems(column, order);
        m_list->header()->setSortIndicator(column, order);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &frmdatajk::selectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { cmdlook_Click(); });

    const struct
    {
        const char16_t* name;
        const char16_t* text;
    } buttons[] = {{u"cmdAdd", u"新建"},  {u"CmdEdit", u"修改"},  {u"cmdlook", u"查看"}, {u"cmdDel", u"删除"},
                   {u"cmdIn", u"数据导入"}, {u"cmdout", u"数据传递"}, {u"cmdHelp", u"帮助"}, {u"cmdcc", u"取消"}};
    auto* column = new QVBoxLayout;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        button->setObjectName(QString::fromUtf16(b.name));
        // Kept by object name, so the names in the table above, with their mixed capitals, are the
        // keys used everywhere else. Indexing with a misspelt one would insert a null button.
        m_buttons.insert(button->objectName(), button);
        column->addWidget(button);
    }
    column->addStretch(1);
    m_buttons[u"cmdlook"_s]->setDefault(true);
    connect(m_buttons[u"cmdAdd"_s], &QPushButton::clicked, this, &frmdatajk::cmdAdd_Click);
    connect(m_buttons[u"CmdEdit"_s], &QPushButton::clicked, this, &frmdatajk::CmdEdit_Click);
    connect(m_buttons[u"cmdlook"_s], &QPushButton::clicked, this, &frmdatajk::cmdlook_Click);
    connect(m_buttons[u"cmdDel"_s], &QPushButton::clicked, this, &frmdatajk::cmdDel_Click);
    connect(m_buttons[u"cmdIn"_s], &QPushButton::clicked, this, &frmdatajk::cmdIn_Click);
    connect(m_buttons[u"cmdout"_s], &QPushButton::clicked, this, &frmdatajk::cmdout_Click);
    connect(m_buttons[u"cmdHelp"_s], &QPushButton::clicked, this, [this] {
        if (m_site.main)
            m_site.main->showHelpOf(this);
    });
    connect(m_buttons[u"cmdcc"_s], &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(column);
    setFixedSize(ui::FlexGrid::twipsToPixels(7800, dpi), ui::FlexGrid::twipsToPixels(4200, logicalDpiY()));

    // Has to run before LockJKMenus, which disables this very entry: asked afterwards, the test
    // would hold each time the entry exists and the task would be begun on every opening.
    if (m_site.menus && m_site.main && m_site.main->menuAction(u"mnuDataReceive"_s) &&
        !m_site.main->menus().model().isEnabled(u"mnuDataReceive"_s) && m_site.tasks)
        m_site.tasks->TaskBegin(kTask);
    LockJKMenus();
    reload();
    shell::CenterForm(this);
}

frmdatajk::~frmdatajk() = default;

QPushButton* frmdatajk::button(const QString& name) const
{
    return m_buttons.value(name);
}

// Marks the interface as open and disables the commands that would change login, category or
// period under it. Closing the list is the counterpart; a name added here must be enabled again
// there.
void frmdatajk::LockJKMenus()
{
    if (!m_site.menus)
        return;
    m_site.menus->setJkOpen(true);
    for (const QString& name :
         {u"mnuDataReceive"_s, u"mnuReLogin"_s, u"mnuOpen"_s, u"mnuClose"_s, u"mnuChangeTime"_s})
        m_site.menus->model().setEnabled(name, false);
    for (const QString& name : {u"mnuDataReceive"_s, u"mnuOpen"_s, u"mnuClose"_s})
        m_site.menus->SyncPortalMenu(name, false);
}

// Reads the interfaces again and selects the one with the given id. Without an id, or if it is no
// longer there, the first is selected. A failed read is logged and leaves an empty list.
void frmdatajk::reload(const QString& select)
{
    const Result<QList<InterfaceDef>> defs = m_store.list(m_site.grade);
    if (!defs.ok())
        logged(lcClosing(), defs.error(), u"listing the interfaces of category "_s + m_site.grade);
    m_defs = defs.valueOr();
    m_list->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (const InterfaceDef& d : m_defs) {
        auto* item = new QTreeWidgetItem(m_list, {d.name, stamp(d.dataIn), stamp(d.dataOut), d.operatorName});
        item->setData(0, Qt::UserRole, d.id);
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignHCenter);
        // With an empty id the second half takes the first entry and then stays false, as chosen
        // is set. With the id of the second of three entries, the first half alone can match.
        if (d.id == select || (!chosen && select.isEmpty()))
            chosen = item;
    }
    if (!chosen && m_list->topLevelItemCount() > 0)
        chosen = m_list->topLevelItem(0);
    if (chosen) {
        m_list->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
    fitList();
    // Called directly because an empty list may bring no change of selection, and the buttons must
    // be set in that case too.
    selectionChanged();
}

void frmdatajk::fitList()
{
    for (int c = 0; c < m_list->columnCount(); ++c)
        ui::widenToContents(*m_list, c);
    // The window grows with its columns, never below its designed size, so
    // that the list needs no sideways scrolling.
    int columns = 0;
    for (int c = 0; c < m_list->columnCount(); ++c)
        columns += m_list->columnWidth(c);
    // Brings the widths of list and buttons up to date first, since the sum below is built on
    // them.
    layout()->activate();
    const int frame = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    // Window minus list is the share of buttons and margins, to which the columns, the frame and
    // room for a scroll bar are added. A window of 520 with a list of 400, columns of 430 and a
    // frame of 20 gives 520 - 400 + 430 + 20 = 570, so it grows by 50.
    const int wanted = width() - m_list->width() + columns + frame;
    if (wanted > width())
        setFixedSize(wanted, height());
}

// Goes through the list from top to bottom, so the ids come in the order shown, not in the order
// of clicking. Import and transfer work through them in that order.
QStringList frmdatajk::selectedIds() const
{
    QStringList ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            ids << m_list->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return ids;
}

QList<InterfaceDef> frmdatajk::selectedDefs() const
{
    const QStringList ids = selectedIds();
    QList<InterfaceDef> out;
    for (const QString& id : ids)
        for (const InterfaceDef& d : m_defs)
            if (d.id == id)
                out << d;
    return out;
}

// New, edit, view and delete deal with one interface and are switched off for a multiple
// selection; import and transfer stay on, as they take several. No selection counts as single
// here, so the handlers check for themselves.
void frmdatajk::selectionChanged()
{
    const bool single = m_list->selectedItems().size() <= 1;
    for (const QString& name : {u"CmdEdit"_s, u"cmdlook"_s, u"cmdDel"_s})
        m_buttons[name]->setEnabled(single);
    m_buttons[u"cmdAdd"_s]->setEnabled(single && bool(m_site.wizard));
    if (!m_site.wizard)
        m_buttons[u"CmdEdit"_s]->setEnabled(false);
}

// Runs the wizard for one interface, or for a new one when the id is empty. The list is hidden
// meanwhile, so the wizard gets the list's parent. After a save the interface is selected, its
// file imported in the data window and its keys checked; after a cancel the list comes back.
void frmdatajk::editWith(const QString& id)
{
    hide();
    const std::optional<QString> saved = m_site.wizard(id, parentWidget());
    if (saved) {
        reload(*saved);
        openData(selectedDefs(), false);
        if (m_data)
            m_data->judge();
        return;
    }
    LockJKMenus();
    show();
}

void frmdatajk::cmdAdd_Click()
{
    if (m_site.wizard)
        editWith(QString());
}

void frmdatajk::CmdEdit_Click()
{
    const QStringList ids = selectedIds();
    if (m_site.wizard && ids.size() == 1)
        editWith(ids.first());
}

void frmdatajk::cmdDel_Click()
{
    const QStringList ids = selectedIds();
    if (ids.size() != 1)
        return;
    if (say(u" 确认删除当前数据接口文件？   "_s, MessageService::Icon::Question, MessageService::Buttons::YesNo) !=
        MessageService::Answer::Yes)
        return;
    // Taken before reload, which deletes the items and selects the first.
    const int at = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (const Status removed = m_store.remove(ids.first()); !removed.ok()) {
        logged(lcClosing(), removed.error(), u"deleting interface "_s + ids.first());
        say(jkmsg::failure(u"删除失败："_s, removed.error()));
    }
    reload();
    if (m_list->topLevelItemCount() > 0) {
        m_list->clearSelection();
        // Selects the entry above the deleted one: position 3 leads to 2, and position 0 gives -1,
        // which the clamp turns into 0.
        QTreeWidgetItem* item = m_list->topLevelItem(std::clamp(at - 1, 0, m_list->topLevelItemCount() - 1));
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->setFocus();
    }
}

// Hides the list and opens the data window over the given interfaces. The window has no parent and
// deletes itself on closing; through setListWindow it knows the list it must close with it. Its
// constructor already does the imports, so they are finished before it appears.
void frmdatajk::openData(QList<InterfaceDef> defs, bool view)
{
    if (defs.isEmpty())
        return;
    hide();
    auto* window = new frmjkmain(m_site, std::move(defs), view, false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setListWindow(this);
    m_data = window;
    if (m_site.main) {
        // In front of any window maximised before it: the list was the active
        // window, and the main window coming back would bring that one back.
        m_site.main->showChildWindow(window);
    } else {
        window->show();
    }
}

void frmdatajk::cmdlook_Click()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    // Opens the first selected interface for viewing: the stored rows are shown and the file is
    // not read.
    openData(selectedDefs().mid(0, 1), true);
}

void frmdatajk::cmdIn_Click()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    openData(selectedDefs(), false);
    if (!m_data)
        return;
    // The constructor has imported the files and switched to viewing, so this second pass shows
    // the stored rows of each interface and looks for equal keys. With two interfaces, both are
    // imported first, then the first is shown and judged, then the second.
    for (int i = 0; i < m_data->Combo1()->count(); ++i) {
        m_data->Combo1()->setCurrentIndex(i);
        m_data->showInterface(i);
        m_data->judge();
    }
}

void frmdatajk::cmdout_Click()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    // Each interface as imported from its file now, transferred without the data window on show.
    for (const InterfaceDef& d : selectedDefs()) {
        // A fresh window for each interface, in a transfer run: not shown, with an empty box, and
        // destroyed at the end of the pass. One that cannot be opened is logged and the next is
        // tried.
        frmjkmain holder(m_site, {}, false, true);
        if (const Status opened = holder.data().open(d); !opened.ok()) {
            logged(lcClosing(), opened.error(), u"opening interface "_s + d.id);
            continue;
        }
        // A refused file leaves the stored data on show: they are older than
        // this import and must not reach the month's payroll.
        if (holder.LoadData())
            holder.TransJKData();
    }
    // Remembered because reload, which brings the new import and export times into the list,
    // rebuilds its items.
    const QString current = selectedIds().value(0);
    LockJKMenus();
    reload(current);
    show();
    m_list->setFocus();
}

void frmdatajk::closeEvent(QCloseEvent* event)
{
    // The release is done once, even if a further close event arrives; a second pass could enable
    // menus that something else has disabled since.
    if (!m_closed) {
        m_closed = true;
        if (m_site.tasks)
            m_site.tasks->TaskEnd(kTask);
        if (m_site.menus) {
            // A running report task or locked functions keep login, category and time commands
            // disabled. The interface command itself is given back in either case, further down.
            if (!m_site.menus->reportTask() && !m_site.menus->funcLocked()) {
                m_site.menus->model().setEnabled(u"mnuReLogin"_s, true);
                // A login bound to one category does not get the commands for opening and closing
                // categories back.
                if (!m_site.onlyGrade) {
                    for (const QString& name : {u"mnuOpen"_s, u"mnuClose"_s}) {
                        m_site.menus->model().setEnabled(name, true);
                        m_site.menus->SyncPortalMenu(name, true);
                    }
                }
                m_site.menus->model().setEnabled(u"mnuChangeTime"_s, true);
            }
            m_site.menus->model().setEnabled(u"mnuDataReceive"_s, true);
            m_site.menus->SyncPortalMenu(u"mnuDataReceive"_s, true);
            m_site.menus->setJkOpen(false);
        }
    }
    QWidget::closeEvent(event);
}

// ---- registration

void registerInterfaceWindows(shell::ModuleRun& run)
{
    shell::MDIMain* main = run.mainWindow();
    if (!main)
        return;
    shell::ModuleRun* m = &run;
    // The site is put together on each call of the hook, so category, period and rights are those
    // of that moment. Module run and main window are captured as pointers and must outlive the
    // registered entry.
    main->registry().add(shell::hooks::DataInterface, [m, main] {
        InterfaceSite s;
        s.db = &m->model();
        s.grade = m->grade().cWjGradeNum;
        s.month = m->login().giMonth;
        s.accYear = m->login().giAccYear;
        s.bizYear = m->login().giBizYear;
        s.bizMonth = m->login().giBizMonth;
        s.operatorName = m->login().gcOperator;
        s.onlyGrade = m->login().gbOnlyGrade;
        // The rights as they stand when the list opens, for the life of its windows.
        std::shared_ptr<setup::DataRights> rights = setup::loginRights(setup::categoryEnv(*m));
        s.departments = rights->GetAuthList(true);
        s.mayEdit = [rights](const QString& dept, const QList<int>& items) { return rights->mayEdit(dept, items); };
        s.mayViewItem = [rights](const QString& item) { return rights->HasItemRight(item); };
        s.menus = &main->menus();
        s.tasks = m->taskGate();
        s.print = m->printRun();
        s.main = main;
        // Set last, because the runner is made from the site and needs the other fields filled in.
        s.wizard = frmjkxd::runner(s);
        auto* list = new frmdatajk(std::move(s), main);
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->show();
        // Sent from the portal, whose window has the keyboard, the list would
        // come up without it: its keys, F1 among them, would reach nothing
        // until it is clicked.
        list->raise();
        list->activateWindow();
    });
}

} // namespace wj::closing
