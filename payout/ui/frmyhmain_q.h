#pragma once

#include "payout/banklist.h"
#include "payout/ui/payoutwindow.h"
#include "shell/popuptargets.h"

#include <QDate>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace wj::shell {
class MDIMain;
class TaskGate;
struct LoginContext;
struct PrintRun;
}

namespace wj::payout {

// "银行代发": the month's pay-out list of the category's bank in use, its file
// view, and the commands that set up and write the bank file.
class frmyhmain_q : public PayoutWindow, public shell::BankPayoutTarget
{
    Q_OBJECT

public:
    struct Services
    {
        BankStore* store = nullptr;
        BankListContext context;
        shell::LoginContext* login = nullptr;
        shell::MDIMain* main = nullptr;   // menus, pop-ups, toolbar captions; absent in tests
        shell::TaskGate* tasks = nullptr; // releases "WA0305" when the window goes
        shell::PrintRun* print = nullptr; // print, preview, output and margins; absent in tests
        // The format and method dialogs over this window (modal), and the bank plug-in.
        std::function<void(frmyhmain_q&)> showFormat;
        std::function<void(frmyhmain_q&)> showMethod;
        // Where "BANK/BankConfig.xml" and the plug-in allow list lie; the plug-in's context.
        QString configFolder;
        QString account;
        QDate loginDate;
    };

    explicit frmyhmain_q(Services services, QWidget* parent = nullptr);
    ~frmyhmain_q() override;

    // Builds the list and fills the window (the toolbar disabled meanwhile).
    void Wj_DF();
    bool gbNoBankFormat() const { return m_list.noBankFormat(); }
    const BankList& list() const { return m_list; }
    BankStore& store() { return *m_services.store; }
    const Services& services() const { return m_services; }

    ui::FlexGrid* GrdMain() const { return m_grid; }
    QPlainTextEdit* viewBox() const { return m_view; }
    QLabel* label(int index) const;

    void locate();
    // Button 9: the bank's own export through its plug-in.
    void bankExport();
    // Button 10: the file view on and off.
    void toggleView();
    bool viewShown() const;

    // shell::BankPayoutTarget
    void BBankset() override;
    void BFileset() override;
    void BDataout() override;

    // shell::TbrWindow
    void LoadTbrCap() override;

    void fillPrintHead(shell::PrnHead& head) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void relayout();
    void showList();
    void showNotice(const Notice& notice) const;
    // Before an output: the month's gate, then the list built again from the
    // month as it stands. False, after the gate's warning, for a refused month.
    bool listAfresh();
    void setDataButtons(bool on);

    Services m_services;
    BankList m_list;

    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QPlainTextEdit* m_view = nullptr;
    ui::FlexGrid* m_grid = nullptr;
};

} // namespace wj::payout
