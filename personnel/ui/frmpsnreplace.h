#pragma once

#include "personnel/personrecord.h"
#include "personnel/psnreplace.h"
#include "personnel/ui/frmpsnfilter.h"
#include "setup/personcategorystore.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <functional>

class QComboBox;
class QPushButton;

namespace wj::shell {
class TaskGate;
}

namespace wj::personnel {

class frmDepPsnRef;

// The value box of "数据替换": refuses ", ' and | with a beep, typed or pasted,
// and selects its whole text when it gets the focus.
class ReplaceValueEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;
    static bool refused(QChar c) { return c == u'"' || c == u'\'' || c == u'|'; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
};

// "数据替换": one field set to one value for every matching person who is not
// transferred out.
class frmPsnreplace : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        PsnReplace* replace = nullptr;
        QList<ReplaceEntry> entries;
        BuilderSources sources;
        // The picker's trees.
        QString accountName;
        QList<Department> departments;
        QList<setup::PersonCategory> grades;
        shell::TaskGate* tasks = nullptr;
        QString appPath;
    };

    explicit frmPsnreplace(Services services, QWidget* parent = nullptr);

    ui::SuiteQueryBuilder* builder() const { return m_builder; }
    QComboBox* fieldList() const { return m_fields; }
    ReplaceValueEdit* valueBox() const { return m_value; }
    QPushButton* pickerButton() const { return m_picker; }
    QPushButton* okButton() const { return m_ok; }

    // The department code and person category id last picked.
    QString pickedDept() const { return m_pickedDept; }
    int pickedGrade() const { return m_pickedGrade; }
    // True once a replace has written: the list then shows everyone again.
    bool replaced() const { return m_replaced; }

    void chooseEntry(int index);
    void cmdRef_Click();
    void cmdOK_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePicker();

    Services m_services;
    QComboBox* m_fields = nullptr;
    ReplaceValueEdit* m_value = nullptr;
    QPushButton* m_picker = nullptr;
    ui::SuiteQueryBuilder* m_builder = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_pickedDept;
    int m_pickedGrade = 0;
    bool m_replaced = false;
};

} // namespace wj::personnel
