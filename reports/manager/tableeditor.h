#pragma once

#include "platform/core/result.h"
#include "reports/manager/expression.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/notifier.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// A message the editor's window shows: text, icon and title.
struct EditorMessage
{
    QString text;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Information;
    QString title;

    friend bool operator==(const EditorMessage&, const EditorMessage&) = default;
};

// A row of the column grid as its cells read: title, width as text (" 6") and expression.
struct EditorColumn
{
    QString title;
    QString width;
    QString expression;
};

// An expression split into its add and subtract terms (at most 100 each).
struct ExpressionTerms
{
    QStringList add;
    QStringList subtract;
};
ExpressionTerms splitExpression(const QString& expression);
// The add terms joined by "+", then "-" and each subtract term; without add
// terms the subtract terms are joined by "-" with no sign in front.
QString joinExpression(const QStringList& add, const QStringList& subtract);

// A whole number as a grid cell writes it: one blank before a non-negative value.
QString widthText(int value);
// The numeric value of a cell text (its leading number), rounded to a whole number.
int widthValue(const QString& text);

// The title editor's limit in GBK bytes, and the characters no name may hold.
inline constexpr int kTitleBytes = 20;
inline constexpr int kTitleChars = 16;
bool titleRefuses(QChar c);
// A typed or pasted title: "'" and "|" taken out, cut to 20 bytes.
QString cleanTitle(const QString& text);
// The width editor: a width above 20 becomes " 20".
QString limitWidth(const QString& text);
// Whether the width box takes a key: digits, and a point when it has none.
bool widthAccepts(QChar c, const QString& boxText);

// What 删 除 answers for the current column: a refusal, or the question to ask.
struct DeleteCheck
{
    std::optional<EditorMessage> refusal;
    QString question;
};

// How a save ended.
enum class SaveOutcome
{
    Saved,
    Refused, // a check said no; message() holds what to show
    Failed,  // the database failed; nothing was written; message() says why
};

// The table definition editor (frmNewTable) without its widgets: the columns of
// one fixed payroll table with the current one, its add and subtract terms,
// the add and delete rules, the definition check and the whole save.
class TableEditor
{
public:
    TableEditor(db::SuiteDatabase& db, QString category, int tableId);

    // Reads the category's items and table n with its columns (LoadTableDef);
    // storedName is the table's name as stored (gcWjbName).
    Status load(const QString& storedName);

    int tableId() const { return m_tableId; }
    // Text3: the stored name the check and the save use.
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // MXBHZB: true for a detail table.
    bool MXBHZB() const { return m_detail; }
    QString kindText() const;
    // Tables 3, 4, 5 and 7 hold items only.
    bool itemsOnly() const;

    // tblitem and numofwjitem: the category's items in item order.
    const QList<CatalogItem>& tblitem() const { return m_items; }
    int numofwjitem() const { return int(m_items.size()); }

    const QList<EditorColumn>& columns() const { return m_columns; }
    int current() const { return m_current; }
    // Makes a row current and splits its expression into List1 and List2 (ShowColumnContent).
    void setCurrent(int row);
    const QStringList& List1() const { return m_terms.add; }
    const QStringList& List2() const { return m_terms.subtract; }
    // "栏目'" + title + "'的内容" of the current column.
    QString contentCaption() const;

    void setTitle(int row, const QString& title);
    void setWidth(int row, const QString& width);
    void setExpression(int row, const QString& expression);

    // 增 加: an empty column of width " 8" after the current one, made current;
    // -1 on a table without columns, which takes none.
    int addColumn();
    DeleteCheck checkDelete() const;
    // Removes the current column; the one now in its place, or the last, becomes current.
    void deleteCurrent();

    // 选择相减项 wants an add term first.
    std::optional<EditorMessage> checkSubtractPick() const;
    // The pickers' confirmations: the chosen terms become List1 (or List2) and
    // the current column's expression is rebuilt from both lists.
    void applyAddPick(const QStringList& chosen);
    void applySubtractPick(const QStringList& chosen);

    // The definition check, its first failing rule's message.
    std::optional<EditorMessage> CheckTableDef() const;
    // No other table of the category bears the name (trimmed, any letter case);
    // a failed lookup counts as taken.
    bool IsTableNameFree(const QString& name) const;

    // 确认: the checks, then the definition replaced whole in one transaction.
    SaveOutcome save();
    const EditorMessage& message() const { return m_message; }

private:
    bool ruled() const { return !itemsOnly(); }
    QString trimmedExpression(int row) const;

    db::SuiteDatabase& m_db;
    QString m_category;
    int m_tableId = 0;
    QString m_name;
    bool m_detail = true;
    QList<CatalogItem> m_items;
    ItemCatalog m_catalog;
    QList<EditorColumn> m_columns;
    int m_current = -1;
    ExpressionTerms m_terms;
    EditorMessage m_message;
};

// The candidates of the item pickers (frmItemAdd, frmItemDelete) and what is
// chosen of them: each candidate the editor's list holds starts chosen.
struct PickerLists
{
    QStringList available;
    QStringList chosen;
};
enum class PickerKind
{
    Add,
    Subtract,
};
PickerLists pickerLists(PickerKind kind, const TableEditor& editor);

// The pickers' moves: the selected entries (rows of from, in list order) go to
// the end of the other list.
void moveEntries(QStringList& from, QStringList& to, QList<int> rows);

} // namespace wj::reports
