#pragma once

#include "shell/notifier.h"

#include <QString>

namespace wj::setup {

// A message a settings window shows for its logic: the exact text, title and icon.
struct Notice
{
    QString text;
    QString title;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Information;

    bool isEmpty() const { return text.isEmpty(); }
    static Notice error(QString text, QString title)
    {
        return {std::move(text), std::move(title), shell::Notifier::Icon::Critical};
    }
    static Notice info(QString text, QString title)
    {
        return {std::move(text), std::move(title), shell::Notifier::Icon::Information};
    }
    // A failed save: the caption, a line break and the database's reason.
    static Notice saveFailed(const QString& caption, const QString& reason, QString title)
    {
        return error(caption + u'\n' + reason, std::move(title));
    }
};

} // namespace wj::setup
