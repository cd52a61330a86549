#pragma once

#include <QDialog>

class QPushButton;

namespace wj::portal {
struct CalendarPeriod;
}

namespace wj::ui {
class FlexGrid;
}

namespace wj::shell {

// "会计日历": the twelve periods of the accounting year with their first and last days.
class frmKJYL : public QDialog
{
    Q_OBJECT

public:
    explicit frmKJYL(const QList<portal::CalendarPeriod>& periods, QWidget* parent = nullptr);

    ui::FlexGrid* grid() const { return m_grid; }
    void Command1_Click();

private:
    ui::FlexGrid* m_grid = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace wj::shell
