#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace wj::shell {

class BizDateChange;
class ModuleRun;

// The up-down control beside a read-only box: one click steps the box by one.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    explicit UpDown(QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

Q_SIGNALS:
    // +1 for the upper arrow, -1 for the lower.
    void stepped(int step);

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// "更换业务时间": year and month by their up-down controls, the day typed;
// "确认" makes the date the business date when the checks let it, "取消"
// leaves everything as it was.
class frmChangeTime_q : public QDialog
{
    Q_OBJECT

public:
    explicit frmChangeTime_q(BizDateChange& change, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void UpDownYear_Change(int step);
    void UpDownMonth_Change(int step);

private:
    BizDateChange& m_change;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_day = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the change of business date over the run, modally.
void showChangeTime(ModuleRun& run);

} // namespace wj::shell
