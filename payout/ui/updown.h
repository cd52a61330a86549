#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace wj::payout {

// An up-down control: two small arrow buttons one above the other, named
// objectName, calling up or down when clicked.
QWidget* makeUpDown(QWidget* parent, const QString& objectName, std::function<void()> up,
                    std::function<void()> down);

} // namespace wj::payout
