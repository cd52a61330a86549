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
// and the payroll-table expressions; the set-up's grid and formula list follow.
class frmRename_c : public QDialog
{
    Q_OBJECT

public:
    frmRename_c(db::SuiteDatabase& db, QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas,
                QWidget* parent = nullptr);

    // "确认".
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::SuiteDatabase& m_db;
    QList<ItemRow>& m_rows;
    int m_row;
    QList<FormulaRow>& m_formulas;
    QLineEdit* m_oldName = nullptr;
    QLineEdit* m_newName = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::items
