#pragma once

#include "items/functionwizard.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace wj::items {

class frmHSXD2;

// The names the reference list offers, read when it opens.
struct ReferenceLists
{
    QStringList items;
    QStringList departments;
    QStringList personCategories;
};

// Step 2 stays loaded between runs of the wizard until it is closed by its own
// "取消" or "完成": its argument texts live here meanwhile.
struct WizardStep2State
{
    std::array<QString, 3> texts;
    int clickIsOk = 0;
};

// "函数向导——步骤之1": the function list and its description.
class frmHSXD1 : public QDialog
{
    Q_OBJECT

public:
    frmHSXD1(frmHSXD2& step2, const QString& appPath, QWidget* parent = nullptr);

    int current() const;
    void selectFunction(int index);

private:
    void showFunction(int index);

    frmHSXD2& m_step2;
    QListWidget* m_list = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_syntax = nullptr;
    QLabel* m_line1 = nullptr;
    QLabel* m_line2 = nullptr;
    QLabel* m_example = nullptr;
};

// "函数向导——步骤之2": the arguments of the chosen function.
class frmHSXD2 : public QDialog
{
    Q_OBJECT

public:
    // done() codes: Accepted is "完成", Rejected "取消", and this one "<上一步".
    static constexpr int Back = 2;

    frmHSXD2(const WizardStep2State& kept, std::function<ReferenceLists()> references, const QString& appPath,
             QWidget* parent = nullptr);

    void setFunction(int index);
    int function() const { return m_function; }
    // The row whose reference button was pressed last (0, 1 or 2).
    int ClickIsOk = 0;

    QString text(int row) const;
    // Puts a chosen name into row ClickIsOk's box at its caret, replacing the selection.
    void insertReference(ReferenceKind kind, const QString& name);
    // What "完成" inserts.
    QString call() const;
    WizardStep2State state() const;

private:
    void openReference(int row);

    std::function<ReferenceLists()> m_references;
    int m_function = 0;
    QLabel* m_name = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_line1 = nullptr;
    QLabel* m_line2 = nullptr;
    QLabel* m_argument = nullptr;
    QLabel* m_description = nullptr;
    std::array<QLabel*, 3> m_captions{};
    std::array<QLineEdit*, 3> m_boxes{};
    std::array<QToolButton*, 3> m_refButtons{};
};

// "参照": an item, a department or a person category for one argument row.
class frmItemCZ : public QDialog
{
    Q_OBJECT

public:
    frmItemCZ(frmHSXD2& step2, ReferenceLists lists, QWidget* parent = nullptr);

    void cmdOK_Click();

private:
    void fill(int kind);

    frmHSXD2& m_step2;
    ReferenceLists m_lists;
    QComboBox* m_kind = nullptr;
    QListWidget* m_list = nullptr;
};

// Runs the wizard from step 1; the call to insert, or nothing when it was cancelled.
std::optional<QString> runFunctionWizard(std::function<ReferenceLists()> references, const QString& appPath,
                                         QWidget* parent);
// Forgets a step 2 kept loaded by an earlier run (a new run of the module).
void resetFunctionWizard();

} // namespace wj::items
