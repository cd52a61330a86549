#pragma once

#include "items/formulapage.h"
#include "items/itemset.h"

#include <QDialog>
#include <QScopeGuard>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace wj::shell {
class UpDown;
}

namespace wj::ui {
class FlexGrid;
}

namespace wj::items {

// "工资项目设置": the account's item list, a category's items and their order,
// shown over an ItemSet that holds the rows and the rules. Page 1, "公式设置",
// edits the open category's formulas and their calculation order over a FormulaPage.
class frmItemSet : public QDialog
{
    Q_OBJECT

public:
    frmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login,
               QWidget* parent = nullptr);
    ~frmItemSet() override;

    // Reads the items; false (after telling the user) when the database cannot be read.
    bool load();

    ItemSet& logic() { return *m_set; }
    FormulaPage& formulaLogic() { return *m_page; }
    // The grid of the mode: Flex in the master modes, grdSelItem in category mode.
    ui::FlexGrid& itemGrid() const;

    // "确 认".
    void Command1_Click();
    // Set by a confirmation: the item list changed (columns came or went), the
    // formulas changed. The payroll-change window reads them after the dialog.
    bool bItemChange = false;
    bool bGsChange = false;
    // "函数公式向导输入...": the function wizard's call goes in at the caret.
    void cmdIn_Click();
    static bool CheckFixItem(const QString& name) { return items::CheckFixItem(name); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's controls and their places; what they do is connected apart.
    void buildWindow();
    void connectItemPage();
    // Hides the rows the category's options leave out.
    void hideOptionRows();
    // Flex coordinates: row 1 is the first item.
    int currentItem() const;
    void setCurrentItem(int item, int col);
    void hideEditors();
    void beginCellEdit();
    void commitCellEdit(int col);
    void placeEditor(QWidget* editor, int item, int col, int widen);
    static void atLeastItsHint(QWidget* editor);
    // The number box's width for two digits, and its arrows'.
    int numberBoxWidth() const;
    int arrowsWidth() const;
    void fitNumberColumns();
    bool tell(const Prompt& prompt);
    void onCurrentCellChanged();
    void onNameKeyed();
    void onNameEntered();
    void onNumberKey(int key, const QString& digit);
    void writeNumber(int value);
    void onReferenceChosen(int index);
    void onAdd();
    void onDelete();
    void onMove(int delta);
    void onRename();
    void onPageChanged(int page);
    void gridKey(int key);

    void buildFormulaPage(QWidget* page);
    void connectFormulaPage();
    // The list's current row and the formula frame follow the page's current row.
    void showFormulaCurrent();
    // Runs a change of the formula list while the list's current-row signal is
    // ignored: the page says afterwards which row is current.
    template<typename Change>
    decltype(auto) formulaListChange(Change&& change)
    {
        const bool was = m_syncingList;
        m_syncingList = true;
        const auto restore = qScopeGuard([&] { m_syncingList = was; });
        return change();
    }
    void showFormulaRow();
    void showPicker();
    void hidePicker();
    void insertIntoFormula(const QString& text);
    void onFormulaAdd();
    void onFormulaDelete();
    void onFormulaMove(int delta);
    void onPickerChosen(const QString& name);
    void acceptFormula(bool button);
    bool formulaListKey(int key);

    db::SuiteDatabase& m_db;
    QString m_appPath;
    std::unique_ptr<ItemSet> m_set;

    QTabWidget* m_tab = nullptr;
    ui::FlexGrid* m_flex = nullptr;
    ui::FlexGrid* m_selItems = nullptr;
    QComboBox* m_reference = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QLineEdit* m_nameBox = nullptr;
    QComboBox* m_typeList = nullptr;
    QLineEdit* m_numberBox = nullptr;
    shell::UpDown* m_upDown = nullptr;
    QComboBox* m_propList = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::unique_ptr<FormulaPage> m_page;
    ui::FlexGrid* m_formulaList = nullptr;
    QComboBox* m_picker = nullptr;
    QPlainTextEdit* m_formulaText = nullptr;
    QGroupBox* m_definition = nullptr;
    QGroupBox* m_operatorPad = nullptr;
    QGroupBox* m_digitPad = nullptr;
    QPushButton* m_toDigits = nullptr;
    QPushButton* m_toOperators = nullptr;
    QPushButton* m_formulaAdd = nullptr;
    QPushButton* m_formulaDelete = nullptr;
    QPushButton* m_formulaUp = nullptr;
    QPushButton* m_formulaDown = nullptr;
    QPushButton* m_wizard = nullptr;
    QPushButton* m_formulaAccept = nullptr;
    QListWidget* m_itemRef = nullptr;
    QListWidget* m_deptRef = nullptr;
    QListWidget* m_gradeRef = nullptr;
    QListWidget* m_functionRef = nullptr;
    // Set while the window itself moves the list's current row.
    bool m_syncingList = false;

    // The cell the open editor belongs to.
    int m_editItem = -1;
    int m_editCol = -1;
    int m_min = 0;
    int m_max = 0;
    bool m_switchingPage = false;
};

} // namespace wj::items
