#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::shell {

// One page of the module's help, a file in the folder help/ beside the
// program, and the help topics it answers: the names and help context ids
// the windows' help commands name.
struct HelpPage
{
    QString file;
    QStringList topics;
};

// Every page, the contents ("index.html") first.
const QList<HelpPage>& helpPages();
// Whether some page answers the topic.
bool isHelpTopic(const QString& topic);
// The file of the page a topic opens; a topic no page lists (a window without
// a page of its own, or none at all) opens the contents.
QString helpPageOf(const QString& topic);

} // namespace wj::shell
