#pragma once

#include "platform/core/allowlist.h"
#include "platform/core/result.h"
#include "tax/persontaxstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace wj::tax {

// One row of the mapping grid: the declaration item typed in and the field-list
// entry chosen (its index, -1 for none). The field travels as the entry's data,
// never parsed back from the drop-down text.
struct TaxGridRow
{
    QString item;
    int entry = -1;
};

// What the tax exports of one category and month work with.
struct PersonTaxContext
{
    QString grade;
    int month = 0;
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
};

// How a hand-over to an outside program ended.
enum class HandOverOutcome
{
    Done,   // "导出完毕！"
    Failed, // "由于第三方软件提供服务出错， 导致导出失败！"
};

// The logic of the tax exports window: the field list, the mapping grid and its
// rules, the save, the XML hand-over and the spreadsheet. Messages come back as
// texts (empty: no message); the window shows them.
class PersonTaxExport
{
public:
    PersonTaxExport(PersonTaxStore& store, PersonTaxContext context);

    // The nineteen fixed fields, in the drop-down's order.
    static const QList<TaxFieldEntry>& fixedFields();
    // caption + "," + field: what the drop-down shows.
    static QString entryText(const TaxFieldEntry& entry);
    // The first of "!", "[", "]" and "." in text, if any.
    static std::optional<QChar> illegalChar(const QString& text);

    // Builds the field list and loads the stored mapping; a stored field that is
    // not in the list (vanished, or an item the operator may not see) leaves its
    // row empty.
    Status load();
    const QList<TaxFieldEntry>& fields() const { return m_fields; }
    QList<TaxGridRow>& rows() { return m_rows; }
    const QList<TaxGridRow>& rows() const { return m_rows; }
    QString fieldOf(const TaxGridRow& row) const;

    // Editing. Each answers the message to show, empty when there is none.
    QString setItem(int row, const QString& text);   // an illegal character empties the cell
    QString chooseEntry(int row, int entry);         // the caption goes to the item too
    void addRow();
    QString deleteRow(int row);                       // "没有可删除的记录！" with no rows
    // Moves a row; false when it cannot move (first / last / no rows).
    bool moveRow(int row, int by);

    // Save: the checks, then one transaction. "保存成功！" or "保存失败！" + reason.
    QString save();

    // The checks of the XML hand-over, in order; empty when it may go on.
    QString checkHandOver() const;
    // The checks of the spreadsheet export; empty when it may go on.
    QString checkSheet() const;

    // The programs of the hand-over's menu, or the refusal text when the list
    // is empty or any entry is incomplete or no longer matches its hash.
    static std::variant<QList<wj::AllowedProgram>, QString> handOverPrograms(
        const wj::AllowList& list);

    // The persons of the category with the mapped values (the export query).
    Result<QList<TaxExportRecord>> records(std::optional<bool> withZeroTax = std::nullopt,
                                           std::optional<QStringList> persons = std::nullopt);
    // The hand-over document "Data" / "Row" in UTF-8.
    QByteArray xmlDocument(const QList<TaxExportRecord>& records) const;
    // Writes the document privately, runs the program with its path as the only
    // argument and removes it when the program has ended. Exit code 0 is success.
    HandOverOutcome handOver(const wj::AllowedProgram& program);

    // The sheet's header: "人员编号" and the declaration items in grid order.
    QStringList sheetHeader() const;
    // The cell texts of one record, in header order.
    QStringList sheetRow(const TaxExportRecord& record) const;

    // The two proposed names of the save dialog.
    static QString proposedSheetName(bool withZeroTax);
    // The chosen name's check: "文件名超长！" when its file part is 51 characters or more.
    static QString checkSheetName(const QString& chosen);
    // The target of a chosen name: the name (without a typed ".xlsx") + ".xlsx".
    static QString sheetTarget(const QString& chosen);
    // Writes the sheet "ZmPrn" to target through a private file; nothing is left
    // at target on failure, and reason then says why.
    static bool writeSheet(const QString& target, const QStringList& header, const QList<QStringList>& rows,
                           QString* reason);

    // An exported value as text: Null empty, money with two decimals, numbers
    // plain, dates yyyy-MM-dd, flags 0 / 1.
    static QString valueText(const QString& field, const QVariant& value);

private:
    QStringList mappedFields() const;

    PersonTaxStore& m_store;
    PersonTaxContext m_context;
    QList<TaxFieldEntry> m_fields;
    QList<TaxGridRow> m_rows;
};

} // namespace wj::tax
