#pragma once

#include "platform/portal/calculator.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace wj::portal {

// The desk calculator window; keys work from the keyboard as well.
class CalculatorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalculatorDialog(QWidget* parent = nullptr);
    QString displayText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QChar key);

    CalculatorEngine m_engine;
    QLineEdit* m_display = nullptr;
};

// The calculator object the module creates: a caption, three numeric settings
// (left and top in twips, 0 for centred on the owner, and unused), then shown
// modeless and owned by the main window.
class SuiteCalculator
{
public:
    void setCaption(const QString& caption) { m_caption = caption; }
    void setSettings(int left, int top, int reserved);
    CalculatorDialog* Show(QWidget* owner);

private:
    QString m_caption = QStringLiteral("计算器");
    int m_left = 0;
    int m_top = 0;
    QPointer<CalculatorDialog> m_window;
};

} // namespace wj::portal
