#pragma once

#include "platform/ui/messageservice.h"

#include <QPixmap>
#include <QString>

class QListWidget;
class QWidget;

namespace wj::setup {

struct CategoryEnv;

// Fills the list with the categories (" 001     name", '998' and '999' too)
// and selects the first. With none it greys "打开" and "删除", says so and
// leaves the list empty; false then.
bool FillGradeList(QListWidget* list, CategoryEnv& env);

// A fixed dialog size given in twips.
void setFixedTwips(QWidget* window, int widthTwips, int heightTwips);

// The picture beside the category dialogs.
QPixmap categoryPicture(const QSize& size);

// A notice of the category windows.
void say(const QString& text, ui::MessageService::Icon icon,
         const QString& title = ui::MessageService::defaultTitle());

} // namespace wj::setup
