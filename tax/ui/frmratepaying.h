#pragma once

#include "shell/authlist.h"
#include "tax/declarationreport.h"
#include "tax/declarationstore.h"
#include "tax/ui/taxreportwindow.h"

#include <functional>
#include <memory>

class QMenu;

namespace wj::tax {

class frmRatePaying;

// What the declaration window works with; its task is "WA04013".
struct DeclarationEnv : TaxReportEnv
{
    // The operator's departments and items, taken when the window opens.
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
    QString userName; // PortalLogin.UserName
    // 定位 (button 8): the person locate of the declaration documents.
    std::function<void(frmRatePaying&)> locate;
    // 申报 (button 9): the declaration documents; 0 单个申报 (the person of strFocus), 1 批量申报.
    std::function<void(frmRatePaying&, int mode)> declare;
};

// "纳税所得申报表": the persons of the open category whose taxable amount over the
// configured months reaches the threshold, with the configured columns and a totals row.
class frmRatePaying : public TaxReportWindow
{
    Q_OBJECT

public:
    explicit frmRatePaying(DeclarationEnv env, QWidget* parent = nullptr);
    ~frmRatePaying() override;

    // The wait message's job 14: prepares the window and builds the report once.
    void Wj_SDS() override;
    // Builds the report from the stored columns (also the settings dialog's OK).
    void Sds_Calc();
    // Shows a refill made by the column settings from their own grid.
    void showRefill(const DeclarationBuild& build);

    void mnLM_Click();  // 栏目: the column settings
    void mnSLB_Click(); // 设置: the settings dialog

    DeclarationReport& report() { return *m_report; }
    DeclarationStore& store() { return *m_store; }
    const DeclarationEnv& env() const { return m_env; }
    QLabel* lblNum() const { return m_lblNum; }
    QMenu* declareMenu() const { return m_declareMenu; }
    // The grid's header titles, 序号 first, in the order shown.
    QStringList headers() const { return m_headers; }
    // Moves a column as a header drag does; columns 1 and 2 stay.
    bool moveColumn(int from, int to) override;
    // One column of grdSDS: its title, width in twips and alignment code ("7", "1", "4";
    // column 0 keeps its own); the grid grows to hold it.
    void SetPayGridColumn(int col, const QString& title, int width, const QString& align);
    // A double click on a grid cell (flex-grid coordinates).
    void cellDoubleClicked(int row, int col);

    int BeginMonth = 0;
    int EndMonth = 0;
    QString strFocus; // the text of the cell last double-clicked

protected:
    const TaxReportEnv& reportEnv() const override { return m_env; }
    bool editable(int row, int col) const override;
    bool acceptTyped(int col, QString& text) override;
    void storeTyped(int row, int col, const QString& text) override;
    // A double click chooses the person of the single declaration; it starts no edit.
    bool gridDoubleClicked(const QMouseEvent& event) override;

private:
    void buildWindow();
    void showBuild(const DeclarationBuild& build, int fixedCols, bool layout);
    void refill();
    void tell(const DeclarationMessage& m);

    DeclarationEnv m_env;
    std::unique_ptr<DeclarationStore> m_store;
    std::unique_ptr<DeclarationReport> m_report;

    // What the grid shows: titles, alignments and rows of texts, 序号 first; the
    // totals row is the last row when there are persons.
    QStringList m_headers;
    QStringList m_aligns;
    QList<QStringList> m_cells;
    int m_persons = 0;
    int m_fixedCols = 2;

    QMenu* m_declareMenu = nullptr;
};

} // namespace wj::tax
