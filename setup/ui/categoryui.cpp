/*
 * Holds what the category windows share: filling the category list, sizing a dialog in twips,
 * drawing the side picture and showing a notice. When the list comes out empty, the filling also
 * turns off two menu entries and reports it through the notice function.
 */
#include "setup/ui/categoryui.h"

#include "platform/ui/flexgrid.h"
#include "setup/categoryenv.h"
#include "shell/grade.h"
#include "shell/ui/windowhelpers.h"

#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

bool FillGradeList(QListWidget* list, CategoryEnv& env)
{
    list->clear();
    // A missing database counts as no categories and ends in the same notice and false result.
    const QStringList items = env.db ? shell::gradeListItems(*env.db) : QStringList();
    if (items.isEmpty()) {
        env.setMenu(u"mnuOpen"_s, false);
        env.setMenu(u"mnuRelease"_s, false);
        say(u"未建立工资类别！"_s, ui::MessageService::Icon::Information, u"打开工资类别"_s);
        return false;
    }
    list->addItems(items);
    list->setCurrentRow(0);
    return true;
}

void setFixedTwips(QWidget* window, int widthTwips, int heightTwips)
{
    // A twip is 1/1440 inch, so at 96 dpi 4830 by 3315 twips become 322 by 221 pixels. Each
    // direction uses its own resolution.
    window->setFixedSize(ui::FlexGrid::twipsToPixels(widthTwips, window->logicalDpiX()),
                         ui::FlexGrid::twipsToPixels(heightTwips, window->logicalDpiY()));
}

QPixmap categoryPicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2a, 0x6c, 0xb8));
    sky.setColorAt(1, QColor(0x0e, 0x32, 0x66));
    p.fillRect(pm.rect(), sky);
    // A stack of pay slips: the category's people, item by item.
    const int w = size.width() * 3 / 5;
    const int h = w * 4 / 5;
    // Drawn from back to front: slip 2 sits 8 pixels right and 12 down, and slip 0 comes last,
    // white and ruled. For a width of 100, w is 60, h is 48 and the rules lie 9, 19, 28 and 38
    // below its top.
    for (int i = 2; i >= 0; --i) {
        const QRect slip((size.width() - w) / 2 + i * 4, size.height() / 3 + i * 6, w, h);
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.setBrush(i == 0 ? Qt::white : QColor(0xe8, 0xe8, 0xe8));
        p.drawRect(slip);
        if (i == 0) {
            p.setPen(QColor(0x2a, 0x6c, 0xb8));
            for (int line = 1; line <= 4; ++line)
                p.drawLine(slip.left() + 6, slip.top() + line * h / 5, slip.right() - 6,
                           slip.top() + line * h / 5);
        }
    }
    const QIcon icon = shell::moduleIcon();
    const int iconSize = std::min(size.width() / 2, 32);
    p.drawPixmap((size.width() - iconSize) / 2, size.height() / 8, icon.pixmap(iconSize, iconSize));
    return pm;
}

void say(const QString& text, ui::MessageService::Icon icon, const QString& title)
{
    ui::MessageService::current().message(text, icon, title);
}

} // namespace wj::setup
