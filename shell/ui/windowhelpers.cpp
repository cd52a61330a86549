/*
 * Helpers for the shell's windows: icon and help, placing and sizing, the wait cursor, the
 * department tree and the report grid. The tree functions work through item data: FillDeptTree
 * puts a key and an image name on each node, and the lookups and MarkGradeDepts read the keys
 * back. setTreeImages has to run before FillDeptTree, because setNodeImage takes the icons from a
 * property of the tree. The grid functions that are given a window find the grid by its object
 * name and do nothing without one.
 */
#include "shell/ui/windowhelpers.h"

#include "platform/db/suiterecordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/statusbar.h"
#include "shell/gridtreehelpers.h"
#include "shell/helppages.h"
#include "shell/monthwrite.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QUrl>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// The one window that shows the wait cursor, shared by WaitBegin, WaitEnd and waitingWindow. The
// QPointer turns null when that window is deleted, so a later WaitEnd does not touch a dead
// object.
QPointer<QWidget>& waitForm()
{
    static QPointer<QWidget> form;
    return form;
}

const char* const kImagesProperty = "wjTreeImages";

ui::FlexGrid* reportGrid(QWidget* window)
{
    return window ? window->findChild<ui::FlexGrid*>(u"dbgd"_s) : nullptr;
}

// Grid rows as the model counts them: the header row is not one of them.
int modelRowOf(const ui::FlexGrid& grid, int row)
{
    // With a fixed header, grid row 3 is model row 2. Only one row is taken off even when several
    // are fixed, since the further ones are cells of the model.
    return row - (grid.fixedRows() > 0 ? 1 : 0);
}

QPixmap paintChecked(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, size - 3, size - 3));
    QPainterPath tick;
    tick.moveTo(size * 0.25, size * 0.52);
    tick.lineTo(size * 0.43, size * 0.72);
    tick.lineTo(size * 0.78, size * 0.28);
    // The tick scales with the icon: at size 16 the stroke is 2 pixels wide.
    p.setPen(QPen(QColor(0x00, 0x80, 0x00), size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return pm;
}

} // namespace

QIcon moduleIcon()
{
    // A QPixmap needs a running QGuiApplication, so the icon is painted at the first call and not
    // as a global; later calls share it.
    static const QIcon icon = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        QFont f = p.font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, u"工"_s);
        return QIcon(pm);
    }();
    return icon;
}

void ShowHelpPage(const QString& appPath, const QString& topic)
{
    const QString file = QDir(appPath).filePath(u"help/"_s + helpPageOf(topic));
    // An empty path would make QDir look in the working directory, so it counts as a missing file.
    if (appPath.isEmpty() || !QFile::exists(file)) {
        ui::MessageService::current().message(u"帮助文件不存在："_s + file, ui::MessageService::Icon::Warning);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Walks from the widget out through its parents, and the nearest topic wins. On each widget the
// helpContextId property goes before the object name, which counts only if isHelpTopic knows it.
// Without a match the result is empty.
QString helpTopicOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const QString id = w->property("helpContextId").toString(); !id.isEmpty())
            return id;
        if (isHelpTopic(w->objectName()))
            return w->objectName();
    }
    return {};
}

