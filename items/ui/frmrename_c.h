#pragma once

#include "items/itemrules.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// "重新命名": a new name for the item on the current row of the item set-up's
// grid. The name is stored at once, in the item list, every category's formulas
// and the payroll-table expressions; the caller's grid and formula list then
// follow what newName() says.
class frmRename_c : public QDialog
{
    Q_OBJECT

public:
    frmRename_c(db::SuiteDatabase& db, const QList<ItemRow>& rows, int row, QWidget* parent = nullptr);

    // "确认".
    void Command1_Click();
    // The name before, and the name stored; empty until a rename was stored.
    QString oldName() const;
    QString newName() const { return m_stored; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::SuiteDatabase& m_db;
    const QList<ItemRow>& m_rows;
    QString m_stored;
    QLineEdit* m_oldName = nullptr;
    QLineEdit* m_newName = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::items
