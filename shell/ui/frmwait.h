#pragma once

#include "platform/ui/windowhold.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace wj::shell {

// A caption over a progress bar that the caller steps (personnel import and export).
class frmWait : public QDialog
{
    Q_OBJECT

public:
    explicit frmWait(QWidget* parent = nullptr);

    // A count below 1 counts as 1.
    void StartProgress(int count, const QString& caption);
    void StepProgress();
    void EndProgress();
    // Centred across, 500 twips above the middle of the screen.
    void center();

    QString caption() const;
    int value() const;
    int maximum() const;

private:
    QLabel* m_lblCaption;
    QProgressBar* m_bar;
};

// The progress window of the report windows: a text chosen by giProgressMode
// over a bar of 0 to 100 that the caller sets. It lives as long as the step
// it shows, which paints between its rows: the window the step runs for (its
// parent) stays open meanwhile.
class frmProgress : public QDialog
{
    Q_OBJECT

public:
    explicit frmProgress(int giProgressMode, const QString& appPath = {}, QWidget* parent = nullptr);

    static QString textFor(int giProgressMode);
    void setValue(int percent);
    int value() const;
    QString text() const;

private:
    ui::WindowHold m_hold;
    QLabel* m_label1;
    QProgressBar* m_bar;
};

} // namespace wj::shell
