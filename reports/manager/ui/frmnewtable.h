#pragma once

#include "reports/manager/tableeditor.h"

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace wj::ui {
class FlexGrid;
}

namespace wj::reports {

class ItemPickerDialog;

// The up-down control beside the width editor: two arrows over 0 … 20, step 1.
class UpDownControl : public QWidget
{
    Q_OBJECT

public:
    explicit UpDownControl(QWidget* parent = nullptr);
    int value() const { return m_value; }
    void setValue(int value);
    void stepBy(int steps);

Q_SIGNALS:
    // An arrow was pressed and the value moved (or stayed at its end).
    void arrowed(int value);

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_value = 0;
};

// frmNewTable "修改表": the columns of one fixed payroll table over a
// TableEditor, with the title and width editors laid over the grid's cells.
class frmNewTable : public QDialog
{
    Q_OBJECT

public:
    // The table id, its stored name and the tree node's text come as values; no tree is read.
    frmNewTable(db::SuiteDatabase& db, const QString& category, int tableId, const QString& storedName,
                const QString& nodeText, QWidget* parent = nullptr);

    // Reads the items and the table; false when the database failed (said).
    bool load();

    TableEditor& editor() { return m_editor; }
    bool saved() const { return m_saved; }

    ui::FlexGrid* flex3() const { return m_grid; }
    QListWidget* List1() const { return m_list1; }
    QListWidget* List2() const { return m_list2; }
    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    UpDownControl* UpDown1() const { return m_upDown; }
    QGroupBox* contentFrame() const { return m_content; }
    QLabel* lblTableName() const { return m_lblTableName; }
    QLabel* lblData() const { return m_lblData; }

    // The grid row of column c (row 0 is the header).
    static int gridRow(int column) { return column + 1; }

    // What the buttons and the grid do, callable without a screen.
    void selectColumn(int column);
    // Opens the editor of the current cell: the title (grid column 0) or the width (1).
    void BeginCellEdit(int gridCol);
    void closeEditors();
    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdItemAdd_Click();
    void cmdItemDel_Click();
    void cmdOK_Click();
    void cmdExit_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    // ShowColumnContent: the lists, the frame caption and the highlight of the current row.
    void showColumnContent();
    void setHighlight(int gridRowNumber, bool on);
    void placeOver(QWidget* editor, int gridRowNumber, int gridCol, int narrower);
    void writeTitle(const QString& text);
    void writeWidth(const QString& text);
    void showRefusal(const EditorMessage& message);
    void runPicker(ItemPickerDialog& picker);
    bool titleKey(QKeyEvent* key);
    bool widthKey(QKeyEvent* key);
    bool gridKey(QKeyEvent* key);

    TableEditor m_editor;
    QString m_nodeText;
    bool m_saved = false;
    int m_highlighted = -1;
    int m_editRow = -1;

    QLabel* m_lblTableName = nullptr;
    QLabel* m_lblData = nullptr;
    QLineEdit* m_text3 = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    UpDownControl* m_upDown = nullptr;
    QGroupBox* m_content = nullptr;
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
};

// frmItemAdd "选择相加项" and frmItemDelete "选择相减项": the candidates of the
// editor's current column in two lists, moved with > < >> <<, written back on 确认.
class ItemPickerDialog : public QDialog
{
    Q_OBJECT

public:
    ItemPickerDialog(PickerKind kind, TableEditor& editor, QWidget* parent = nullptr);

    QListWidget* List1() const { return m_available; }
    QListWidget* List2() const { return m_chosen; }
    QStringList availableItems() const;
    QStringList chosenItems() const;

    void Command2_Click(); // >
    void Command3_Click(); // <
    void Command1_Click(); // >>
    void Command4_Click(); // <<
    void Command5_Click(); // 确认
    void Command6_Click(); // 取消

private:
    void fill(const PickerLists& lists);
    void move(QListWidget* from, QListWidget* to, bool all);

    PickerKind m_kind;
    TableEditor& m_editor;
    QListWidget* m_available = nullptr;
    QListWidget* m_chosen = nullptr;
};

class frmItemAdd final : public ItemPickerDialog
{
    Q_OBJECT

public:
    explicit frmItemAdd(TableEditor& editor, QWidget* parent = nullptr);
};

class frmItemDelete final : public ItemPickerDialog
{
    Q_OBJECT

public:
    explicit frmItemDelete(TableEditor& editor, QWidget* parent = nullptr);
};

} // namespace wj::reports
