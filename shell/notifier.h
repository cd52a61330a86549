#pragma once

#include <QString>

namespace wj::shell {

// How logic tells the operator something. Logic links no widgets, so the main
// window hands it an implementation over the message service; tests record.
class Notifier
{
public:
    // None: a box without an icon.
    enum class Icon { Information, Warning, Critical, None };

    virtual ~Notifier() = default;
    virtual void notify(const QString& text, Icon icon, const QString& title) = 0;
};

} // namespace wj::shell
