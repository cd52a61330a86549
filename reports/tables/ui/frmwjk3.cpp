/*
 * Shows one person's payroll card at a time in a grid and moves through the chosen persons by
 * toolbar key, list or continuous print. After load has shown the first card, a changed position
 * goes through choosePerson to ShowCard, which has m_card build a sheet; showSheet then spreads it
 * over the labels, the model and the grid's sizes. m_iPsnNo holds the shown position plus one and
 * spares a second build of the same card. Printing takes its heading from the labels on screen, so
 * a card has to be shown before it is printed.
 */
#include "reports/tables/ui/frmwjk3.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/wjbrun.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Msg = ui::MessageService;

namespace {

constexpr int kCardTable = 3;
constexpr int kPrintTable = 17;
constexpr int kHelpContext = 36160400;
constexpr int kColumnWidth = 1080; // CharsToTwips(12)
const QString kPrintFlag = u"工资打印标志"_s;

// Switches the grid's drawing back on and closes the progress window on every
// way out of a card's build.
class CardBuildGuard
{
public:
    // Drawing stops here and resumes in the destructor, so the grid does not repaint after each
    // change of model, width or height. The grid must outlive the guard.
    explicit CardBuildGuard(QWidget* grid)
        : m_grid(grid)
    {
        m_grid->setUpdatesEnabled(false);
    }
    ~CardBuildGuard()
    {
        m_grid->setUpdatesEnabled(true);
        if (m_progress)
            m_progress->close();
    }
    CardBuildGuard(const CardBuildGuard&) = delete;
    CardBuildGuard& operator=(const CardBuildGuard&) = delete;

    // The window is made at the first report, so a build that reports no progress opens none.
    // Later calls reuse it and just move the bar.
    void progress(int percent, const QString& appPath, QWidget* parent)
    {
        if (!m_progress) {
            m_progress = std::make_unique<shell::frmProgress>(1, appPath, parent);
            m_progress->show();
        }
        m_progress->setValue(percent);
    }

private:
    QWidget* m_grid;
    std::unique_ptr<shell::frmProgress> m_progress;
};

} // namespace