namespace {

// The screen without its task bars and the like. An empty result means no screen, and callers then
// leave the window where it is.
QRect availableArea(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The room a window manager's frame takes beside the window itself.
QSize frameExtra(const QWidget* window)
{
    // The frame's size is not known before the window is shown, so it counts as zero until then.
    if (!window->isVisible())
        return QSize(0, 0);
    return window->frameGeometry().size() - window->size();
}

// The size a window shows at: what it was given, else what its layout asks,
// never below what its content needs, never above the area.
QSize fittingSize(const QWidget* window, const QSize& room)
{
    QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    size = size.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    // The minimum is applied last and wins: a window with a minimum height of 900 in a room of 800
    // stays 900 high.
    return size.boundedTo(room).boundedTo(window->maximumSize()).expandedTo(window->minimumSize());
}

} // namespace

void CenterForm(QWidget* window)
{
    if (!window)
        return;
    window->setWindowIcon(moduleIcon());
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    // The style must be applied before the size hint is read, or the hint would be that of
    // unstyled widgets.
    window->ensurePolished();
    const QSize extra = frameExtra(window);
    const QSize size = fittingSize(window, area.size() - extra);
    // A size that was never set explicitly is set even when it already matches, because show()
    // would otherwise adjust the window again.
    if (size != window->size() || !window->testAttribute(Qt::WA_Resized))
        window->resize(size);
    // In an area 1000 wide starting at 0, a window of 400 with 16 of frame lands at (1000 - 416) /
    // 2 = 292. One too large for the area starts at its top left corner.
    window->move(area.left() + std::max(0, (area.width() - size.width() - extra.width()) / 2),
                 area.top() + std::max(0, (area.height() - size.height() - extra.height()) / 2));
}

void fitToScreen(QWidget* window)
{
    // A widget embedded in another, such as one in an MDI frame, is left alone: its position is
    // not a screen position.
    if (!window || !window->isWindow())
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QSize extra = frameExtra(window);
    const QSize room = area.size() - extra;
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // For a top-level window pos() is the corner of the frame, so the size needs the frame's share
    // added to give the outer rectangle.
    const QRect frame(window->pos(), window->size() + extra);
    // QRect::right() is the last pixel inside, hence the + 1: in an area of 1920 from 0, a frame
    // 800 wide may start at 1120 at most. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != frame.topLeft())
        window->move(x, y);
}

void tellMarksTakenInStatusBar(const db::SuiteDatabase& db, QWidget* mainWindow)
{
    // Once the main window has been deleted, the QPointer makes the callback do nothing.
    listenForMarksTaken(db, [main = QPointer<QWidget>(mainWindow)] {
        if (main)
            ui::tellInStatusBar(main, marksClearedNotice());
    });
}

void closeWindow(QWidget* window)
{
    if (!window)
        return;
    // An MDI child is closed through its frame. The frame asks the widget inside to close first,
    // so that widget can still refuse.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

// A twip is 1/1440 inch, so 1500 twips are 100 pixels at 96 dpi. Each axis uses its own
// resolution, and the window must not be null.
void resizeTwips(QWidget* window, int widthTwips, int heightTwips)
{
    window->resize(ui::FlexGrid::twipsToPixels(widthTwips, window->logicalDpiX()),
                   ui::FlexGrid::twipsToPixels(heightTwips, window->logicalDpiY()));
}

void placeTwips(QWidget* control, int left, int top, int width, int height)
{
    const int x = control->logicalDpiX();
    const int y = control->logicalDpiY();
    control->setGeometry(ui::FlexGrid::twipsToPixels(left, x), ui::FlexGrid::twipsToPixels(top, y),
                         ui::FlexGrid::twipsToPixels(width, x), ui::FlexGrid::twipsToPixels(height, y));
}

void WaitBegin(QWidget* window)
{
    QPointer<QWidget>& form = waitForm();
    // Calls do not nest: a second WaitBegin gives the former window its cursor back, and a single
    // WaitEnd then ends the waiting.
    if (form)
        form->unsetCursor();
    form = window;
    if (form)
        form->setCursor(Qt::WaitCursor);
}

// Does nothing more when no window is waiting or the waiting one has been deleted.
void WaitEnd()
{
    QPointer<QWidget>& form = waitForm();
    if (form)
        form->unsetCursor();
    form = nullptr;
}

QWidget* waitingWindow()
{
    return waitForm();
}

QHash<QString, QIcon> deptTreeImages()
{
    QStyle* style = QApplication::style();
    return {
        {QString::fromUtf16(kImageOpen), style->standardIcon(QStyle::SP_DirOpenIcon)},
        {QString::fromUtf16(kImageClosed), style->standardIcon(QStyle::SP_DirClosedIcon)},
        {QString::fromUtf16(kImageChecked), QIcon(paintChecked(16))},
    };
}

void setTreeImages(QTreeWidget* tree, const QHash<QString, QIcon>& images)
{
    // The icons are wrapped in variants so that they fit into a dynamic property. Nodes already in
    // the tree keep their present icon until setNodeImage runs for them again.
    QVariantHash stored;
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        stored.insert(it.key(), QVariant::fromValue(it.value()));
    tree->setProperty(kImagesProperty, stored);
}

QString nodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, NodeKeyRole).toString() : QString();
}

QString nodeImage(const QTreeWidgetItem* node)
{
    return node ? node->data(0, NodeImageRole).toString() : QString();
}

void setNodeImage(QTreeWidgetItem* node, const QString& image)
{
    if (!node)
        return;
    // The name is kept even if the node is in no tree yet, so nodeImage can answer; the icon is
    // set only within a tree. A name without an icon there clears the one shown.
    node->setData(0, NodeImageRole, image);
    if (QTreeWidget* tree = node->treeWidget())
        node->setIcon(0, tree->property(kImagesProperty).toHash().value(image).value<QIcon>());
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& key)
{
    if (!tree)
        return nullptr;
    // The top level is searched on its own because deptNodes leaves out the root. An unknown key
    // gives null.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (nodeKey(top) == key)
            return top;
    }
    for (QTreeWidgetItem* n : deptNodes(tree))
        if (nodeKey(n) == key)
            return n;
    return nullptr;
}

QList<QTreeWidgetItem*> deptNodes(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> out;
    if (!tree)
        return out;
    // Depth first from the root, so that a parent always comes before its children.
    QList<QTreeWidgetItem*> stack;
    // Pushed in reverse, since the last one in is taken first: with A before B in the tree, B is
    // pushed, then A, and A comes out first.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.append(tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* n = stack.takeLast();
        // The root is left out of the list, but its children are still visited below.
        if (nodeKey(n) != QString::fromUtf16(kDeptRootKey))
            out.append(n);
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.append(n->child(i));
    }
    return out;
}

