#pragma once

#include "setup/deptpicker.h"

#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;

namespace wj::setup {

// Keeps a department tree's pictures in step with a picker: a click on a
// department goes to the picker, its notices are shown, and every node shows
// "checked" when ticked and "closed" otherwise. The root does nothing.
class DeptTreeBinding : public QObject
{
    Q_OBJECT

public:
    DeptTreeBinding(QTreeWidget* tree, QObject* parent = nullptr);

    DeptPicker& picker() { return m_picker; }
    void setPicker(DeptPicker picker);
    // A click on the department with this code, as the user makes it.
    void clickDept(const QString& code);
    void refresh();

private:
    void onClicked(QTreeWidgetItem* item, int column);

    QTreeWidget* m_tree;
    DeptPicker m_picker;
};

} // namespace wj::setup
