#pragma once

#include "items/itemrules.h"
#include "items/prompt.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::items {

class ItemSet;

// A function of the reference list and the text it puts into the formula.
struct FunctionTemplate
{
    QString name;
    QString text;
};

// Page 1 "公式设置" of the item set-up without a screen: the formula list in
// calculation order with its current row, the item picker over the list, the
// reference lists and what each key and button does to them. The list is the
// ItemSet's own, so the confirmation stores what the page shows.
class FormulaPage
{
public:
    explicit FormulaPage(ItemSet& set);

    // Switching to the page. The item grid's names are checked first: a refused
    // row of the grid comes back with its message and nothing else happens
    // (-1 when none). Then the reference lists are filled, the totals rebuilt
    // from the grid and row 0 made current.
    int prepare(Prompt* refusal);

    const QList<FormulaRow>& rows() const;
    int current() const { return m_current; }
    // Showing a list row: it becomes current and the picker hides.
    void setCurrent(int row);
    // The formula frame's caption and the formula text for the current row.
    QString caption() const;
    QString formula() const;

    // The item picker: its names, and whether it is open over the current row.
    const QStringList& pickerNames() const { return m_pickerNames; }
    bool pickerVisible() const { return m_pickerVisible; }
    void hidePicker() { m_pickerVisible = false; }
    // Choosing a name, or Enter in the picker: the current row takes it.
    void pickerChosen(const QString& name);

    // "增 加": a refusal while a row has no name; otherwise an empty row above the
    // current one (above the three totals at the end), current, with the picker open.
    Prompt add();
    // "删 除": the current row goes, unless it is a total.
    void remove();
    // Enter or the space bar on the list: the picker opens, except over the last three rows.
    void openPicker();
    // The Delete key: the current row goes, except one of the last three.
    void deleteKey();
    // A double click: the picker offers the list's own names, from its second row on.
    void doubleClicked();
    // The arrows: the current row changes place with its neighbour and stays current.
    void move(int delta);

    // The reference lists: items (List2), departments (List3) and person categories (List1).
    const QStringList& itemNames() const { return m_itemNames; }
    const QStringList& departmentNames() const { return m_departmentNames; }
    const QStringList& categoryNames() const { return m_categoryNames; }
    static const QStringList& operatorPad();
    static const QStringList& digitPad();
    static const QList<FunctionTemplate>& functions();
    // What a department or person-category entry puts into the formula: the
    // heading word as it is, a name in double quotes.
    static QString departmentText(const QString& entry);
    static QString categoryText(const QString& entry);

    // Enter in the formula text and "公式确认": a valid or blank text becomes the
    // current row's formula; an invalid one is refused with the message to show,
    // and so is any change of a total the confirmation makes from the items.
    Prompt accept(const QString& text);

private:
    bool isOneOfLastThree(int row) const;
    QStringList namesWithoutProtected(const QStringList& names) const;
    void loadReferenceLists();
    void fillItemNames();

    ItemSet& m_set;
    int m_current = -1;
    bool m_pickerVisible = false;
    QStringList m_pickerNames;
    QStringList m_itemNames;
    QStringList m_departmentNames;
    QStringList m_categoryNames;
};

} // namespace wj::items
