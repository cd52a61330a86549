/*
 * Small helpers shared by the settings windows: showing a notice, making a plain button and
 * limiting what a name box accepts.
 */
#include "setup/ui/settingsui.h"

#include "shell/texthelpers.h"
#include "shell/ui/messagenotifier.h"

#include <QLineEdit>
#include <QPushButton>

namespace wj::setup {

void showNotice(const Notice& notice)
{
    if (notice.isEmpty())
        return;
    shell::MessageServiceNotifier().notify(notice.text, notice.icon, notice.title);
}

NameValidator::NameValidator(QString refused, int maxBytes, QObject* parent)
    : QValidator(parent)
    , m_refused(std::move(refused))
    , m_maxBytes(maxBytes)
{}

QValidator::State NameValidator::validate(QString& input, int& /*pos*/) const
{
    // The validator never answers Intermediate, so QLineEdit drops a refused edit at once, and a
    // paste with one refused character is dropped whole.
    for (const QChar c : input)
        if (m_refused.contains(c))
            return Invalid;
    // The limit counts bytes, not characters: with maxBytes 4, two Chinese characters at two GBK
    // bytes each fit and a third is refused.
    if (m_maxBytes > 0 && shell::AnsiLen(input) > m_maxBytes)
        return Invalid;
    return Acceptable;
}

QPushButton* settingsButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // them.
    b->setAutoDefault(false);
    return b;
}

void setNameRules(QLineEdit* box, const QString& refused, int maxBytes)
{
    // QLineEdit does not take ownership of a validator; the box as parent deletes it.
    box->setValidator(new NameValidator(refused, maxBytes, box));
}

} // namespace wj::setup
