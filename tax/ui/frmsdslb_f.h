#pragma once

#include "shell/printservice.h"
#include "tax/ratetable.h"
#include "tax/taxmonth.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace wj::shell {
class UpDown;
}
namespace wj::ui {
class GridPrinter;
class TableWidgetAccess;
} // namespace wj::ui

namespace wj::tax {

// What the rate table works on. The report window that opens it hands in the
// parameters of its currency and its recompute (empty its grid, build anew).
struct RateTableEnv
{
    RateTableStore* store = nullptr;
    QString grade;
    int month = 0;
    int lastMonth = 0;
    TaxReportParams* params = nullptr;
    std::function<void()> recompute;
    // The run's print service: 打印 previews the brackets as print table 18.
    shell::PrintService* print = nullptr;
};

// "个人所得税申报表——税率表": the category's brackets and its two deductions.
class frmSDSLB_f : public QDialog, public shell::PrintableWindow
{
    Q_OBJECT

public:
    explicit frmSDSLB_f(RateTableEnv env, QWidget* parent = nullptr);
    ~frmSDSLB_f() override;

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return false; }
    QObject* previewOwner() override { return this; }
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdPrt_Click();
    void cmdOK_Click();

    QTableWidget* grid() const { return m_grid; }
    // The grid's brackets as shown.
    QList<BracketRow> rows() const;
    // A typed value committed into a cell, with CheckNumLen and the upper-limit rule.
    void commitCell(int row, int column, const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void showRows(const QList<BracketRow>& rows, int currentRow, int currentColumn);
    bool leaveDeduction(QLineEdit* box, const QString& emptyMessage);
    void setBusy(bool busy);

    RateTableEnv m_env;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_base = nullptr;
    QLineEdit* m_extra = nullptr;
    shell::UpDown* m_baseUpDown = nullptr;
    shell::UpDown* m_extraUpDown = nullptr;
    QPushButton* m_delete = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::TableWidgetAccess> m_access;
};

} // namespace wj::tax
