#pragma once

#include "items/confirmitemset.h"
#include "items/deleteitem.h"
#include "items/itemdata.h"
#include "items/itemmodel.h"
#include "items/itemrules.h"
#include "items/prompt.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

class ExprBridge;
class ItemWriter;

// What a double-click (or Enter, or the space bar) on a cell leads to.
struct CellEdit
{
    enum class Editor { None, NameBox, TypeList, NumberBox, PropList };
    Editor editor = Editor::None;
    Prompt refusal;      // shown instead of an editor
    QString text;        // the cell's text, for the editor
    int minimum = 0;     // number box bounds
    int maximum = 0;
    QStringList choices; // property list
};

// The state and rules of the item set-up's item page, without a screen: the
// rows of the grid, the formula list, the reference names, and what each
// button and cell does to them. The rows and the formulas live in two table
// models the window's grids show; every change made here reaches them.
class ItemSet
{
public:
    ItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session, ItemSetMode mode);
    // The mode taken from the run state of the pair.
    ItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login);
    ~ItemSet();

    ItemSetMode mode() const { return m_mode; }
    bool categoryOpen() const { return m_categoryOpen; }
    db::SuiteDatabase& database() { return m_db; }
    // The open category, "000" with none open.
    QString category() const { return m_category; }

    // Reads the items, the reference names and, with a category open, its formulas.
    Status load();

    const QList<ItemRow>& rows() const { return m_rows.rows(); }
    const QList<FormulaRow>& formulas() const { return m_formulas.rows(); }
    // The models over the rows and the formulas, for the window's grids.
    ItemTableModel& rowModel() { return m_rows; }
    FormulaTableModel& formulaModel() { return m_formulas; }
    // Changes the rows or the formulas as a whole; the models then tell their views
    // what differs.
    void editRows(const std::function<void(QList<ItemRow>&)>& change);
    void editFormulas(const std::function<void(QList<FormulaRow>&)>& change);
    QList<PickedItem>& picks() { return m_picks; }
    const QStringList& referenceNames() const { return m_referenceNames; }
    bool formulaPageVisible() const { return m_categoryOpen; }
    bool formulaPageEnabled() const { return m_formulaPageEnabled; }

    // Rows the category's options hide: 代扣税 without tax, small change without carrying it.
    bool isHidden(int row) const;
    bool isHiddenName(const QString& name) const;

    // The cell editing of the master modes.
    CellEdit beginCellEdit(int row, int col);
    // The name box after a key: the text cut and cleaned, and whether the cell took it.
    QString nameTyped(int row, const QString& text, bool* cellTook = nullptr);
    // Enter in the name box: the cell takes the text and the name is checked.
    Prompt nameEntered(int row, const QString& text);
    // Leaving the name box.
    Prompt nameLeft(int row, const QString& text);
    // Choosing a number or character type in the type list; typed means typed into the list.
    void typeChosen(int row, ItemType type, bool typed);
    // Choosing the property in the property list.
    void propChosen(int row, ItemProp prop);
    // The number box's value held within its bounds and written into the cell.
    int numberSet(int row, int col, int value, int minimum, int maximum);

    // Choosing a reference name for the current row.
    Prompt referencePicked(int row, const QString& name);

    // "增 加": the first incomplete row and its message, or -1.
    int incompleteRow(Prompt* message) const;
    // Inserts an empty row below row (at the top when row < 0); returns its index.
    int addRow(int row);
    // The arrows: swaps the row with its neighbour; returns where the row went.
    int moveRow(int row, int delta);

    // "重命名" on the row, and the grid and formulas following a stored rename.
    Prompt renameRefusal(int row) const;
    void renamed(int row, const QString& oldName, const QString& newName);

    // Switching to the formula page: the first invalid row and the message, or -1.
    int formulaPageRefusal(Prompt* message);
    // Every grid name followed by ",": the names a formula may use.
    QString allItemNames() const;

    // "删 除" on the row, and removing it after "是".
    DeleteCheck checkDelete(int row);
    void deleteRow(int row);

    // Whether the formula is valid over the grid's items as they stand in the
    // window, stored or not; a blank one is.
    bool checkFormula(const QString& text);
    ExprBridge& bridge() { return *m_bridge; }

    // "确 认". The rows and formulas take what was written (new ids, rebuilt totals).
    // Every ordinary formula is checked over the grid's items first.
    ConfirmResult confirm(ItemWriter* writer = nullptr);

private:
    void editRowsAndFormulas(const std::function<void(QList<ItemRow>&, QList<FormulaRow>&)>& change);
    ConfirmResult runConfirmation(ConfirmItemSet& confirmation, QList<ItemRow>& rows, QList<FormulaRow>& formulas);
    Status loadRows();
    Status loadReferenceNames();
    bool hasData(int row);
    // The row takes the name, trimmed, when it is valid and borne by no other row;
    // otherwise its name is left empty.
    bool takeName(int row, const QString& name);

    db::SuiteDatabase& m_db;
    const shell::Grade& m_grade;
    const shell::Session& m_session;
    ItemSetMode m_mode;
    bool m_categoryOpen;
    QString m_category;
    ItemTableModel m_rows;
    FormulaTableModel m_formulas;
    QList<PickedItem> m_picks;
    QStringList m_referenceNames;
    bool m_formulaPageEnabled = false;
    std::unique_ptr<ItemDataProbe> m_probe;
    std::unique_ptr<ExprBridge> m_bridge;
    // The items the grid showed as loaded, and those it stored since.
    QSet<int> m_shown;
};

} // namespace wj::items
