#pragma once

#include "platform/core/allowlist.h"
#include "tax/persontaxexport.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolBar;

namespace wj::tax {

// What the tax exports window works with.
struct PersonTaxEnv
{
    PersonTaxStore* store = nullptr;
    PersonTaxContext context;
    // The persons of the withholding report's grid; unset: no person list.
    std::optional<QStringList> reportPersons;
    // The outside tax programs an administrator allowed.
    wj::AllowList programs;
    // Shows the program menu at a screen point and answers the chosen index, -1 for none.
    std::function<int(QMenu&, const QPoint&)> popMenu;
};

// "个人所得税申报项目导出": the mapping of declaration items to fields, the XML
// hand-over to an outside tax program and the spreadsheet export.
class frmPersonTax : public QDialog
{
    Q_OBJECT

public:
    explicit frmPersonTax(PersonTaxEnv env, QWidget* parent = nullptr);
    ~frmPersonTax() override;

    // The stored tick; true when it cannot be read.
    bool GetCheckTax();
    // Stores the check box's state; the argument is not used.
    void UpdateCheckTax(bool unused = false);

    PersonTaxExport& logic() { return *m_logic; }
    QTableWidget* GridTax() const { return m_grid; }
    QCheckBox* CheckTax() const { return m_check; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }

    // Commands.
    void addRow();
    void deleteRow();
    void save();
    void exportXml();
    void exportSheet();
    void moveRow(int by);
    // The hand-over of the program chosen in the menu.
    void runProgram(const wj::AllowedProgram& program);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillGrid();
    void fillRow(int row);
    void itemEdited(int row, int column);
    void tell(const QString& text);

    PersonTaxEnv m_env;
    std::unique_ptr<PersonTaxExport> m_logic;
    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_check = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    bool m_filling = false;
};

// "导出选择": the three choices of what to export. Nothing opens it.
class frmPersonTaxExportSelect : public QDialog
{
    Q_OBJECT

public:
    explicit frmPersonTaxExportSelect(QWidget* parent = nullptr);
    // 0 全部人员信息, 1 有代扣税人员信息, 2 本月工资在发人员信息.
    int choice() const;

private:
    QList<QRadioButton*> m_options;
};

} // namespace wj::tax
