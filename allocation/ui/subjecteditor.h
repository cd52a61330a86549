/*
 * Puts a frameless line edit and a tool button side by side with no gaps, so that the pair fills a
 * cell; both children are public and are used directly, since nothing here connects their signals.
 */
#pragma once

#include "allocation/ui/allocationsite.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace wj::allocation {

// A subject cell's editor: the code (15 characters at most) and the reference
// button beside it.
class SubjectEditor : public QWidget
{
public:
    explicit SubjectEditor(QWidget* parent)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        text = new QLineEdit(this);
        text->setMaxLength(15);
        text->setFrame(false);
        reference = new QToolButton(this);
        reference->setIcon(allocationPicture(1230));
        reference->setObjectName(QStringLiteral("cmdRef"));
        row->addWidget(text, 1);
        row->addWidget(reference);
        // Focus given to the editor goes on to the line edit; otherwise the bare container would
        // hold it and keystrokes would not reach the text.
        setFocusProxy(text);
    }
    QLineEdit* text = nullptr;
    QToolButton* reference = nullptr;
};

} // namespace wj::allocation
