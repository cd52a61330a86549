/*
 * Builds the shared layout of the small report dialogs: prompt on top, the caller's frame below it
 * and a button row at the bottom. Cancel rejects the dialog, while OK just runs the caller's
 * function.
 */
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <functional>

namespace wj::tax {

// Both members are strings, so swapping the caption and the object name in an initializer compiles
// without complaint.
struct DialogButton
{
    QString text;
    QString name;
};

// The report's small dialogs: a prompt, their frame, and OK (the default
// button, running onOk) beside Cancel on the right.
inline void layOutReportDialog(QDialog* dialog, const QString& prompt, QWidget* frame, const DialogButton& ok,
                               const DialogButton& cancel, std::function<void()> onOk)
{
    auto* okButton = new QPushButton(ok.text, dialog);
    okButton->setObjectName(ok.name);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(cancel.text, dialog);
    cancelButton->setObjectName(cancel.name);
    // OK is not tied to accept: onOk has to close the dialog itself, which lets it stay open after
    // a failed check.
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(prompt, dialog));
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

} // namespace wj::tax
