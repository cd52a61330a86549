#pragma once

#include "closing/interfacedata.h"
#include "closing/interfacetransfer.h"
#include "shell/printservice.h"
#include "shell/ui/gridprintwindow.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QPlainTextEdit;

namespace wj::shell {
struct PrintRun;
}
namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
class SuiteQueryBuilder;
} // namespace wj::ui

namespace wj::closing {

// "数据筛选": the rows of the working table that meet a condition.
class Frmjkfilter : public QDialog
{
    Q_OBJECT

public:
    explicit Frmjkfilter(InterfaceData& data, QWidget* parent = nullptr);
    ui::SuiteQueryBuilder* Query1() const { return m_builder; }
    void Command1_Click();

private:
    InterfaceData& m_data;
    ui::SuiteQueryBuilder* m_builder = nullptr;
};

// "数据替换": one value into one column of every row that meets a condition.
class frmjkreplace : public QDialog
{
    Q_OBJECT

public:
    explicit frmjkreplace(InterfaceData& data, QWidget* parent = nullptr);
    ui::SuiteQueryBuilder* Query1() const { return m_builder; }
    QComboBox* Combo1() const { return m_columns; }
    QPlainTextEdit* Text1() const { return m_value; }
    void Command1_Click();

private:
    InterfaceData& m_data;
    ui::SuiteQueryBuilder* m_builder = nullptr;
    QComboBox* m_columns = nullptr;
    QPlainTextEdit* m_value = nullptr;
};

// "数据接口管理" with "数据文件审核表": the totals of a transfer, confirmed
// with 完成 (Accepted) or left with 取消; 打印 previews them on print table 6.
class frmDataXH : public QDialog, public shell::GridPrintWindow
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 6;

    // print: the run's print service; none leaves 打印 without effect.
    frmDataXH(const TransferPlan& plan, shell::PrintRun* print, QWidget* parent = nullptr);
    ~frmDataXH() override;
    ui::FlexGrid* msGrid() const { return m_grid; }

    void Command1_Click();

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return false; }
    QObject* previewOwner() override { return this; }

    void done(int result) override;

private:
    shell::PrintRun* m_print = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    bool m_marginsSaved = false;
};

} // namespace wj::closing
