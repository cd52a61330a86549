#pragma once

#include "payout/bankref.h"

#include <QDialog>

#include <optional>

class QListWidget;

namespace wj::payout {

// "数据内容参照" of a detail column: the chosen entry as the row's new cells.
class frmrefsj_q : public QDialog
{
    Q_OBJECT

public:
    // currentType: the "数据类型" cell of the grid's current row.
    frmrefsj_q(QList<RefEntry> entries, bankref::DetailContext context, QString currentType,
               QWidget* parent = nullptr);

    QListWidget* LstCZ1() const { return m_list; }
    // "确 认": false while the picker stays open (type kept, no ID-card field).
    bool confirm();
    const std::optional<DetailPick>& choice() const { return m_choice; }

private:
    QList<RefEntry> m_entries;
    bankref::DetailContext m_context;
    QString m_currentType;
    QListWidget* m_list = nullptr;
    std::optional<DetailPick> m_choice;
};

// "数据内容参照" of a marker-line item.
class frmrefsj_qt : public QDialog
{
    Q_OBJECT

public:
    explicit frmrefsj_qt(QList<RefEntry> entries, QWidget* parent = nullptr);

    QListWidget* LstCZ1() const { return m_list; }
    void confirm();
    const std::optional<LinePick>& choice() const { return m_choice; }

private:
    QList<RefEntry> m_entries;
    QListWidget* m_list = nullptr;
    std::optional<LinePick> m_choice;
};

} // namespace wj::payout
