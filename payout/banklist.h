#pragma once

#include "payout/bankfield.h"
#include "payout/banklayout.h"
#include "payout/bankstore.h"
#include "payroll/monthgate.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::payout {

// What the operator is told, as a value: the window shows it.
struct Notice
{
    enum class Icon { None, Information, Warning, Critical };
    QString text;
    Icon icon = Icon::Information;
    QString title = QStringLiteral("工资管理");
    friend bool operator==(const Notice&, const Notice&) = default;
};

struct BankListContext
{
    QString grade;
    QString gradeName;
    int year = 0;
    int month = 0;         // the business month
    shell::AuthList departments = shell::AuthList::all(); // the operator's department rights
    shell::AuthList items = shell::AuthList::all();       // the operator's item rights
    int accYear = 0;       // the account year, whose months the category closes
};

// One cell of the list: its file text, and whether the value fits its field.
struct ListCell
{
    QString text;
    bool fits = true;
};

// A marker item's text source after the row set was read.
struct MarkerValue
{
    bool present = true;  // false: a sum no listed person has a value for (left out)
    RawCell value;        // count or sum for a bSum item
};

// The pay-out list of the category's bank in use: one read of the month's rows,
// the raw cells, the totals and the file texts of every cell. The window shows
// it, the file writers and the plug-in copy read it.
class BankList
{
public:
    enum class Outcome { Built, NoLayout, Refused, Failed };
    // mode 0 loading, 1 formatting; percent 0..100, reported once per whole percent.
    using Progress = std::function<void(int mode, int percent)>;

    BankList(BankStore& store, BankListContext context);

    // Wj_DF, ending in the formatting of every cell.
    Outcome build(const Progress& progress = {});

    const BankListContext& context() const { return m_context; }
    const BankLayout& layout() const { return m_layout; }
    // The bank's row as stored after a file was written (its remembered folder).
    void setBankRow(const BankRow& row) { m_layout.bank = row; }
    bool noBankFormat() const { return m_noBankFormat; }
    // The refusal or failure of the last build.
    const Notice& notice() const { return m_notice; }

    QString caption() const;
    QString title() const { return QStringLiteral("银行代发一览表"); }
    QString bankLabel() const;
    QString countLabel() const;

    int columnCount() const;
    QStringList headings() const;
    // Display widths in twips, by column.
    QList<int> widths() const;
    const QList<PayoutRow>& payees() const { return m_payees; }
    // The payroll columns read for each payee (PayoutRow::wjData): visible items only.
    const QStringList& wjDataColumns() const { return m_wjDataColumns; }
    const QList<QList<RawCell>>& raw() const { return m_raw; }
    const QList<QList<ListCell>>& cells() const { return m_cells; }
    const QList<ListCell>& totals() const { return m_totals; }
    const QList<MarkerValue>& markerValues() const { return m_marker; }
    // When the list read the month: what a file written from it must still be.
    const payroll::MonthStamp& stamp() const { return m_stamp; }
    // The fields of the layout and marker items naming items the operator may not see.
    const QStringList& hiddenItems() const { return m_hiddenItems; }

    // Why nothing may be written from this list: an item the operator may not
    // see, or a value that does not fit its field. Empty when output may go on.
    std::optional<Notice> outputRefusal() const;
    // Locate's columns: 1-based positions of the name and number columns, 0 for none.
    int nameColumn() const;
    int numberColumn() const;

private:
    struct Source
    {
        enum class Kind { Constant, Serial, Nothing, WjData, Psn, Num, Name, Account };
        Kind kind = Kind::Nothing;
        int index = -1;      // into PayoutRow::wjData / psn
        bool numeric = false;
        int itemId = 0;
        bool hidden = false;
    };
    std::optional<Source> sourceOf(const QString& table, const QString& record, bool single,
                                   const QString& content);
    QVariant valueOf(const Source& s, const PayoutRow& row) const;

    BankStore& m_store;
    BankListContext m_context;
    BankLayout m_layout;
    bool m_noBankFormat = false;
    Notice m_notice;
    QHash<int, BankItem> m_items;
    QSet<int> m_extraFields;
    QStringList m_wjDataColumns;
    QStringList m_psnColumns;
    QList<PayoutRow> m_payees;
    QList<QList<RawCell>> m_raw;
    QList<QList<ListCell>> m_cells;
    QList<ListCell> m_totals;
    QList<MarkerValue> m_marker;
    QStringList m_hiddenItems;
    payroll::MonthStamp m_stamp;
};

} // namespace wj::payout