// The card on show: texts as the grid shows them, raw values under
// Qt::UserRole; the items' column left-aligned, the months' right.
class CardModel final : public QAbstractTableModel
{
public:
    // Rows and columns may both change, so the sheet is swapped inside a model reset: views drop
    // their old indexes and read the counts again. The begin call has to come before the
    // assignment.
    void setSheet(CardSheet sheet)
    {
        beginResetModel();
        m_sheet = std::move(sheet);
        endResetModel();
    }
    const CardSheet& sheet() const { return m_sheet; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_sheet.texts.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_sheet.captions.size());
    }
    // The row is checked against texts alone, so values must hold at least as many rows. A row may
    // be shorter than the captions: value() gives a default beyond its end.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_sheet.texts.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return m_sheet.texts[index.row()].value(index.column());
        case Qt::EditRole:
        case Qt::UserRole:
            return m_sheet.values[index.row()].value(index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter
                                       | (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return m_sheet.captions.value(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }

private:
    CardSheet m_sheet;
};

// Notes the outcome on its way through and passes the result on unchanged. printAll reads the note
// through printed() after each card.
int CardPrinter::rtpPrinting()
{
    const int result = ui::GridPrinter::rtpPrinting();
    m_printed = result == print::code::Printed;
    return result;
}

// Members are initialised in order of declaration, and m_card takes pointers out of m_services and
// m_store, so both must be declared before it. Without a given store, one is made over the same
// database. state and session are dereferenced here and must not be null.
frmWjK3::frmWjK3(PayrollTableServices services, TableWindowRequest request, QWidget* parent,
                 std::shared_ptr<CardStore> store)
    : ReportTableWindow(parent)
    , m_services(std::move(services))
    , m_store(store ? std::move(store) : std::make_shared<CardStore>(*m_services.db))
    , m_card(CardEnv{m_services.db, m_store.get(), m_services.run, m_services.state->gGrade.cWjGradeNum,
                     m_services.session->giMonth},
             std::move(request))
    , m_model(std::make_unique<CardModel>())
{
    setObjectName(u"frmWjK3"_s);
    buildWindow();
}

frmWjK3::~frmWjK3()
{
    // The grid is a child and outlives the model member: it lets go of it first.
    m_grid->setDataModel(nullptr);
}

void frmWjK3::buildWindow()
{
    // The base's help and exit keys come last in the returned list; the two renames below count
    // from its end and depend on that order.
    QList<Key> keys = toolbarKeys({
        {u"first", u"首人", QStyle::SP_MediaSkipBackward},
        {u"previous", u"前人", QStyle::SP_MediaSeekBackward},
        {u"next", u"后人", QStyle::SP_MediaSeekForward},
        {u"last", u"末人", QStyle::SP_MediaSkipForward},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"PPrint", u"连打", QStyle::SP_FileDialogListView},
        {u"Set", u"设置", QStyle::SP_FileDialogInfoView},
    });
    // The card's help and exit keys go by their lower-case names.
    keys[keys.size() - 2].key = u"help";
    keys.last().key = u"exit";
    // The keys need their final names by now, because the connects below look the actions up by
    // name.
    buildToolbar(keys);
    // The person list stands on the toolbar, right of its last key.
    m_cmbPsnName = new DropDownList(m_toolbar);
    m_cmbPsnName->setObjectName(u"cmbPsnName"_s);
    m_cmbPsnName->setMinimumContentsLength(10);
    m_toolbar->addWidget(m_cmbPsnName);
    connect(button(u"first"_s), &QAction::triggered, this, &frmWjK3::first);
    connect(button(u"previous"_s), &QAction::triggered, this, &frmWjK3::previous);
    connect(button(u"next"_s), &QAction::triggered, this, &frmWjK3::next);
    connect(button(u"last"_s), &QAction::triggered, this, &frmWjK3::last);
    connect(button(u"PPrint"_s), &QAction::triggered, this, &frmWjK3::printAll);

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_title = bandTitle(u"lblTable"_s, u"员工工资台账"_s, m_picture1);
    m_date = new QLabel(m_picture1);
    m_date->setObjectName(u"lblDate"_s);
    m_date->setAlignment(Qt::AlignCenter);
    const auto label = [this](const QString& name) {
        auto* l = new QLabel(m_picture1);
        l->setObjectName(name);
        return l;
    };
    m_lblNum = label(u"lblNum"_s);
    m_lblName = label(u"lblName"_s);
    m_lblDept = label(u"lblDept"_s);
    m_lblGrd = label(u"lblGrd"_s);
    auto* band = new QGridLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    band->addWidget(m_title, 0, 0, 1, 4);
    band->addWidget(m_date, 1, 0, 1, 4);
    band->addWidget(m_lblNum, 2, 0);
    band->addWidget(m_lblName, 2, 1);
    band->addWidget(m_lblDept, 2, 2);
    band->addWidget(m_lblGrd, 2, 3);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDataModel(m_model.get());

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->hide();

    auto printer = std::make_unique<CardPrinter>();
    // The plain pointer is taken before ownership moves into buildFrame; print and printAll need
    // the CardPrinter type for startJob and printed.
    m_cardPrinter = printer.get();
    buildFrame(std::move(printer), std::make_unique<SheetGridAccess>(*m_grid));

    connect(m_cmbPsnName, &DropDownList::droppedDown, this, &frmWjK3::keepWidths);
    // activated comes from a choice by the user, not from setCurrentIndex, so load and select can
    // move the list without starting a second build.
    connect(m_cmbPsnName, &QComboBox::activated, this, &frmWjK3::choosePerson);
}

int frmWjK3::helpContext() const
{
    return kHelpContext;
}

int frmWjK3::layoutNumber() const
{
    return kCardTable;
}

int frmWjK3::marginTable() const
{
    return kPrintTable;
}

const CardSheet& frmWjK3::sheet() const
{
    return m_model->sheet();
}

