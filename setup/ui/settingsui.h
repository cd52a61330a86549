#pragma once

#include "setup/setupnotice.h"

#include <QString>
#include <QValidator>

class QLineEdit;
class QPushButton;
class QWidget;

namespace wj::setup {

// Shows a notice of the settings logic through the message service; nothing for an empty one.
void showNotice(const Notice& notice);

// Keeps refused characters out of a box, typed or pasted, and, with a byte
// limit, text longer than that many GBK bytes.
class NameValidator : public QValidator
{
public:
    NameValidator(QString refused, int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    QString m_refused;
    int m_maxBytes;
};

// A push button of a settings window that is no default button.
QPushButton* settingsButton(QWidget* parent, const QString& name, const QString& text);

// A name box with its rules: the refused characters and the byte limit (0: none).
void setNameRules(QLineEdit* box, const QString& refused, int maxBytes);

} // namespace wj::setup
