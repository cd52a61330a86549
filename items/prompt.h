#pragma once

#include <QString>

namespace wj::items {

// A message the logic hands to its window to show, with its exact text and look.
struct Prompt
{
    enum class Icon { None, Information, Warning, Question, Error };
    enum class Buttons { Ok, YesNo };

    QString text;
    QString title; // empty: the module's default title
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool systemModal = false;

    bool isEmpty() const { return text.isEmpty(); }

    static Prompt plain(QString text) { return {std::move(text), {}, Icon::None, Buttons::Ok, false}; }
    // System modal, information icon, titled "工资项目设置".
    static Prompt itemSetInfo(QString text)
    {
        return {std::move(text), QStringLiteral("工资项目设置"), Icon::Information, Buttons::Ok, true};
    }
};

} // namespace wj::items
