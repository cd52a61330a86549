/*
 * Shows a user-defined report as titles over a grid and lets its definition be designed, saved,
 * copied, printed and deleted. m_def is the working definition: OpenReport fills it, Design
 * replaces it through a dialog, and refresh() turns it into headings, paged rows and a totals row.
 * Methods that fail store a text through fail() and return false; a cancelled dialog also returns
 * false, but with the error left empty. Printing is handed to a sink as a mode number. The dialogs
 * at the end edit copies, which the designer reads after they are accepted.
 */
#include "platform/ui/userreportdesigner.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/messageservice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"自定义报表"_s;
const QString kTotals = u"合计"_s;

// A whole number as it is, any other number with two decimals.
QString numberText(const QVariant& v)
{
    // A null shows as an empty cell, not as 0.00.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    // A number that arrives as text keeps its digits and is not rounded through double.
    case QMetaType::QString:
        return v.toString();
    default:
        // A double 12 shows as 12.00 and 3.5 as 3.50, while an integer 12 takes the branch above
        // and stays 12.
        return QString::number(v.toDouble(), 'f', 2);
    }
}

// The parent owns the button, so callers do not delete it.
QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

UserReportDesigner::UserReportDesigner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"RPT"_s);
    m_title = new QLabel(this);
    m_title->setObjectName(u"lblTitle"_s);
    m_title->setAlignment(Qt::AlignHCenter);
    // Without this QLabel guesses the format, and a title containing tags would be drawn as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_grid = new FlexGrid(this);
    m_grid->setObjectName(u"grdReport"_s);
    m_grid->setHighLight(FlexGrid::HighLight::Never);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    // The adapter refers to the grid. Members are destroyed before the QWidget base deletes its
    // children, so the adapter goes first.
    m_access = std::make_unique<FlexGridAccess>(*m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
}

// Defined here because unique_ptr needs the complete FlexGridAccess type to delete it.
UserReportDesigner::~UserReportDesigner() = default;

void UserReportDesigner::setPicture(const QPixmap& picture)
{
    m_picture = picture;
}

void UserReportDesigner::setGridFont(const QFont& font)
{
    m_grid->setFont(font);
    m_grid->horizontalHeader()->setFont(font);
}

void UserReportDesigner::setGridColors(const QColor& bodyBack, const QColor& bodyText, const QColor& headBack,
                                       const QColor& headText)
{
    // One arg call fills the four places in a single pass. name() writes #rrggbb, so an alpha
    // value is dropped.
    m_grid->setStyleSheet(u"QTableView { background-color: %1; color: %2; } "
                          "QHeaderView::section { background-color: %3; color: %4; }"_s
                              .arg(bodyBack.name(), bodyText.name(), headBack.name(), headText.name()));
}

print::GridAccess& UserReportDesigner::gridAccess()
{
    return *m_access;
}

// Returns false so that a caller can store the text and leave in one statement.
bool UserReportDesigner::fail(const QString& text)
{
    m_error = text;
    return false;
}

QString UserReportDesigner::totalsLabel() const
{
    return kTotals;
}

