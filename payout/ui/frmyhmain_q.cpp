/*
 * Shows the bank payout list of a month in a grid, previews it as the text the bank file would
 * hold, and writes it to disk. Wj_DF() has BankList compute the list and showList() draws it; both
 * exports go through listAfresh() first, so they write current figures. BDataout() writes the file
 * in the bank's configured format, while bankExport() lets a bank-specific plug-in produce it.
 * Most commands do nothing while the list has no bank format. The grid and the text view take
 * turns, and relayout() places them by hand.
 */
#include "payout/ui/frmyhmain_q.h"
#include "payout/ui/shownotice.h"

#include "payout/bankfile.h"
#include "platform/core/log.h"
#include "payout/bankplugins.h"
#include "platform/ui/fixedwidthfont.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "shell/loginstate.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

constexpr int kPrintTable = 12;
const QString kTitle = u"银行代发"_s;

// Buttons 4 and 11 are the gaps between the groups.
constexpr PayoutWindow::Button kButtons[] = {
    {u"print", u"打印", QStyle::SP_FileDialogDetailedView},
    {u"preview", u"预览", QStyle::SP_FileDialogContentsView, u"打印预览"},
    {u"Export", u"输出", QStyle::SP_DialogSaveButton, u"数据输出"},
    {},
    {u"bankset", u"格式", QStyle::SP_FileDialogListView, u"银行格式设置"},
    {u"FileSet", u"方式", QStyle::SP_FileDialogInfoView, u"文件方式设置"},
    {u"Transfile", u"传输", QStyle::SP_DriveFDIcon, u"磁盘传输"},
    {u"locate", u"定位", QStyle::SP_FileDialogStart, u"人员定位"},
    {u"bank", u"代发", QStyle::SP_ComputerIcon, u"银行专用格式导出"},
    {u"view", u"查看", QStyle::SP_FileDialogContentsView},
    {},
    {u"help", u"帮助", QStyle::SP_DialogHelpButton},
    {u"exit", u"退出", QStyle::SP_DialogCloseButton},
};

// The buttons the file view disables.
const int kDataButtons[] = {1, 2, 3, 5, 6, 7, 8, 9};

} // namespace

// The base class is initialised first and reads services before it is moved into m_services. The
// list is then built from the member, so the store must not be null.
frmyhmain_q::frmyhmain_q(Services services, QWidget* parent)
    : PayoutWindow(services.main, services.tasks, services.print, u"WA0305"_s, kPrintTable, parent)
    , m_services(std::move(services))
    , m_list(*m_services.store, m_services.context)
{
    setObjectName(u"frmyhmain_q"_s);
    buildWindow();
}

frmyhmain_q::~frmyhmain_q() = default;

void frmyhmain_q::buildWindow()
{
    setWindowTitle(kTitle);
    // Comes first because it creates the toolbar and the numbered buttons wired below.
    buildToolbar(u"TbrMain"_s, kButtons);
    // Any button first closes the locate dialogs.
    for (QAction* a : m_toolbar->actions())
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [] { shell::UnloadPsnLocate(); });
    // Qt runs slots in the order they were connected, so the locate dialogs are already closed
    // when the handlers wired from here on start.
    wireCommonButtons();
    // Button numbers start at 1 and count the gaps: bankset is the fifth entry of kButtons, after
    // three buttons and one gap. Moving an entry in the table means changing the numbers here and
    // in kDataButtons.
    connect(m_buttons.value(5), &QAction::triggered, this, &frmyhmain_q::BBankset);
    connect(m_buttons.value(6), &QAction::triggered, this, &frmyhmain_q::BFileset);
    connect(m_buttons.value(7), &QAction::triggered, this, &frmyhmain_q::BDataout);
    connect(m_buttons.value(8), &QAction::triggered, this, &frmyhmain_q::locate);
    connect(m_buttons.value(9), &QAction::triggered, this, &frmyhmain_q::bankExport);
    connect(m_buttons.value(10), &QAction::triggered, this, &frmyhmain_q::toggleView);

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->installEventFilter(this);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(4, 2, 4, 2);
    m_label1 = new QLabel(m_list.title(), m_picture1);
    m_label1->setObjectName(u"Label1"_s);
    setTitleLook(m_label1);
    m_label1->setAlignment(Qt::AlignHCenter);
    band->addWidget(m_label1);
    auto* line = new QHBoxLayout;
    m_label2 = new QLabel(m_picture1);
    m_label2->setObjectName(u"Label2"_s);
    m_label3 = new QLabel(m_picture1);
    m_label3->setObjectName(u"Label3"_s);
    line->addWidget(m_label2);
    line->addStretch(1);
    line->addWidget(m_label3);
    band->addLayout(line);

    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(u"Picture2"_s);
    m_view->setReadOnly(true);
    // Keeps one line of the file on one line of the view, however long it is.
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The file's columns count a Chinese character as two bytes: they line up
    // only where it is drawn two Latin characters wide.
    m_view->setFont(ui::fileTextFont());
    // The window starts on the grid; viewShown() reads this hidden state.
    m_view->hide();

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"GrdMain"_s);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    m_grid->setFocusRect(true);
    // A context menu event can reach the grid or its viewport, so eventFilter() watches both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    // An empty picture for the time before the first Wj_DF(); showList() replaces both counts.
    m_grid->setCols(6);
    m_grid->setRows(26);

    setPrintGrid(*m_grid);
    LoadTbrCap();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr);
    readMargins();
}

