#pragma once

#include "reports/manager/regenerate.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace wj::reports {

class TableUse;

// frmReGenTbl_c "重新生成工资表": eight boxes for tables 1 to 8, unticked; 确认
// rebuilds the ticked tables' columns from today's items.
class frmReGenTbl_c : public QDialog
{
    Q_OBJECT

public:
    frmReGenTbl_c(db::SuiteDatabase& db, TableUse& use, RegenerationGrade grade, QWidget* parent = nullptr);

    QCheckBox* Check1(int index) const { return m_boxes.value(index); }
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    db::SuiteDatabase& m_db;
    TableUse& m_use;
    RegenerationGrade m_grade;
    QList<QCheckBox*> m_boxes;
};

} // namespace wj::reports