// Rebuilds titles and grid from m_def. It needs m_db as soon as there are columns, which
// OpenReport and Design check beforehand, and it leaves clearing m_error to them. The titles
// change before the data is read, so a failed call can leave new titles over the old rows.
bool UserReportDesigner::refresh()
{
    m_title->setText(m_def.titles.join(u'\n'));
    m_title->setVisible(!m_def.titles.isEmpty());
    GridModel& model = m_grid->gridModel();
    // A report without columns, such as a new one, is valid: it gives an empty grid and no query.
    if (m_def.columns.isEmpty()) {
        model.setRows({});
        model.setHeaderLabels({});
        return true;
    }
    Result<suite::UserReportRows> prepared = suite::UserReportRows::prepare(*m_db, m_def.systemId, m_def);
    if (!prepared.ok())
        return fail(prepared.error().text());
    // Shared, because the paging function below keeps reading from it long after this method has
    // returned.
    auto rows = std::make_shared<suite::UserReportRows>(std::move(prepared).value());
    // Both are needed before any page is read: the count sets the number of grid rows, and the
    // figures give the totals and the column widths.
    const Result<qsizetype> count = rows->count();
    const Result<db::ColumnFigures> figures = rows->figures();
    // If both failed, the error of the count is the one reported.
    if (!count.ok() || !figures.ok())
        return fail((count.ok() ? figures.error() : count.error()).text());

    const QList<suite::SourceColumn>& columns = rows->columns();
    const int cols = int(columns.size());
    // The model takes a column's format and alignment only once it has the
    // column, and keeps no column of the report shown before.
    model.setColumnCount(cols);
    QStringList heads;
    // Index of the first text column, which carries the totals label; it stays -1 when the columns
    // are all numbers.
    int label = -1;
    for (int c = 0; c < cols; ++c) {
        heads << columns[c].name;
        if (columns[c].number) {
            model.setColumnFormatter(c, numberText);
            model.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            // Reset on purpose: the same column may have held numbers in the report shown before
            // and would keep their format.
            model.setColumnFormatter(c, {});
            model.setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
            if (label < 0)
                label = c;
        }
    }
    QVariantList sums = figures->sums;
    // With columns 部门, 人数 and 工资 the label replaces sums[0]. If there is no text column, the
    // totals row goes without a label rather than losing a sum.
    if (label >= 0 && label < sums.size())
        sums[label] = totalsLabel();
    // The rows as they are scrolled to, read a page at a time, then the totals.
    const PagedRows<QVariantList> paged(*count, [rows](qsizetype first, qsizetype n) {
        return rows->page(first, n).valueOr();
    });
    const qsizetype body = paged.size();
    model.setHeaderLabels(heads);
    // One row more than the data: with 120 body rows, rows 0 to 119 come from the pages and row
    // 120 is the totals. The captures are copies, as the function outlives this call.
    model.setRows(int(body + 1), cols, [paged, body, sums](int row) { return row < body ? paged.at(row) : sums; });
    for (int c = 0; c < cols; ++c)
        m_grid->setColWidth(c, columns[c].number ? 1400 : 1200);
    // Has to follow the starting widths, which would otherwise undo the widening. The lows and
    // highs come from the figures already read, so rows not yet scrolled to count as well.
    widenFigureColumns(*m_grid, {0, int(body), {figures->lows, figures->highs}});
    return true;
}

// Loads the stored definition when m_def has an id, and otherwise starts a blank report.
bool UserReportDesigner::OpenReport()
{
    m_error.clear();
    if (!m_db)
        return fail(u"没有连接数据库。"_s);
    if (m_def.id != 0) {
        const Result<std::optional<suite::UserReportDef>> read = suite::ReportDictionary(*m_db).userReport(m_def.id);
        if (!read.ok())
            return fail(read.error().text());
        // The read itself succeeded but found no row for the id, which is told apart from a
        // database error.
        if (!read->has_value())
            return fail(u"报表不存在。"_s);
        // Replaced only after a good read, so a failed open keeps the definition held before.
        m_def = **read;
    } else {
        // What describes the contents is emptied; systemId stays, since Design needs it to list
        // the sources.
        m_def.columns.clear();
        m_def.groupBy.clear();
        m_def.titles.clear();
        m_def.source.clear();
    }
    return refresh();
}

// Commands are matched by their exact text, including case and spaces; an unknown one fails and is
// named in the error.
bool UserReportDesigner::DoCommand(const QString& command)
{
    m_error.clear();
    // True means that the mode was handed to the sink, not that something was printed.
    const auto print = [&](int mode) {
        if (!m_printSink)
            return fail(u"没有打印服务。"_s);
        m_printSink(mode);
        return true;
    };
    if (command == u"Print"_s)
        return print(kPrint);
    if (command == u"Preview"_s)
        return print(kPreview);
    if (command == u"Print To File"_s || command == u"Export"_s)
        return print(kExport);
    if (command == u"Save as"_s)
        return saveAs();
    if (command == u"Terminate"_s) {
        // Empties the rows but keeps m_def, so the definition can still be saved or designed.
        m_grid->gridModel().setRows({});
        return true;
    }
    return fail(u"不能识别的命令：%1"_s.arg(command));
}

