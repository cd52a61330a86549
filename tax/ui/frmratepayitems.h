#pragma once

#include "tax/declarationsetup.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QAction;
class QPushButton;
class QTableWidget;
class QToolBar;

namespace wj::tax {

class frmRatePaying;

// "栏目设置": the declaration's column list; OK refills the report from the grid.
class frmRatePayItems : public QDialog
{
    Q_OBJECT

public:
    frmRatePayItems(frmRatePaying& report, QWidget* parent = nullptr);
    ~frmRatePayItems() override;

    RatePayColumns& logic() { return *m_logic; }
    QTableWidget* SuperGrid1() const { return m_grid; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    bool IsSave() const { return m_logic->IsSave; }

    void addRow();
    void deleteRow();
    void SaveItemRows();
    void moveRow(int by);
    void cmdOk_Click();
    // Refills the report's grid from this grid's rows marked "Y".
    void InitHeaderPayRate();

private:
    void fillGrid();
    void fillRow(int row);
    void cellEdited(int row, int column);
    void say(const QString& text);

    frmRatePaying& m_report;
    std::unique_ptr<RatePayColumns> m_logic;
    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QTableWidget* m_grid = nullptr;
    bool m_filling = false;
};

} // namespace wj::tax
