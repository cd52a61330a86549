/*
 * Builds a control whose buttons, layout and connections belong to the returned widget, so they go
 * when it or its parent is deleted.
 */
#include "payout/ui/updown.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace wj::payout {

QWidget* makeUpDown(QWidget* parent, const QString& objectName, std::function<void()> up,
                    std::function<void()> down)
{
    auto* control = new QWidget(parent);
    control->setObjectName(objectName);
    auto* arrows = new QVBoxLayout(control);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    const auto arrow = [control, arrows](Qt::ArrowType type, std::function<void()> action) {
        auto* button = new QToolButton(control);
        button->setArrowType(type);
        button->setFixedSize(18, 11);
        // The action is called without a check, so up and down must not be empty functions.
        QObject::connect(button, &QToolButton::clicked, control, [action] { action(); });
        arrows->addWidget(button);
    };
    arrow(Qt::UpArrow, std::move(up));
    arrow(Qt::DownArrow, std::move(down));
    return control;
}

} // namespace wj::payout