// 0 edits source and columns, 1 edits the titles, and any other value fails. The change lives in
// m_def until SaveReport stores it.
bool UserReportDesigner::Design(int what)
{
    m_error.clear();
    if (!m_db)
        return fail(u"没有连接数据库。"_s);
    suite::UserReportDef next = m_def;
    if (what == 0) {
        const Result<QList<suite::ReportSource>> sources = suite::ReportDictionary(*m_db).sources(m_def.systemId);
        if (!sources.ok())
            return fail(sources.error().text());
        UserReportDataDialog dialog(*sources, m_def, this);
        if (MessageService::current().exec(dialog) != QDialog::Accepted)
            return false;
        next = dialog.result();
    } else if (what == 1) {
        UserReportTitleDialog dialog(m_def.titles, this);
        if (MessageService::current().exec(dialog) != QDialog::Accepted)
            return false;
        next.titles = dialog.titles();
    } else {
        return fail(u"不能识别的设计：%1"_s.arg(what));
    }
    // The new definition is tried out by showing it. If it cannot be read, the old one is put back
    // and shown again.
    const suite::UserReportDef before = m_def;
    m_def = next;
    if (!refresh()) {
        // Copied first, because the second refresh can fail as well and overwrite m_error.
        const QString error = m_error;
        m_def = before;
        refresh();
        return fail(error);
    }
    return true;
}

// An empty result means cancelled, since the dialog's OK does not accept a blank name.
QString UserReportDesigner::askName(const QString& suggested)
{
    UserReportNameDialog dialog(suggested, this);
    if (MessageService::current().exec(dialog) != QDialog::Accepted)
        return {};
    return dialog.name();
}

// A blank name keeps the report's own. A report that has no id yet still asks, with the given name
// as the suggestion; a stored one with a name is saved without a question.
bool UserReportDesigner::SaveReport(const QString& name)
{
    m_error.clear();
    if (!m_db)
        return fail(u"没有连接数据库。"_s);
    suite::UserReportDef def = m_def;
    def.name = name.trimmed().isEmpty() ? m_def.name : name.trimmed();
    if (def.id == 0 || def.name.isEmpty()) {
        def.name = askName(def.name);
        if (def.name.isEmpty())
            return false;
    }
    const Result<qint64> saved = suite::ReportDictionary(*m_db).saveUserReport(def);
    // Whether the name is taken is found out by the save itself, and this one error gets a text
    // that tells the user what to do.
    if (saved.is(ErrorKind::UniqueViolation))
        return fail(u"报表'"_s + def.name + u"'已存在，请换一个名称。"_s);
    if (!saved.ok())
        return fail(saved.error().text());
    // Name and id are taken over only once the save has worked, so after a failure m_def is as it
    // was.
    m_def = def;
    m_def.id = *saved;
    return true;
}

bool UserReportDesigner::saveAs()
{
    if (!m_db)
        return fail(u"没有连接数据库。"_s);
    suite::UserReportDef copy = m_def;
    // Id 0 marks the copy as not yet stored. After the save m_def is the copy, so later saves go
    // to it and not to the report it came from.
    copy.id = 0;
    copy.name = askName(m_def.name);
    if (copy.name.isEmpty())
        return false;
    const Result<qint64> saved = suite::ReportDictionary(*m_db).saveUserReport(copy);
    if (saved.is(ErrorKind::UniqueViolation))
        return fail(u"报表'"_s + copy.name + u"'已存在，请换一个名称。"_s);
    if (!saved.ok())
        return fail(saved.error().text());
    m_def = copy;
    m_def.id = *saved;
    return true;
}

bool UserReportDesigner::DeleteReport(bool ask)
{
    m_error.clear();
    if (!m_db)
        return fail(u"没有连接数据库。"_s);
    if (m_def.id == 0)
        return fail(u"报表尚未存盘。"_s);
    // With ask false the && stops at once and no question is shown. An answer other than Yes
    // leaves the report alone and the error empty.
    if (ask
        && MessageService::current().message(u"您确定要删除报表'"_s + m_def.name + u"'吗？"_s,
                                             MessageService::Icon::Question, kTitle, MessageService::Buttons::YesNo)
               != MessageService::Answer::Yes)
        return false;
    if (const Status deleted = suite::ReportDictionary(*m_db).deleteReport(m_def.id); !deleted.ok())
        return fail(deleted.error().text());
    // Back to the state of an unsaved report. Columns and name remain in m_def, so a following
    // SaveReport asks for a name and stores it anew.
    m_def.id = 0;
    m_grid->gridModel().setRows({});
    return true;
}

// --- the data dialog ---------------------------------------------------------

