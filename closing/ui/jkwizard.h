/*
 * Declares a dialog that owns a store, a source reader and the InterfaceWizard working on them,
 * and shows the wizard's state on stacked pages. A caller constructs it, asks opened(), runs it
 * modally and reads id() after acceptance; runner() does these steps in one call. The cmd methods
 * are the slots of the buttons and can also be called directly.
 */
#pragma once

#include "closing/interfacewizard.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace wj::ui {
class SuiteGrid;
}

namespace wj::closing {

struct InterfaceSite;

// "数据接口向导": the four pages over InterfaceWizard. Accepted when the
// definition was saved; id() then names it.
class frmjkxd : public QDialog
{
    Q_OBJECT

public:
    // id empty: a new interface; else that interface is redefined.
    frmjkxd(const InterfaceSite& site, const QString& id, QWidget* parent = nullptr);
    ~frmjkxd() override;

    InterfaceWizard& wizard() { return *m_wizard; }
    // Empty until cmdFinish_Click() has saved the definition.
    const QString& id() const { return m_saved; }
    // False when the wizard could not open the given id; the widgets exist even then.
    bool opened() const { return m_opened; }

    QStackedWidget* pages() const { return m_pages; }
    QLineEdit* Text1() const { return m_name; }
    QLineEdit* Text2() const { return m_path; }
    QLineEdit* Text3() const { return m_table; }
    QComboBox* Combo1() const { return m_key; }
    QRadioButton* fileType(InterfaceWizard::FileType type) const;
    QRadioButton* formatOption(bool delimited) const { return delimited ? m_delimited : m_fixed; }
    // Beside 带分隔符: the file's first line is its header and is not imported.
    static QString delimitedHeaderNote();
    QCheckBox* check(InterfaceWizard::FormatControl InterfaceWizard::FormatControls::*box) const;
    QComboBox* list(int n) const; // Combo3 … Combo6
    QListWidget* List1() const { return m_tables; }
    ui::SuiteGrid* sgrid() const { return m_grid; }
    QPushButton* button(const QString& name) const;

    void cmdBrowse_Click();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdFinish_Click();
    void cmdAddRow_Click();
    void cmdDelRow_Click();

    // The wizard shown modally; the id saved, nothing when cancelled.
    static std::function<std::optional<QString>(const QString& id, QWidget* parent)> runner(const InterfaceSite& site);

private:
    QWidget* buildStart();
    QWidget* buildText();
    QWidget* buildTable();
    QWidget* buildColumns();
    void pull();
    void showFormat();
    void showPage();
    void fillGrid();
    void cellEdited(int row, int col);
    void rowLeft(int from, int to);
    void focusOn(InterfaceWizard::Focus focus);
    bool say(const WizardNotice& notice);

    // The wizard is constructed from the store and the program, so both are declared before it:
    // members are destroyed in reverse order, the wizard first.
    InterfaceStore m_store;
    SourceProgram m_program;
    std::unique_ptr<InterfaceWizard> m_wizard;
    QString m_saved;
    bool m_opened = false;
    // Set while the code itself changes the grid, so that the grid's signals are not taken for the
    // user's edits.
    bool m_filling = false;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_path = nullptr;
    QComboBox* m_key = nullptr;
    QButtonGroup* m_types = nullptr;
    QRadioButton* m_fixed = nullptr;
    QRadioButton* m_delimited = nullptr;
    QList<QCheckBox*> m_checks;
    QList<QComboBox*> m_lists;
    QLineEdit* m_table = nullptr;
    QListWidget* m_tables = nullptr;
    QLabel* m_tablePath = nullptr;
    QProgressBar* m_progress = nullptr;
    ui::SuiteGrid* m_grid = nullptr;
    // Keyed by object name. The pointers do not own the buttons, which belong to their parent
    // widgets.
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace wj::closing
