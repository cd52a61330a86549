#pragma once

#include "closing/closingstore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::closing {

// What frmClearZero_c answers: the items chosen (ids in list order) and
// whether to remember the choice. The dialog writes nothing itself.
struct ClearChoice
{
    QList<int> items;
    bool keep = false;
};

// The two lists and the box of frmClearZero_c. Month-end: the category's
// items, remembered under the category; year-end: the account's item list,
// remembered under '000'. The two small-change items are never offered.
class ClearZeroLists
{
public:
    enum class Mode { MonthEnd, YearEnd };

    static Result<ClearZeroLists> load(ClosingStore& store, Mode mode, const QString& category);
    // Lists from items and a remembered choice, as load() builds them.
    ClearZeroLists(QList<ClearItem> items, const QList<ClearItem>& accountItems, const RememberedChoice& remembered);

    const QList<ClearItem>& notChosen() const { return m_list1; } // List1
    const QList<ClearItem>& chosen() const { return m_list2; }    // List2
    bool keep() const { return m_keep; }                          // ChkSaveSel
    void setKeep(bool keep) { m_keep = keep; }

    // ">" and "<": the entries at the given rows move to the end of the other
    // list, walking from the top.
    void choose(const QList<int>& rows);
    void unchoose(const QList<int>& rows);
    // ">>" and "<<": every offered item into one list, in item order.
    void chooseAll();
    void unchooseAll();
    // Chooses the items of these names (in this order), the rest not.
    bool chooseByNames(const QStringList& names, QString* unknown = nullptr);

    ClearChoice choice() const;

private:
    static void move(QList<ClearItem>& from, QList<ClearItem>& to, QList<int> rows);

    QList<ClearItem> m_items; // offered, in item order
    QList<ClearItem> m_list1;
    QList<ClearItem> m_list2;
    bool m_keep = false;
};

// The names of the small-change items, which the closing sets itself.
bool isSmallChangeItem(const QString& name);

} // namespace wj::closing