void frmWjK3::load()
{
    const shell::Session& s = *m_services.session;
    // While this is set, choosePerson returns at once, so filling the list cannot start a card.
    m_bLoading = true;
    m_date->setText(QString::number(s.giAccYear) + u" 年度 "_s);
    setWindowTitle(m_title->text());

    // A failed load is reported but does not stop the window: the steps below run with the persons
    // the card holds, down to an empty card for none.
    if (const Status loaded = m_card.load(); !loaded.ok())
        Msg::current().message(loaded.error().text(), Msg::Icon::Critical, u"工资管理"_s);
    keepWidths();
    {
        const QSignalBlocker block(m_cmbPsnName);
        m_cmbPsnName->clear();
        for (const CardPerson& p : m_card.PsnList())
            m_cmbPsnName->addItem(p.name, p.num);
        m_cmbPsnName->setCurrentIndex(m_card.PsnList().isEmpty() ? -1 : 0);
    }
    // Counted from one: the first person gives 0 + 1 = 1, an empty list -1 + 1 = 0.
    m_iPsnNo = m_cmbPsnName->currentIndex() + 1;
    ShowCard(m_cmbPsnName->currentIndex());
    m_bLoading = false;
    shell::WaitEnd();

    applyToolbarCaptions();
    readMargins();
    applyLayout(false);
    SetNavButtons(0);
    m_iSetCount = 0;
    keepWidths();
    // With one person, or none, there is nowhere to go.
    if (m_card.PsnList().size() <= 1)
        SetNavButtons(3);
    appendCategoryName();
    m_bPPrn = false;
}

void frmWjK3::ShowCard(int position)
{
    // This takes in the -1 of an empty list; the empty card clears figures left from a person
    // shown before.
    if (position < 0 || position >= m_card.PsnList().size()) {
        showSheet(m_card.emptyCard());
        return;
    }
    // The guard lives until showSheet has returned, so drawing stays off while the model, widths
    // and heights change, not just during the build.
    CardBuildGuard guard(m_grid);
    const QString appPath = m_services.session->gcAppPath;
    const Result<CardSheet> built = m_card.ShowCard(
        m_card.PsnList()[position], [&](int percent) { guard.progress(percent, appPath, this); });
    // A card that could not be built shows nobody's figures: the reason is in the log.
    showSheet(built.ok() ? *built : m_card.emptyCard());
}

void frmWjK3::showSheet(CardSheet sheet)
{
    // A sheet without labels leaves the heading as it was. With labels, the number and name
    // captions vanish only when both are empty, while department and category depend on the number
    // alone.
    if (sheet.labels) {
        m_lblNum->setText(sheet.labels->num.isEmpty() && sheet.labels->name.isEmpty()
                              ? QString()
                              : u"编号："_s + sheet.labels->num);
        m_lblName->setText(sheet.labels->name.isEmpty() && sheet.labels->num.isEmpty()
                               ? QString()
                               : u"姓名："_s + sheet.labels->name);
        m_lblDept->setText(sheet.labels->num.isEmpty() ? QString() : u"部门："_s + sheet.labels->dept);
        m_lblGrd->setText(sheet.labels->num.isEmpty() ? QString() : u"类别："_s + sheet.labels->grade);
        // The room grows with the whole text, prefix included: a name of two characters after the
        // three of the prefix makes 5, so 100 * 5 + 800 = 1300 twips.
        const int twips = 100 * int(m_lblName->text().size()) + 800;
        m_lblName->setMinimumWidth(ui::FlexGrid::twipsToPixels(twips, logicalDpiX()));
    }
    // Counted before the sheet is moved into the model, since the captions may be gone from it
    // afterwards.
    const int columns = int(sheet.captions.size());
    m_model->setSheet(std::move(sheet));
    for (int c = 0; c < columns; ++c)
        m_grid->setColWidth(c, kColumnWidth);
    m_grid->setFrozenCols(1);
    syncColWidths(kCardTable, true);
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    if (m_model->rowCount() > 0)
        m_access->setRowHeight(1, layout.iRowHeight);
    fitFigures();
}

