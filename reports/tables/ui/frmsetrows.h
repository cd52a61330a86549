#pragma once

#include "reports/manager/tabledefinitions.h"
#include "reports/tables/sheetstore.h"
#include "reports/tables/signaturecolumns.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace wj::reports {

class frmWjFFB3;
struct PayrollTableServices;

// The signature sheet's column dialog ("设置显示列"): the items the sheet shows.
// Shown without waiting beside its sheet (frm), whose grid (gridA) ticks them;
// 确定 rewrites the sheet's columns and closes the sheet, to be opened anew.
class frmSetRows final : public QDialog
{
    Q_OBJECT

public:
    frmSetRows(const PayrollTableServices& services, frmWjFFB3& frm);
    ~frmSetRows() override;

    void load();
    void Command1_Click();
    void Command2_Click();

    QListWidget* ShowRows() const { return m_list; }
    QPushButton* Command1() const { return m_ok; }
    QPushButton* Command2() const { return m_cancel; }
    const SignatureColumns& columns() const { return m_columns; }

private:
    frmWjFFB3& m_frm;
    const PayrollTableServices& m_services;
    TableDefinitions m_definitions;
    SignatureColumns m_columns;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::reports
