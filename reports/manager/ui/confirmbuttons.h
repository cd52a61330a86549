#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace wj::reports {

// The definition dialogs' 确认 (default) and 取消 at the right of a row.
struct ConfirmButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
ConfirmButtons confirmButtons(QWidget* dialog, const QString& okName, const QString& cancelName);

} // namespace wj::reports