// Choosing the person already shown does nothing, as activated also fires for an unchanged choice.
// With a single person this keeps the navigation state 3 that load has set.
void frmWjK3::choosePerson(int position)
{
    if (m_bLoading || position < 0 || position + 1 == m_iPsnNo)
        return;
    shell::WaitBegin(this);
    m_iPsnNo = position + 1;
    ShowCard(position);
    shell::WaitEnd();
    applyLayout(true);
    const int lastPosition = int(m_card.PsnList().size()) - 1;
    // With three persons, position 0 gives state 0, position 1 gives state 1 and position 2 gives
    // state 2.
    SetNavButtons(position == 0 ? 0 : position == lastPosition ? 2 : 1);
}

void frmWjK3::select(int position)
{
    // Moving the list sends no activated signal, so the card is changed by a direct call. A
    // position of -1, which last passes for an empty list, is ignored there.
    m_cmbPsnName->setCurrentIndex(position);
    choosePerson(position);
}

void frmWjK3::first()
{
    // Widths are kept before the card changes, because showSheet sets each column back to the
    // standard width; applyLayout in choosePerson then restores the kept ones.
    keepWidths();
    SetNavButtons(0);
    select(0);
}

void frmWjK3::previous()
{
    const int position = m_cmbPsnName->currentIndex();
    if (position <= 0)
        return;
    keepWidths();
    select(position - 1);
    SetNavButtons(position - 1 == 0 ? 0 : 1);
}

void frmWjK3::next()
{
    const int position = m_cmbPsnName->currentIndex();
    const int lastPosition = m_cmbPsnName->count() - 1;
    // An empty list gives -1 for both values and stops here as well.
    if (position >= lastPosition)
        return;
    keepWidths();
    select(position + 1);
    SetNavButtons(position + 1 == lastPosition ? 2 : 1);
}

void frmWjK3::last()
{
    keepWidths();
    SetNavButtons(2);
    select(m_cmbPsnName->count() - 1);
}

void frmWjK3::SetNavButtons(int state)
{
    if (state < 0 || state > 3)
        return;
    // State 1 passes both tests, so all four keys are on; state 3 passes neither, so all four are
    // off.
    const bool back = state == 1 || state == 2;
    const bool forward = state == 0 || state == 1;
    button(u"first"_s)->setEnabled(back);
    button(u"previous"_s)->setEnabled(back);
    button(u"next"_s)->setEnabled(forward);
    button(u"last"_s)->setEnabled(forward);
}

void frmWjK3::fillPrintHead(shell::PrnHead& head) const
{
    // The label texts go out as they stand, prefixes included, so the printed heading matches the
    // screen.
    head.cFlag = kPrintFlag;
    head.cTitle = m_title->text();
    head.cStr3 = m_lblNum->text();
    head.cStr2 = m_lblName->text();
    head.cDept = m_lblDept->text();
    head.cStr4 = m_lblGrd->text();
    // The same date line as the main window's print of the card: the year.
    head.cDate = m_date->text();
}

void frmWjK3::print(int mode)
{
    if (!m_services.print)
        return;
    // Clears the outcome of the job before. If the run ends without reaching rtpPrinting,
    // printed() stays false and printAll stops, instead of taking an old success for a new one.
    m_cardPrinter->startJob();
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

void frmWjK3::printAll()
{
    if (!m_services.print)
        return;
    m_bPPrn = true;
    for (int position = 0; position < m_cmbPsnName->count(); ++position) {
        // The card is brought on screen first, since print works from the labels and the grid; a
        // person already shown is not built again. After the loop the window stays on the last
        // card tried.
        select(position);
        print(shell::PrintService::Print);
        // A job cancelled or failed has been said once: the cards after it are not printed.
        if (!m_cardPrinter->printed())
            break;
    }
    m_bPPrn = false;
}

bool frmWjK3::printFromMain(int mode)
{
    print(mode);
    return true;
}

void frmWjK3::closeSteps()
{
    shell::WaitEnd();
    endReportTask();
    // The same call as in showSheet with the flag reversed; it has to come before saveLayout.
    syncColWidths(kCardTable, false);
    saveLayout();
    m_bPPrn = false;
}

} // namespace wj::reports
