#pragma once

#include "items/itemrules.h"
#include "items/prompt.h"
#include "platform/core/result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct Grade;
struct LoginContext;
struct Session;
}

namespace wj::items {

class ItemWriter;

struct ConfirmResult
{
    enum class Status {
        Unchanged, // nothing to write; the window closes
        Saved,     // written; the window closes
        Refused,   // a name or formula was refused (the window stays on the row named),
                   // or an item it takes away was used elsewhere meanwhile; nothing was kept
        Failed,    // the database refused; nothing was kept
    };
    Status status = Status::Unchanged;
    bool itemChange = true;
    bool formulaChange = true;
    // Saved only, shown first when not empty: the item list changed with no category open.
    Prompt notice;
    Prompt refusal;
    // Rebuilt totals too long to store: each is told and left out, the rest is saved.
    QList<Prompt> totalsLeftOut;
    int refusalRow = -1;        // item grid row of a refused name
    int refusalFormulaRow = -1; // formula list row of a refused formula
    QString error;              // the database's words on a failure
};

// "确 认" of the item set-up: finds out what changed, refuses bad names and
// formulas before anything is written, then in one transaction, once the open
// months are held, refuses an item it would take away that is now in use or
// holds a value (LeavingItemsRefusal), drops the removed items, renames, adds
// and alters item columns of WA_WjData and WA_WjHZB in grid order, writes the
// attributes, the order of the list, the category's items and its formulas. A
// refusal or a failure anywhere leaves the tables, the columns and the rows
// passed in as they were.
class ConfirmItemSet
{
public:
    ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, ItemSetMode mode);
    // The mode taken from the run state of the pair.
    ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login);
    ~ConfirmItemSet();

    // Where the statements go; the default writes straight to the database.
    void setWriter(ItemWriter* writer);
    // The formula checker: false refuses an ordinary item's formula. Without one
    // only the length is checked.
    void setFormulaCheck(std::function<bool(const QString& formula)> check);
    // The items the window showed when it opened. An item stored since (by
    // another workstation), which the grid cannot hold, is then left as it is
    // rather than taken away; unset, every stored item the grid lacks goes.
    void setShownAtOpening(QSet<int> ids) { m_shown = std::move(ids); }

    ItemSetMode mode() const { return m_mode; }
    // The category the confirmation writes for; "000" with none open.
    QString category() const { return m_category; }

    ConfirmResult run(QList<ItemRow>& rows, QList<FormulaRow>& formulas);

private:
    bool itemsUnchanged(const QList<ItemRow>& rows);
    bool formulasUnchanged(QList<FormulaRow>& formulas);
    bool checkNames(QList<ItemRow>& rows, ConfirmResult& result) const;
    bool checkFormulas(const QList<FormulaRow>& formulas, ConfirmResult& result) const;
    wj::Status write(QList<ItemRow>& rows, const QList<FormulaRow>& formulas, bool itemChange, bool formulaChange);
    wj::Status saveMasterItems(QList<ItemRow>& rows);
    wj::Status addItem(ItemRow& row);
    wj::Status alterDecimals(int id, int decimals);
    int precisionFor(int id, int decimals);
    wj::Status renumberItems(const QList<ItemRow>& rows);
    wj::Status writeCategoryItems(const QList<ItemRow>& rows, const QSet<int>& unseen);
    Result<QSet<int>> unseenItems();
    wj::Status SaveFormulas(const QList<FormulaRow>& formulas);
    // The open months' marks that the save takes away, last in its transaction.
    wj::Status clearMarks(bool formulaChange);

    db::SuiteDatabase& m_db;
    ItemSetMode m_mode;
    QString m_category;
    bool m_categoryOpen;
    bool m_withholdsTax;
    std::unique_ptr<ItemWriter> m_ownWriter;
    ItemWriter* m_writer;
    std::function<bool(const QString&)> m_formulaCheck;
    std::optional<QSet<int>> m_shown;
    // Items whose decimals the save lowered: their stored amounts are rounded.
    QList<int> m_roundedItems;
};

} // namespace wj::items
