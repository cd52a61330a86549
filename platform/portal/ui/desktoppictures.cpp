/*
 * Paints the desktop bitmaps in code and saves those the target folder lacks. The drawing
 * functions share one two-colour gradient as background, and three of them paint over it. The
 * writer walks a table that pairs a file name with a drawing function, so a picture is painted
 * only when its file is absent.
 */
#include "platform/portal/ui/desktoppictures.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

QImage gradient(QSize size, const QColor& from, const QColor& to, bool vertical)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // The gradient line ends on one axis only, so the colour changes in one direction: for 760 by
    // 68 and not vertical it runs from (0, 0) to (760, 0).
    QLinearGradient g(0, 0, vertical ? 0 : size.width(), vertical ? size.height() : 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    return image;
}

QImage top()
{
    QImage image = gradient({760, 68}, QColor(24, 62, 88), QColor(70, 128, 150), false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(u"Noto Sans CJK SC"_s);
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(240, 246, 240));
    p.drawText(QRect(200, 0, 540, 68), Qt::AlignVCenter | Qt::AlignLeft, u"工资管理"_s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    // The centres fall at x = 40, 74, 108 and 142; with radius 12 the last circle ends at 154,
    // clear of the text that starts at 200.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(40 + i * 34, 34), 12, 12);
    return image;
}

QImage column()
{
    return gradient({160, 480}, QColor(40, 86, 112), QColor(18, 46, 66), true);
}

// The desktop shows it at its own size from the top left corner: large
// enough for the screens of today, so that no band of bare colour shows.
QImage center()
{
    QImage image = gradient({1920, 1200}, QColor(214, 228, 222), QColor(168, 194, 186), true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    // Radii run 120, 210 and so on up to 1470; the image border clips the larger rings.
    for (int r = 120; r < 1500; r += 90)
        p.drawEllipse(QPointF(1400, 950), r, r);
    return image;
}

QImage menu()
{
    QImage image = gradient({174, 294}, QColor(236, 242, 238), QColor(204, 220, 212), false);
    QPainter p(&image);
    p.setPen(QPen(QColor(149, 169, 157), 2));
    // The pen is two pixels wide and straddles the rectangle, so the rectangle is drawn in from
    // the border.
    p.drawRect(image.rect().adjusted(1, 1, -2, -2));
    return image;
}

} // namespace

bool writeDesktopPictures(const QString& folder)
{
    QDir dir(folder);
    // Creates the folder itself with its missing parents, and succeeds when it is there already.
    if (!dir.mkpath(u"."_s))
        return false;
    const QList<std::pair<QString, QImage (*)()>> pictures = {
        {u"DeskTop.bmp"_s, &top}, {u"DeskStart.bmp"_s, &column}, {u"DeskCenter.bmp"_s, &center}, {u"DeskMenu.bmp"_s, &menu}};
    bool ok = true;
    for (const auto& [name, draw] : pictures) {
        const QString file = dir.filePath(name);
        // Drawing and saving stand left of the &&, so one failure does not keep the later pictures
        // from being written, yet ok stays false from then on.
        if (!QFile::exists(file))
            ok = draw().save(file, "BMP") && ok;
    }
    return ok;
}

} // namespace wj::portal
