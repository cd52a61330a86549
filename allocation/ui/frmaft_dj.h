#pragma once

#include "allocation/ui/allocationdetailframe.h"
#include "allocation/voucherquerystore.h"

#include <QDialog>

namespace wj::allocation {

struct AllocationSite;

// "原始单据": the stored allocation rows behind one voucher of the voucher
// query, laid out as the allocation detail window lays out a type, read-only.
// Rows of departments outside the operator's rights are left out. The query
// window holds the task "WA04022" around it; this window ends none.
class frmaFT_dj : public QDialog, public AllocationDetailFrame
{
    Q_OBJECT

public:
    // The voucher's link, type and the month of its business date; always to
    // departments, one column group per item.
    frmaFT_dj(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent = nullptr);
    ~frmaFT_dj() override;

    // The opening: the voucher's type alone in the type list, its rows loaded.
    void Form_Load();

    // The type-list click: the merge box and ratio from the type table, the rows loaded.
    void typeChosen();

    // shell::TbrWindow
    void LoadTbrCap() override;
    // shell::PrintableWindow
    bool isMdiChild() const override { return false; }
    QObject* previewOwner() override { return this; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadRows();
    void relayout();
    void closing();

    QString m_link;
    bool m_closed = false;
};

// 单据 of the voucher query: the source document of a voucher, modal over parent.
void showSourceDocument(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent);

} // namespace wj::allocation
