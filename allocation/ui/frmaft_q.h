#pragma once

#include "allocation/ui/allocationdetailframe.h"
#include "shell/popuptargets.h"

#include <QWidget>

class QPoint;

namespace wj::allocation {

struct AllocationSite;

// "工资分摊明细": one allocation type at a time, computed for the accrual month
// by department and person category or by person, the grid where subjects can
// still be changed and the place vouchers are made from. It lives under the
// task "WA0306" and ends it when it closes.
class FrmaFT_q : public QWidget, public AllocationDetailFrame, public shell::AllocationDetailTarget
{
    Q_OBJECT

public:
    FrmaFT_q(AllocationSite& site, const AllocationRequest& request, QWidget* parent = nullptr);
    ~FrmaFT_q() override;

    // The opening: the remembered types in the type list, the first one loaded,
    // the voucher buttons by the business month, the caption.
    void Form_Load();

    // Set while 批制 runs.
    bool bBatchZD = false;

    QWidget* Picture4() const { return m_legend; }

    // A type chosen in the type list: loads it, sets the merge box and the read-only state.
    void typeChosen();
    // The end-of-edit check of a subject cell (model row and column): true when
    // the cell took the resolved code; a refusal shows its message, if any.
    bool editSubject(int row, int col, const QString& typed);
    // The cell's reference button: the subject reference from the text being
    // edited; a chosen code goes through the same check. False when nothing was taken.
    bool referenceSubject(int row, int col, const QString& editing);
    // The subject setting dialog's writing (C 1: col is a debit column, 2: a
    // credit one; s 0 the current row's department, 1 its person category, 2 all).
    void SetSubjectsInTheSameDept(int row, int currentCol, const QString& jfKM, const QString& dfKM, int C, int s);
    // The current cell in model coordinates.
    int currentRow() const;
    int currentCol() const;
    // A mouse button pressed in the grid: 科目设置 and 制单 of the main window
    // follow the current column and the 制单 button; the right button shows popper5.
    void gridPressed(bool rightButton, const QPoint& globalPos);
    // Whether 制单 is open for the type shown: the business month, and a type computed.
    bool vouchersAllowed() const;

    // The toolbar commands.
    void reselect();
    void batchVouchers();
    // A closed month opened for viewing: no vouchers, and the grid read-only
    // whichever type is chosen.
    void closeForVouchers();
    // Closing after 重选 chose a new window: the task stays for it.
    void keepTaskOnClose() { m_keepTask = true; }

    // shell::AllocationDetailTarget
    void makeVoucher() override;
    void showSubjectSettings() override;
    // shell::TbrWindow
    void LoadTbrCap() override;
    // shell::PrintableWindow
    bool isMdiChild() const override;
    QObject* previewOwner() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void loadType();
    void updateVoucherButtons();
    void relayout();
    void closeWindow();

    bool m_monthOpen = true;
    bool m_viewOnly = false;
    bool m_typeRefused = false;
    bool m_keepTask = false;
    bool m_closed = false;
    QWidget* m_legend = nullptr;
};

} // namespace wj::allocation