UserReportDataDialog::UserReportDataDialog(const QList<suite::ReportSource>& sources,
                                           const suite::UserReportDef& def, QWidget* parent)
    : QDialog(parent)
    , m_sources(sources)
    , m_def(def)
{
    setObjectName(u"frmRptData"_s);
    setWindowTitle(u"报表数据"_s);
    m_source = new QComboBox(this);
    m_source->setObjectName(u"cboSource"_s);
    // The define text is shown, and the table travels as item data; the table is what def.source
    // is compared with and what result() returns.
    for (const suite::ReportSource& s : m_sources)
        m_source->addItem(s.define, s.table);
    m_fields = new QListWidget(this);
    m_fields->setObjectName(u"lstFields"_s);
    m_columns = new QListWidget(this);
    m_columns->setObjectName(u"lstColumns"_s);
    QPushButton* add = button(this, u">"_s, u"cmdAdd"_s);
    QPushButton* remove = button(this, u"<"_s, u"cmdRemove"_s);
    QPushButton* up = button(this, u"上移"_s, u"cmdUp"_s);
    QPushButton* down = button(this, u"下移"_s, u"cmdDown"_s);
    QPushButton* ok = button(this, u"确 定"_s, u"cmdOK"_s);
    QPushButton* cancel = button(this, u"取 消"_s, u"cmdCancel"_s);
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"数据源："_s, this), 0, 0);
    grid->addWidget(m_source, 0, 1, 1, 3);
    grid->addWidget(new QLabel(u"可选栏目："_s, this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(u"报表栏目（勾选者分组并合计）："_s, this), 1, 3);
    // The two lists take the height; the move buttons sit between them.
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {add, remove, up, down})
        moves->addWidget(b);
    moves->addStretch(1);
    grid->addWidget(m_fields, 2, 0, 1, 2);
    grid->addLayout(moves, 2, 2);
    grid->addWidget(m_columns, 2, 3);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    resize(560, 380);

    connect(m_source, &QComboBox::currentIndexChanged, this, [this](int i) { chooseSource(i); });
    connect(add, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* f = m_fields->currentItem())
            addField(f->text());
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* f) { addField(f->text()); });
    // currentRow is -1 when nothing is selected; removeColumn and moveColumn both ignore that.
    connect(remove, &QPushButton::clicked, this, [this] { removeColumn(m_columns->currentRow()); });
    connect(up, &QPushButton::clicked, this, [this] { moveColumn(m_columns->currentRow(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { moveColumn(m_columns->currentRow(), 1); });
    connect(ok, &QPushButton::clicked, this, &UserReportDataDialog::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The report's own source and columns, or the first source for a new report.
    int index = 0;
    for (int i = 0; i < m_sources.size(); ++i)
        if (m_sources[i].table == def.source)
            index = i;
    {
        // Blocked so that the lists are filled once, by the direct call below. That call is needed
        // anyway, because setting the index that is already current sends no signal.
        const QSignalBlocker quiet(m_source);
        m_source->setCurrentIndex(index);
    }
    // If the report's source is no longer offered, the index stayed at 0 and the report's columns
    // are dropped, as they belong to another table.
    const QStringList columns = def.source == m_source->currentData().toString() ? def.columns : QStringList();
    const QStringList groups = def.groupBy;
    // Must come before the columns are added, since it clears both lists and offers the fields
    // that addField takes from.
    chooseSource(index);
    for (const QString& c : columns) {
        // A column that the source no longer has is passed over by addField, and setGrouped then
        // finds nothing to check.
        addField(c);
        setGrouped(c, groups.contains(c));
    }
}

void UserReportDataDialog::chooseSource(int index)
{
    // A call for another index only moves the combo box. Its signal calls this method again with
    // the index now current, and that second call fills the lists.
    if (m_source->currentIndex() != index) {
        m_source->setCurrentIndex(index);
        return;
    }
    m_columns->clear();
    m_fields->clear();
    if (index < 0 || index >= m_sources.size())
        return;
    for (const suite::SourceColumn& c : m_sources[index].columns)
        m_fields->addItem(c.name);
}

// Moves a field from the offered list to the end of the report's columns. As it leaves the first
// list, it cannot be added twice.
void UserReportDataDialog::addField(const QString& name)
{
    const QList<QListWidgetItem*> found = m_fields->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_fields->takeItem(m_fields->row(found.first()));
    auto* item = new QListWidgetItem(name, m_columns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The check box is drawn only once a check state is set; the flag alone does not bring it up.
    item->setCheckState(Qt::Unchecked);
}

void UserReportDataDialog::removeColumn(int row)
{
    if (row < 0 || row >= m_columns->count())
        return;
    // Copied before the item that holds the text is deleted.
    const QString name = m_columns->item(row)->text();
    delete m_columns->takeItem(row);
    // Back in the source's order among the fields still offered.
    const int source = m_source->currentIndex();
    // Counts the offered fields that come before this one in the source. With source order A, B,
    // C, D and A and D on offer, C gets position 1, which gives A, C, D.
    int at = 0;
    for (const suite::SourceColumn& c : m_sources.value(source).columns) {
        if (c.name == name)
            break;
        if (!m_fields->findItems(c.name, Qt::MatchExactly).isEmpty())
            ++at;
    }
    m_fields->insertItem(at, name);
}

void UserReportDataDialog::moveColumn(int row, int by)
{
    const int to = row + by;
    if (row < 0 || row >= m_columns->count() || to < 0 || to >= m_columns->count())
        return;
    // The index is right in both directions because the item is taken out first: moving A down in
    // A, B, C leaves B, C, and inserting at 1 gives B, A, C. The same item goes back in, so its
    // check mark is kept.
    QListWidgetItem* item = m_columns->takeItem(row);
    m_columns->insertItem(to, item);
    // The selection follows the column, so that the button can be pressed again to move it
    // further.
    m_columns->setCurrentRow(to);
}

void UserReportDataDialog::setGrouped(const QString& name, bool grouped)
{
    for (QListWidgetItem* item : m_columns->findItems(name, Qt::MatchExactly))
        item->setCheckState(grouped ? Qt::Checked : Qt::Unchecked);
}

suite::UserReportDef UserReportDataDialog::result() const
{
    // Starts from the definition passed in, so id, name and titles are carried through. The
    // columns follow the order of the list, and groupBy holds the checked ones in that same order.
    suite::UserReportDef def = m_def;
    def.source = m_source->currentData().toString();
    def.columns.clear();
    def.groupBy.clear();
    for (int i = 0; i < m_columns->count(); ++i) {
        def.columns << m_columns->item(i)->text();
        if (m_columns->item(i)->checkState() == Qt::Checked)
            def.groupBy << m_columns->item(i)->text();
    }
    return def;
}

void UserReportDataDialog::cmdOK_Click()
{
    // The dialog stays open after the message, so an accepted result has at least one column.
    if (m_columns->count() == 0) {
        MessageService::current().message(u"请至少选择一个栏目"_s, MessageService::Icon::Information, kTitle);
        return;
    }
    accept();
}

// --- the title and name dialogs ------------------------------------------------

UserReportTitleDialog::UserReportTitleDialog(const QStringList& titles, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmRptTitle"_s);
    setWindowTitle(u"报表标题"_s);
    m_text = new QPlainTextEdit(titles.join(u'\n'), this);
    m_text->setObjectName(u"txtTitles"_s);
    QPushButton* ok = button(this, u"确 定"_s, u"cmdOK"_s);
    QPushButton* cancel = button(this, u"取 消"_s, u"cmdCancel"_s);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"标题（每行一个）："_s, this));
    layout->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 240);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList UserReportTitleDialog::titles() const
{
    QStringList lines = m_text->toPlainText().split(u'\n');
    for (QString& l : lines)
        l = l.trimmed();
    // Only blank lines at the end go; one in the middle stays as spacing. "A", "", " B ", ""
    // becomes "A", "", "B". An empty text gives an empty list, for which the designer hides the
    // title label.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

UserReportNameDialog::UserReportNameDialog(const QString& name, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmRptName"_s);
    setWindowTitle(u"报表名称"_s);
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(u"txtName"_s);
    // This also cuts a longer name that was passed in, not just what is typed.
    m_name->setMaxLength(60);
    QPushButton* ok = button(this, u"确 定"_s, u"cmdOK"_s);
    QPushButton* cancel = button(this, u"取 消"_s, u"cmdCancel"_s);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"报表名称："_s, this));
    layout->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Room for a long report name.
    resize(360, sizeHint().height());
    connect(ok, &QPushButton::clicked, this, [this] {
        // With a blank name OK does nothing and the dialog stays open.
        if (!this->name().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString UserReportNameDialog::name() const
{
    // The OK check and the caller read the same trimmed text, so a name made of spaces counts as
    // blank.
    return m_name->text().trimmed();
}

} // namespace wj::ui
