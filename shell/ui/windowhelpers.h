#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace wj::db {
class SuiteDatabase;
class SuiteRecordset;
} // namespace wj::db

namespace wj::ui {
class FlexGrid;
}

// Window, tree and report-grid helpers that nearly every window uses.
namespace wj::shell {

// The module's own icon, given to every dialog by CenterForm.
QIcon moduleIcon();
// Gives the window the module icon and puts it in the middle of its screen's
// available area, at least as large as its content needs and no larger than
// that area.
void CenterForm(QWidget* window);
// Moves (and, when it is larger, shrinks) a top-level window so that the
// whole of it lies in its screen's available area.
void fitToScreen(QWidget* window);
// Opens the help page of a topic (a window's name or help context id, see
// helpPageOf) from help/ of the module folder in the system's browser, or
// says that it is missing.
void ShowHelpPage(const QString& appPath, const QString& topic);
// The topic F1 opens in a widget: the nearest help context id set on it or on
// a widget it lies in (the property "helpContextId"), else the nearest name of
// a window that a page answers; empty (the contents) without either.
QString helpTopicOf(const QWidget* widget);
// 退出 of a business window: inside the main window its frame closes with it,
// so that no empty frame stays behind and the closing steps run once.
void closeWindow(QWidget* window);
// The session listens on its connection for the marks a write takes: each
// time, the main window's status bar tells the clerk to calculate and sum
// again. Nothing once the window has gone.
void tellMarksTakenInStatusBar(const db::SuiteDatabase& db, QWidget* mainWindow);
// Width and height in twips, for the windows laid out in twips.
void resizeTwips(QWidget* window, int widthTwips, int heightTwips);
// A control's place and size in twips, for the windows laid out in twips.
void placeTwips(QWidget* control, int left, int top, int width, int height);

// The hourglass on one window at a time. A second WaitBegin gives the first
// window its pointer back; a window that has gone meanwhile is simply forgotten.
void WaitBegin(QWidget* window);
void WaitEnd();
// The window that shows the hourglass now, if any.
QWidget* waitingWindow();

// Department trees. A node keeps its key ("d" + code, the root "d") and the
// name of its picture; the pictures come from the tree's image list.
enum DeptTreeRole
{
    NodeKeyRole = 0x0110,
    NodeImageRole
};
inline constexpr char16_t kImageOpen[] = u"open";
inline constexpr char16_t kImageClosed[] = u"closed";
inline constexpr char16_t kImageChecked[] = u"checked";

// The pictures of a department tree by name: "open", "closed" and "checked".
QHash<QString, QIcon> deptTreeImages();
void setTreeImages(QTreeWidget* tree, const QHash<QString, QIcon>& images);
QString nodeKey(const QTreeWidgetItem* node);
QString nodeImage(const QTreeWidgetItem* node);
void setNodeImage(QTreeWidgetItem* node, const QString& image);
QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& key);
// Every node below the root, parents before their children.
QList<QTreeWidgetItem*> deptNodes(QTreeWidget* tree);

// Fills the tree with a root showing rootText and the departments of the
// recordset (cDepCode, cDepName, iDepGrade, in code order) under their parents
// by the coding rule. With no department it says so and leaves only the root;
// the result is false then.
bool FillDeptTree(const db::SuiteRecordset& departments, QTreeWidget* tree, const QString& rootText,
                  const QString& codingRule);
// Shows the category's departments (WA_Dept) as "checked"; the root is never marked.
void MarkGradeDepts(QTreeWidget* tree, db::SuiteDatabase& db, const QString& gradeNum);

// Report-grid cell writers on the window's grid "dbgd". Widths in twips.
void SetGridCell(QWidget* window, int col, int row, const QString& text);
void SetGridHead(QWidget* window, int col, const QString& text, int widthTwips);
// Fixed columns of the body white with black text; the current cell ends on the last one visited.
void ClearGridColor(ui::FlexGrid* grid);
// Widens column 0 of the window's "dbgd" to fit the text; never narrows it.
void FitFirstColWidth(QWidget* window, const QString& text);

// Selects the whole text of the box and gives it the focus.
void TextSelAll(QLineEdit* box);

} // namespace wj::shell
