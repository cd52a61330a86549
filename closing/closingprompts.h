#pragma once

#include <QString>

namespace wj::closing {

// A message box of the closing dialogs, as the operator sees it.
struct Message
{
    enum class Icon { None, Information, Warning, Critical };
    QString text;
    Icon icon = Icon::None;
    // Empty: the module's title "工资管理".
    QString title;

    bool operator==(const Message&) const = default;
};

// What the closing logic asks and tells the operator. The windows answer
// through the message service, the scenario program from its command line.
class ClosingPrompts
{
public:
    virtual ~ClosingPrompts() = default;
    // A Yes/No question under the module's title; true on Yes.
    virtual bool ask(const QString& text) = 0;
    virtual void tell(const Message& message) = 0;
};

} // namespace wj::closing