// Rebuilds the tree, so pointers to its earlier items are dead afterwards. Without departments the
// root alone remains, the user is told and the result is false.
bool FillDeptTree(const db::SuiteRecordset& departments, QTreeWidget* tree, const QString& rootText,
                  const QString& codingRule)
{
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {rootText});
    root->setData(0, NodeKeyRole, QString::fromUtf16(kDeptRootKey));
    setNodeImage(root, QString::fromUtf16(kImageOpen));
    root->setExpanded(true);
    if (departments.RecordCount() == 0) {
        ui::MessageService::current().message(u"未设置部门，请先设置部门！"_s,
                                              ui::MessageService::Icon::Information, u"部门设置"_s);
        return false;
    }
    // Finds the parent of each new node. A parent that is not in the map yet puts the department
    // under the root, so nesting relies on parents coming before their children in the list.
    QHash<QString, QTreeWidgetItem*> byKey{{nodeKey(root), root}};
    for (const DeptTreeNode& d : deptTreeNodes(departments, codingRule)) {
        auto* node = new QTreeWidgetItem(byKey.value(d.parentKey, root), {d.name});
        node->setData(0, NodeKeyRole, d.key);
        setNodeImage(node, QString::fromUtf16(kImageClosed));
        byKey.insert(d.key, node);
    }
    return true;
}

// Only adds marks: other departments keep the image they have, so marks of an earlier grade stay
// until the images are reset or the tree is filled again.
void MarkGradeDepts(QTreeWidget* tree, db::SuiteDatabase& db, const QString& gradeNum)
{
    const QStringList codes = gradeDeptCodes(db, gradeNum);
    if (codes.isEmpty())
        return;
    const QSet<QString> marked(codes.cbegin(), codes.cend());
    for (QTreeWidgetItem* node : deptNodes(tree))
        if (marked.contains(codeOfDeptKey(nodeKey(node))))
            setNodeImage(node, QString::fromUtf16(kImageChecked));
}

void SetGridCell(QWidget* window, int col, int row, const QString& text)
{
    ui::FlexGrid* grid = reportGrid(window);
    if (!grid)
        return;
    // Cells can be written in any order, as the grid grows to fit: row 5 in a grid of 3 rows makes
    // it 6 rows.
    if (grid->rows() < row + 1)
        grid->setRows(row + 1);
    if (grid->cols() < col + 1)
        grid->setCols(col + 1);
    // The current cell moves here even when the text turns out to be a zero that is not written.
    grid->setRow(row);
    grid->setCol(col);
    grid->setRowHeight(row, 300);
    // Zero amounts show as empty cells.
    if (text == u"0"_s)
        return;
    // Only the exact text 0 is held back; 0.00 would be written.
    grid->setTextMatrix(row, col, text);
    if (text == u"合计"_s)
        grid->gridModel().setAlignment(modelRowOf(*grid, row), col, Qt::AlignCenter);
}

void SetGridHead(QWidget* window, int col, const QString& text, int widthTwips)
{
    ui::FlexGrid* grid = reportGrid(window);
    if (!grid)
        return;
    if (grid->cols() < col + 1)
        grid->setCols(col + 1);
    grid->setRowHeight(0, 300);
    grid->setColWidth(col, widthTwips);
    // The header row is the view's header, which centres its texts; further
    // fixed rows are cells and get the same.
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Starts at 1 because row 0 is the header view, aligned above.
    for (int r = 1; r < grid->fixedRows(); ++r)
        grid->gridModel().setAlignment(modelRowOf(*grid, r), col, Qt::AlignCenter);
    // Column 0 keeps its own alignment; the others are set flush right.
    if (col > 0)
        grid->gridModel().setColumnAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    grid->setTextMatrix(0, col, text);
}

void ClearGridColor(ui::FlexGrid* grid)
{
    if (!grid)
        return;
    // Covers the fixed columns below the fixed rows. The colour setters act on the current cell,
    // so each cell is made current first, and the grid is left on the last one.
    for (int c = 0; c < grid->fixedCols(); ++c) {
        for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
            grid->setRow(r);
            grid->setCol(c);
            grid->setCellBackColor(QColor(0xFF, 0xFF, 0xFF));
            grid->setCellForeColor(QColor(0, 0, 0));
        }
    }
}

void FitFirstColWidth(QWidget* window, const QString& text)
{
    ui::FlexGrid* grid = reportGrid(window);
    if (!grid || grid->cols() < 1)
        return;
    // pointSize() is -1 for a font set in pixels; the estimate then uses 9.
    const int fontSize = grid->font().pointSize() > 0 ? grid->font().pointSize() : 9;
    const int wanted = TextWidthEst(text, fontSize);
    // The column only ever widens, so calls wanting 50, 80 and 60 leave a narrower column at 80.
    if (wanted > grid->colWidth(0))
        grid->setColWidth(0, wanted);
}

void TextSelAll(QLineEdit* box)
{
    if (!box)
        return;
    // Selected explicitly, because setFocus() without a reason does not select the text of a
    // QLineEdit.
    box->setSelection(0, static_cast<int>(box->text().size()));
    box->setFocus();
}

} // namespace wj::shell
