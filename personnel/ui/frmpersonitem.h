#pragma once

#include "personnel/personcard.h"
#include "personnel/personlist.h"
#include "shell/windowregistry.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace wj::shell {
class TaskGate;
}

namespace wj::personnel {

// What the card reads and sets of the personnel list that opened it.
class CardHost
{
public:
    virtual ~CardHost() = default;
    // RS_Psn: the list's persons, the card moves it.
    virtual PersonList& personList() = 0;
    // The list's "add" button: the card is read-only while it is disabled.
    virtual bool addEnabled() const = 0;
    // A new person shows at once as the list's last line.
    virtual void showNewPerson(const PersonRow& row) = 0;
    // The list as read again after a save: the card stays open, the list behind
    // it shows the change at once.
    virtual void showList() = 0;
};

// The person card "人员档案": one person added, changed or viewed. The rules live in
// PersonCard; this window holds the fields and runs 确认, the save and the moves.
class frmpersonitem : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        PersonStore* store = nullptr;
        CardContext context;
        shell::TaskGate* tasks = nullptr; // "WA03011"; without one every task is allowed
        SaveLock* lock = nullptr;
        // GetAuthList: true departments, false items. Without it everything is allowed.
        std::function<shell::AuthList(bool)> authList;
        // The page edit of subsystem 5; without it 数据档案 stops after its checks.
        std::function<void(const shell::PersonPageEditRequest&)> pageEdit;
        // The module folder, for the help pages (F1 opens the tab's).
        QString appPath;
    };

    frmpersonitem(Services services, CardHost& host, CardMode mode, QWidget* parent = nullptr);
    ~frmpersonitem() override;

    // Opens the card's lists and prepares the fields; false (after the message) when
    // the lists could not be read.
    bool PsnitemInit();
    // Shows the list's current person.
    void Loadpsnmsg();
    // 确认: the checks, the question of edit mode, the save and what follows.
    void cmdOK_Click();
    void Updatapsnmsg();

    // Navigation.
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    // The buttons the list disables before showing the card.
    QPushButton* firstButton() const { return m_first; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* lastButton() const { return m_last; }

    PersonCard& card() { return *m_card; }
    bool readOnly() const { return m_readOnly; }
    bool saving() const { return m_saving; }
    // The help context of the tab shown (36020101 or 36020102).
    int helpContext() const { return m_helpContext; }
    // The entries as they stand.
    CardEntry entry() const;
    // The panel of additional fields: captions and edits, element k from 0.
    const QList<QLabel*>& labelM() const { return m_labelM; }
    const QList<QLineEdit*>& textM() const { return m_textM; }
    QScrollBar* scrollBar() const { return m_scroll; }
    QWidget* fieldPanel() const { return m_panel; }

    // Field rules, public for the tests as the controls' events run them.
    void bankChanged();
    void transferredToggled(bool on);
    void stoppedToggled();
    void deptCodeEntered();
    void memoChanged();
    void pickEmployee();
    void pickDate(QLineEdit* field);
    void cmdData_Click();
    void tabChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void layoutFields();
    void applyMode();
    void setTransferredState(bool on);
    void focusField(CardField field);
    void showMessage(const CardMessage& m);
    void setNavigation(bool first, bool last);
    void showCurrent();
    void updateSummary();
    bool enterKey(QObject* watched);
    void afterSave(int rememberedPos);
    int selectedDeptIndex() const;

    Services m_services;
    CardHost& m_host;
    CardMode m_mode;
    std::unique_ptr<PersonCard> m_card;
    bool m_readOnly = false;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_moved = false;
    bool m_closed = false;
    bool m_filling = false;
    int m_helpContext = 36020101;
    // The stored key of the person shown (edit mode).
    QString m_storedNumber;
    QString m_storedName;
    bool m_storedTransferred = false;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_picker = nullptr;
    QComboBox* m_deptCode = nullptr;
    QComboBox* m_dept = nullptr;
    QComboBox* m_grade = nullptr;
    QLabel* m_inLabel = nullptr;
    QLineEdit* m_inDate = nullptr;
    QPushButton* m_inCalendar = nullptr;
    QLabel* m_outLabel = nullptr;
    QLineEdit* m_outDate = nullptr;
    QPushButton* m_outCalendar = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QCheckBox* m_stopped = nullptr;
    QCheckBox* m_taxed = nullptr;
    QCheckBox* m_chinese = nullptr;
    QCheckBox* m_transferred = nullptr;
    QComboBox* m_bank = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLineEdit* m_account = nullptr;
    QPushButton* m_data = nullptr;
    QLabel* m_sumName = nullptr;
    QLabel* m_sumNumber = nullptr;
    QLabel* m_sumDept = nullptr;
    QLabel* m_sumGrade = nullptr;
    QWidget* m_viewport = nullptr;
    QWidget* m_panel = nullptr;
    QScrollBar* m_scroll = nullptr;
    QList<QLabel*> m_labelM;
    QList<QLineEdit*> m_textM;
    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::personnel