// Indexes run from 1 to 3; any other gives null.
QLabel* frmyhmain_q::label(int index) const
{
    switch (index) {
    case 1:
        return m_label1;
    case 2:
        return m_label2;
    case 3:
        return m_label3;
    default:
        return nullptr;
    }
}

// Button 10 is set after the base class has done its captions, because its text depends on whether
// the view is open.
void frmyhmain_q::LoadTbrCap()
{
    PayoutWindow::LoadTbrCap();
    m_buttons.value(10)->setText(viewShown() ? u"取消"_s : u"查看"_s);
}

// Computes the list and draws it, whatever the outcome. The toolbar is off meanwhile because the
// progress callback runs the event loop, and a second command must not start in the middle of a
// build.
void frmyhmain_q::Wj_DF()
{
    m_toolbar->setEnabled(false);
    std::unique_ptr<shell::frmProgress> progress;
    // Means that no progress window is open yet, so the first callback creates one.
    int shownMode = -1;
    const BankList::Outcome outcome = m_list.build([&](int mode, int percent) {
        if (mode != shownMode) {
            // Each mode gets its own window; assigning the new one destroys the one before.
            progress = std::make_unique<shell::frmProgress>(mode, QString(), this);
            progress->show();
            shownMode = mode;
        }
        progress->setValue(percent);
        // Lets the progress window repaint while mouse and keyboard input is held back.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The progress window goes before a notice is shown, so it does not stand beside the message.
    progress.reset();
    if (outcome == BankList::Outcome::Refused || outcome == BankList::Outcome::Failed)
        showNotice(m_list.notice());
    showList();
    m_toolbar->setEnabled(true);
}

// Redraws the whole grid from m_list: rows, headings, widths, alignment, colours and labels.
void frmyhmain_q::showList()
{
    ui::GridModel& model = m_grid->gridModel();
    // Painting is held back until everything is set, which avoids flicker; the matching call near
    // the end must be reached.
    m_grid->setUpdatesEnabled(false);
    const int cols = m_list.columnCount();
    const QList<int> widths = m_list.widths();
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    QList<QVariantList> rows;
    // Without a format there is nothing to list, so the grid gets 49 blank rows to look like an
    // empty sheet.
    if (m_list.noBankFormat()) {
        rows = QList<QVariantList>(49, QVariantList(cols));
    } else {
        rows.reserve(m_list.cells().size() + 1);
        for (const QList<ListCell>& r : m_list.cells()) {
            QVariantList cells;
            cells.reserve(cols);
            for (const ListCell& c : r)
                cells << c.text;
            rows << cells;
        }
        // The totals become the last row, below the persons.
        if (!m_list.totals().isEmpty()) {
            QVariantList cells;
            for (const ListCell& c : m_list.totals())
                cells << c.text;
            rows << cells;
        }
    }
    // The model's rows leave out the heading, so row r of cells() is row r here too; the red
    // marking below relies on that.
    model.setRows(std::move(rows));
    model.setColumnCount(cols);
    model.setHeaderLabels(m_list.headings());
    const QList<BankColumn>& columns = m_list.layout().columns;
    for (int c = 0; c < cols; ++c) {
        // A column with no stored width gets 1555 twips.
        m_grid->setColWidth(c, widths.value(c, 1555));
        const bool name = c < columns.size() && columns[c].content == u"人员姓名"_s;
        model.setColumnAlignment(c, (name ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    }
    // A value that would not fit its field is shown whole, in red.
    for (int r = 0; r < m_list.cells().size(); ++r)
        for (int c = 0; c < m_list.cells()[r].size(); ++c)
            if (!m_list.cells()[r][c].fits)
                model.setForeColor(r, c, Qt::red);
    // Without a login state the grid keeps its own row heights. The heading's height is set in
    // twips, the other rows' in pixels, hence the conversion.
    if (m_services.login) {
        m_grid->setRowHeight(0, m_services.login->gLayout.iTitleRowHeight);
        m_grid->verticalHeader()->setDefaultSectionSize(
            ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iRowHeight, m_grid->logicalDpiY()));
    }
    m_grid->setUpdatesEnabled(true);
    setWindowTitle(m_list.caption());
    m_label1->setText(m_list.title());
    m_label2->setText(m_list.bankLabel());
    m_label3->setText(m_list.countLabel());
}

void frmyhmain_q::showNotice(const Notice& notice) const
{
    // The namespace is needed: an unqualified call would find this method again and recurse.
    payout::showNotice(notice);
}

void frmyhmain_q::BBankset()
{
    if (m_services.showFormat)
        m_services.showFormat(*this);
}

void frmyhmain_q::BFileset()
{
    if (m_list.noBankFormat())
        return;
    if (m_services.showMethod)
        m_services.showMethod(*this);
}

// False means that the month was refused: the notice has been shown and the list was not rebuilt.
bool frmyhmain_q::listAfresh()
{
    if (const std::optional<Notice> refused = BankOutput::monthRefusal(*m_services.store, m_list.context())) {
        showNotice(*refused);
        return false;
    }
    // The figures as the month holds them now, not as the window opened on them.
    Wj_DF();
    return true;
}

// Writes the file in steps that can each end the command: refresh, prepare, ask for a path, write.
// Nothing is written before the operator has chosen a path.
void frmyhmain_q::BDataout()
{
    if (m_list.noBankFormat() || !listAfresh())
        return;
    BankOutput output(*m_services.store, m_list);
    const BankOutput::Prepared p = output.prepare();
    if (p.notice) {
        showNotice(*p.notice);
        return;
    }
    // Neither a notice nor a dialog: there is nothing to write and nothing to say.
    if (!p.dialog)
        return;
    const QString start = p.dialog->folder + u'/' + p.dialog->name;
    // The file is written from this window's list: gone under the dialog, nothing is written.
    const QPointer<frmyhmain_q> self(this);
    const QString path = ui::WindowMessages(this).saveFileName(p.dialog->title, start, p.dialog->filter);
    // self is tested before the list is touched again, because the dialog runs its own event loop,
    // in which this window can be destroyed.
    if (path.isEmpty() || !self)
        return;
    if (const std::optional<Notice> n = output.write(path)) {
        showNotice(*n);
        return;
    }
    // The remembered folder presets the next dialog.
    if (const Result<std::optional<BankRow>> bank = m_services.store->bankInUse(m_services.context.grade);
        bank.ok() && bank.value())
        m_list.setBankRow(**bank);
}

void frmyhmain_q::locate()
{
    shell::UnloadPsnLocate();
    if (m_list.cells().isEmpty()) {
        ui::WindowMessages(this).message(u"没有可供定位的记录 ！ "_s, MessageService::Icon::Warning, windowTitle());
        return;
    }
    shell::LocateColumns columns;
    // The list counts its columns from 1 and the grid from 0, so column 3 becomes 2.
    columns.name = m_list.nameColumn() - 1;
    columns.number = m_list.numberColumn() - 1;
    shell::LocateSource source;
    source.category = m_services.context.grade;
    source.month = m_services.context.month;
    // Rights are filled in only for an operator limited to certain departments; otherwise the
    // field keeps its default.
    if (!m_services.context.departments.isAll())
        source.rights = m_services.context.departments.codes();
    shell::ShowPsnLocate(*m_grid, columns, source, false, this);
}

// Runs the plug-in configured for the current bank and saves what it returns. TaskBegin() is
// paired with a TaskEnd() on every path, also after a refusal, so a new early return needs one
// too.
void frmyhmain_q::bankExport()
{
    const QString task = u"WA030501"_s;
    // A copy of the pointer, because the window may be gone after the save dialog and its members
    // can then no longer be read.
    shell::TaskGate* const tasks = m_services.tasks;
    // With no task gate there is no permission check and the export goes ahead.
    if (m_services.tasks && !m_services.tasks->TaskBegin(task)) {
        ui::WindowMessages(this).message(u"【银行代发导出】没有权限。"_s, MessageService::Icon::Critical,
                                          windowTitle());
        m_services.tasks->TaskEnd(task);
        return;
    }
    // Skips the first three characters of the bank label and takes the rest as the name, so the
    // wording of bankLabel() matters here.
    const QString bankName = m_label2->text().mid(3).trimmed();
    const BankConfigChoice choice = readBankConfig(m_services.configFolder, getBankID(bankName));
    // A bank with no facade class and no notice ends here quietly, without rebuilding the list.
    if (choice.notice) {
        showNotice(*choice.notice);
    } else if (!choice.facadeClass.isEmpty() && listAfresh()) {
        BankPluginContext ctx;
        ctx.account = m_services.account;
        ctx.year = m_services.context.year;
        ctx.month = m_services.context.month;
        ctx.loginDate = m_services.loginDate;
        ctx.category = m_services.context.grade;
        ctx.bankName = bankName;
        ctx.bankCode = getBankID(bankName);
        // pluginRows() is called after listAfresh(), so the plug-in gets the figures just
        // computed.
        const PluginRun run = BankFacatory(choice.facadeClass, m_services.configFolder, pluginRows(m_list), ctx);
        if (run.notice) {
            showNotice(*run.notice);
        } else {
            const QPointer<frmyhmain_q> self(this);
            const QString path = ui::WindowMessages(this).saveFileName(
                u"数据输出"_s, QDir::homePath() + u'/' + run.result.suggestedName, {});
            // Only locals are used from here on: the task is ended through the copied pointer.
            if (!self) {
                if (tasks)
                    tasks->TaskEnd(task);
                return;
            }
            // A cancelled dialog writes nothing but still reaches the TaskEnd() below.
            if (!path.isEmpty())
                if (const std::optional<Notice> n =
                        BankOutput(*m_services.store, m_list).writePluginFile(path, run.result.file))
                    showNotice(*n);
        }
    }
    if (m_services.tasks)
        m_services.tasks->TaskEnd(task);
}

bool frmyhmain_q::viewShown() const
{
    // isHidden() and not isVisible(): the latter is also false while the whole window is hidden,
    // which would make an open view look closed. The null test covers calls made before the view
    // exists.
    return m_view && !m_view->isHidden();
}

// Button 10 is not in the list, since it has to stay usable to leave the view; help and exit stay
// on as well.
void frmyhmain_q::setDataButtons(bool on)
{
    for (int i : kDataButtons)
        m_buttons.value(i)->setEnabled(on);
}

// Switches between grid and text view. Everything that can refuse comes before the first widget is
// changed, so a refusal leaves the grid and its buttons as they were. The text is made from the
// list as last built, with no refresh.
void frmyhmain_q::toggleView()
{
    if (m_list.noBankFormat())
        return;
    if (viewShown()) {
        setDataButtons(true);
        m_buttons.value(10)->setText(u"查看"_s);
        m_picture1->show();
        m_grid->show();
        m_view->hide();
        return;
    }
    if (!m_list.layout().method) {
        ui::WindowMessages(this).message(u"请先设置银行文件格式"_s, MessageService::Icon::Information, kTitle);
        return;
    }
    // A dBase file has no lines of text to show: lines stays empty and the view opens blank.
    const bool dbase = m_list.layout().method->fileType == BankMethod::Dbf;
    std::optional<QStringList> lines;
    if (!dbase) {
        if (const std::optional<Notice> refused = m_list.outputRefusal()) {
            showNotice(*refused);
            return;
        }
        lines = WriteBankText(m_list);
        if (!lines) {
            ui::WindowMessages(this).message(u"导出格式不合规范，导出失败！请检查格式定义。"_s,
                                              MessageService::Icon::None);
            return;
        }
    }
    // The other commands work on the grid, which is about to be hidden.
    setDataButtons(false);
    m_buttons.value(10)->setText(u"取消"_s);
    m_view->clear();
    if (lines)
        m_view->setPlainText(lines->join(u'\n'));
    m_picture1->hide();
    m_grid->hide();
    m_view->show();
    relayout();
}

// Takes the texts from the labels, so the printed head reads the same as the window. The date has
// no leading zero: 2024 and 3 give "2024年3月".
void frmyhmain_q::fillPrintHead(shell::PrnHead& head) const
{
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_label1->text();
    head.cStr2 = m_label2->text();
    head.cPsnAmt = m_label3->text();
    head.cDate = QString::number(m_services.context.year) + u"年"_s + QString::number(m_services.context.month) +
                 u"月"_s;
}

void frmyhmain_q::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places the children by hand, as the window has no layout. It has to run again whenever the
// window's size or the toolbar's height changes.
void frmyhmain_q::relayout()
{
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    int margin = 8;
    if (m_services.login)
        margin = ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iMargin, logicalDpiX());
    // margin covers both sides together: with 8 in a window 800 wide, the grid starts at 4 and is
    // 792 wide.
    const int left = margin / 2;
    // The lower limits here and below keep the sizes from going to zero or negative in a very
    // small window.
    const int gridWidth = std::max(100, width() - margin);
    const int bandHeight = m_picture1->sizeHint().height();
    m_picture1->setGeometry(left, toolbarHeight, gridWidth, bandHeight);
    const int top = toolbarHeight + bandHeight;
    m_grid->setGeometry(left, top, gridWidth, std::max(60, height() - top - margin / 2));
    // The view box: a quarter in from the left, half the width, 500 twips below the band's top.
    const int down = ui::FlexGrid::twipsToPixels(500, logicalDpiY());
    const int shorter = ui::FlexGrid::twipsToPixels(400, logicalDpiY());
    // In a window 800 wide the view starts at 200 and is 400 wide. The height leaves room for the
    // offset above and 400 twips below.
    m_view->setGeometry(width() / 4, toolbarHeight + down, width() / 2,
                        std::max(60, height() - toolbarHeight - shorter - down));
}

// Opens the toolbar's own menu over the toolbar and the general one over the other watched
// widgets. Without a main window the event takes its normal course.
bool frmyhmain_q::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && m_services.main) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (watched == m_toolbar) {
            m_services.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr, menuEvent->globalPos());
            // The menu can change the toolbar's captions and with them its height, so everything
            // below is placed anew.
            relayout();
        } else {
            m_services.main->showPopup(u"popper4"_s, this, menuEvent->globalPos());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Stores the column widths per grade and bank, which needs a bank with a real id. The widths are
// read before the window is released.
void frmyhmain_q::closeEvent(QCloseEvent* event)
{
    if (!m_list.noBankFormat() && m_list.layout().bank.id > 0) {
        // A width the operator left alone keeps its stored twips: pixels round them.
        const QList<int> shown = m_list.widths();
        // One pixel in twips plus one for rounding: at 96 dpi 1440 / 96 + 1 = 16. The max() avoids
        // a division by zero.
        const int pixel = 1440 / std::max(1, logicalDpiX()) + 1;
        QList<int> widths;
        for (int c = 0; c < m_grid->cols(); ++c) {
            const int w = m_grid->colWidth(c);
            // A stored 1555 is 103.67 pixels at 96 dpi and reads back as 1545 or 1560. Both lie
            // within 16, so 1555 is kept; a column dragged to 1800 is stored as 1800. Without this
            // the widths would drift a little with each closing.
            widths << (std::abs(w - shown.value(c)) <= pixel ? shown.value(c) : w);
        }
        m_services.store->storeWidths(m_services.context.grade, m_list.layout().bank.id, widths);
    }
    shell::UnloadPsnLocate();
    releaseWindow();
    QWidget::closeEvent(event);
}

} // namespace wj::payout
