#pragma once

#include "shell/gridlayout.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace wj::shell {

// The row-height dialog of the payroll tables ("设置行高列宽"), in millimetres 1 to 80.
// The caller sets RowHeight and TitleRowHeight before showing it and reads the public
// members afterwards.
class frmSetRowCol : public QDialog
{
    Q_OBJECT

public:
    explicit frmSetRowCol(QWidget* parent = nullptr);

    int RowHeight = 0;
    int TitleRowHeight = 0;
    bool ReturnValue = false;
    bool IsSaveColWidth = true;

    // Puts the members into the boxes and ticks "保存列宽" again.
    void Form_Load();
    void Command1_Click();
    void Command2_Click();

    // The dialog as GridLayouts::RowColSet asks it, shown through the message service.
    static RowColDialog asker(QWidget* parent);

    QLineEdit* txtRowHeight(int index) const { return index == 0 ? m_body : m_title; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool check(QLineEdit* box);

    QLineEdit* m_body;
    QLineEdit* m_title;
    QCheckBox* m_saveWidths;
};

} // namespace wj::shell
