#pragma once

#include "platform/core/result.h"
#include "reports/tables/sheetstore.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::reports {

// The column dialog of the signature sheet (frmSetRows): which of the
// account's items the sheet shows between 人员编号 and 姓名 in front and
// 实发合计 and 签名 at the end.
class SignatureColumns
{
public:
    struct Entry
    {
        QString name; // trimmed
        int length = 0;
        bool ticked = false;
    };

    SignatureColumns(SheetStore& store, TableDefinitions& definitions, QString category, shell::AuthList items);

    // The account's items in stored order without 实发合计 and without those
    // the operator may not see, each ticked when a caption of the sheet's grid
    // is its name.
    Status load(const QStringList& gridCaptions);
    QList<Entry>& entries() { return m_entries; }
    const QList<Entry>& entries() const { return m_entries; }

    // The column rows of the sheet after 确定: 人员编号, 姓名, every ticked item
    // in list order, 实发合计 and 签名, each 1500 twips wide. An item the
    // operator may not see keeps its column, in list order, when the sheet had one.
    QList<SheetTitleRow> rows() const;
    // Writes them in place of the sheet's columns, all or nothing.
    Status confirm();

    static QString failedText(const QString& reason);

private:
    struct Listed
    {
        QString name;
        int length = 0;
        int entry = -1; // index into m_entries; -1 for an item kept unseen
    };

    SheetStore& m_store;
    TableDefinitions& m_definitions;
    QString m_category;
    shell::AuthList m_items;
    QList<Entry> m_entries;
    QList<Listed> m_listed;
};

inline const QString kReopenSheetText = QStringLiteral("请重新打开工资发放签名表。");

} // namespace wj::reports
