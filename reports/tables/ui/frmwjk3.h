#pragma once

#include "platform/ui/gridprinter.h"
#include "reports/tables/payrollcard.h"
#include "reports/tables/ui/payrolltablewindow.h"

#include <memory>

namespace wj::reports {

class CardModel;

// The card's print control: it remembers whether the last job reached the
// printer, so that "连打" stops after a job cancelled or failed.
class CardPrinter final : public ui::GridPrinter
{
public:
    using ui::GridPrinter::GridPrinter;
    int rtpPrinting() override;
    void startJob() { m_printed = false; }
    bool printed() const { return m_printed; }

private:
    bool m_printed = false;
};

// The payroll card (frmWjK3, "工资卡"): the year of one person of the chosen
// ones at a time, a row per column of table 3 and a column per month, with the
// monthly average and the year's total.
class frmWjK3 : public ReportTableWindow
{
    Q_OBJECT

public:
    frmWjK3(PayrollTableServices services, TableWindowRequest request, QWidget* parent = nullptr,
            std::shared_ptr<CardStore> store = {});
    ~frmWjK3() override;

    // The loading steps: persons, column rows, the first card, layout and margins.
    void load() override;

    const shell::AuthList& FieldItem() const { return m_card.request().FieldItem; }
    const shell::AuthList& FieldDept() const { return m_card.request().FieldDept; }
    const QList<WjbColumn>& RecSetA() const { return m_card.RecSetA(); }
    const PayrollCard& card() const { return m_card; }
    // The card on show.
    const CardSheet& sheet() const;
    int iPsnNo() const { return m_iPsnNo; }
    int helpContext() const override;
    int layoutNumber() const override;
    int marginTable() const override;

    DropDownList* cmbPsnName() const { return m_cmbPsnName; }
    QLabel* lblTable() const { return m_title; }
    QLabel* lblDate() const { return m_date; }
    QLabel* lblNum() const { return m_lblNum; }
    QLabel* lblName() const { return m_lblName; }
    QLabel* lblDept() const { return m_lblDept; }
    QLabel* lblGrd() const { return m_lblGrd; }
    ui::FlexGrid* dbgd() const { return m_grid; }

    // The person list's click on a position (a list of names: its text changes only so).
    void choosePerson(int position);
    // The keys 首人, 前人, 后人, 末人.
    void first();
    void previous();
    void next();
    void last();
    // A toolbar key's print (1), preview (2) or export (3); "连打".
    void print(int mode) override;
    void printAll();

    // shell::PrintableWindow
    std::optional<bool> bPPrn() const override { return m_bPPrn; }
    bool printFromMain(int mode) override;

    // SetNavButtons: 0 at the first person, 1 between, 2 at the last, 3 none; others change nothing.
    void SetNavButtons(int state);

protected:
    const ReportWindowServices& reportServices() const override { return m_services; }
    void closeSteps() override;

private:
    void buildWindow();
    void ShowCard(int position);
    void showSheet(CardSheet sheet);
    void select(int position);
    void fillPrintHead(shell::PrnHead& head) const;

    PayrollTableServices m_services;
    std::shared_ptr<CardStore> m_store;
    PayrollCard m_card;
    std::unique_ptr<CardModel> m_model;
    bool m_bPPrn = false;
    bool m_bLoading = false;
    int m_iPsnNo = 0;

    DropDownList* m_cmbPsnName = nullptr;
    QLabel* m_lblNum = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_lblDept = nullptr;
    QLabel* m_lblGrd = nullptr;
    CardPrinter* m_cardPrinter = nullptr;
};

} // namespace wj::reports
