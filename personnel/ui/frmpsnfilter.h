#pragma once

#include "personnel/psnreplace.h"

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace wj::ui {
class SuiteQueryBuilder;
}

namespace wj::personnel {

class PersonList;

// What both builders are given at loading: the fields, the department names
// (the category's leaf departments the operator may see) and every person
// category name.
struct BuilderSources
{
    QList<BuilderField> fields;
    QStringList departments;
    QStringList grades;
};

// The frame "条件": the column labels "项目：" and "值：" over a builder filled
// from the sources.
QGroupBox* conditionFrame(QWidget* owner, const BuilderSources& sources, ui::SuiteQueryBuilder** builder);

// 确认 and 取消 at the bottom right, 取消 the default and the cancel button:
// Enter and Esc close the dialog without action.
void addOkCancel(QDialog* dialog, QVBoxLayout* layout, QPushButton** ok, QPushButton** cancel);

// "数据筛选": restricts the list to the persons the condition selects.
class frmPsnfilter : public QDialog
{
    Q_OBJECT

public:
    frmPsnfilter(PersonList& list, const BuilderSources& sources, const QString& appPath,
                 QWidget* parent = nullptr);

    ui::SuiteQueryBuilder* builder() const { return m_builder; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The list's query becomes the filtered or the unfiltered one and the dialog
    // closes; a condition that cannot be opened is refused and the list stays.
    void cmdOK_Click();

private:
    PersonList& m_list;
    ui::SuiteQueryBuilder* m_builder = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::personnel
