#pragma once

#include "payroll/pageedit.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace wj::payroll {

// "工资数据录入---页编辑": one person's items on a page, saved under
// "SYSLOCK11", stepping through the persons in the change grid's order.
class frmDataInput : public QDialog
{
    Q_OBJECT

public:
    // How the dialog walks the change grid (mode 2): its data rows (1-based),
    // the person of a row, and moving the grid's cursor. Empty in mode 1.
    struct Walk
    {
        int rows = 0;
        std::function<QString(int row)> personAt;
        std::function<void(int row)> moveTo;
    };

    frmDataInput(PageEdit& edit, QString categoryName, PageEdit::Lock lock, Walk walk, int currentRow,
                 QWidget* parent = nullptr);

    // Whether the load found a person to show.
    bool HasPsnRecord() const { return m_edit.hasPerson(); }
    // A page was written while the dialog was open.
    bool wrote() const { return m_wrote; }
    int currentRow() const { return m_currentRow; }
    QTableWidget* SgrdInput() const { return m_grid; }

    // A value typed into line row's cell; false (the cell unchanged) when refused.
    bool enterValue(int line, const QString& text);
    void okClicked();
    void step(int delta);

private:
    void fill();
    void enableSteps();

    PageEdit& m_edit;
    bool m_wrote = false;
    QString m_categoryName;
    PageEdit::Lock m_lock;
    Walk m_walk;
    int m_currentRow;
    QTableWidget* m_grid;
    QLabel* m_header[5];
    QLabel* m_totalCaption[3];
    QLabel* m_total[3];
    QLabel* m_state;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_ok;
};

} // namespace wj::payroll
