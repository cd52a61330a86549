/*
 * Paints the desktop picture, lays a column of first-level labels over it and slides out a panel
 * of second-level labels beside the column. The labels have no slots of their own: eventFilter
 * turns their mouse events into an index and calls the hover or click handler for it. A click runs
 * a command through runIfEnabled and then updates m_selected, m_owner, m_panelOpen and the pending
 * widths in m_slide. Positions are worked out in twips by the desktop helpers and turned into
 * pixels just before they are applied. Both click handlers call finishSlide first, so that they
 * decide on a settled panel.
 */
#include "shell/ui/frmbackground.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// Sizes the window was designed with, used where a picture is missing.
constexpr int kTopWidth = 11400;
// Twips, as are the other designed sizes: at 96 dpi 1020 becomes 1020 * 96 / 1440 = 68 pixels.
constexpr int kTopHeight = 1020;
constexpr int kPanelWidth = 2600;
constexpr int kPanelHeight = 4400;
constexpr int kLabelWidth = 1600;
constexpr int kLabelHeight = 285;
// Size of the fixed pool of second-level labels; ShowSubFunctions cuts a longer list of captions
// to it.
constexpr int kSecondCount = 15;
// Behind labels whose pictures are missing, so the white captions stay readable.
const QColor kBareBackground(46, 84, 110);
const QColor kBarePanel(226, 234, 230);

// Bitmaps 999 (normal) and 998 (selected): a small arrow pointing right or left.
QPixmap arrowPicture(bool pointsLeft)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath path;
    if (pointsLeft) {
        path.moveTo(11, 3);
        path.lineTo(4, 8);
        path.lineTo(11, 13);
    } else {
        path.moveTo(5, 3);
        path.lineTo(12, 8);
        path.lineTo(5, 13);
    }
    path.closeSubpath();
    p.drawPath(path);
    return pm;
}

QFont desktopFont()
{
    QFont f(u"宋体"_s);
    // The CJK font the set-up installs stands in where 宋体 is not there.
    f.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
    f.setPointSizeF(10.5);
    return f;
}

// The palette is a copy, so it has to be set back on the label for the new colour to show.
void setTextColor(QLabel* label, const QColor& text)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
}

} // namespace

// Either callback may be empty, as runIfEnabled tests both before calling. The pictures, labels,
// arrows, lines and panel must all exist before loadPictures and Form_Resize run, because those
// use them without a null check.
frmBackground::frmBackground(const QString& resFolder, EnabledCheck enabled, CommandRunner run, QWidget* parent)
    : QWidget(parent), m_enabled(std::move(enabled)), m_run(std::move(run))
{
    setObjectName(u"frmBackground"_s);
    setWindowTitle(u"桌面"_s);
    // Without tracking, moves arrive only while a button is held, and the hover colour would not
    // be cleared.
    setMouseTracking(true);
    setFont(desktopFont());

    // The two pictures are created first so that the labels, arrows and lines made later lie above
    // them.
    m_top = new QLabel(this);
    m_top->setObjectName(u"imgDesktopTop"_s);
    m_column = new QLabel(this);
    m_column->setObjectName(u"imgCtlMain"_s);
    // Form_Resize stretches this label to the window's height, and the picture has to stretch with
    // it.
    m_column->setScaledContents(true);
    for (QLabel* picture : {m_top, m_column}) {
        picture->setMouseTracking(true);
        picture->installEventFilter(this);
    }

    m_arrowNormal = arrowPicture(false);
    m_arrowSelected = arrowPicture(true);
    const QList<DesktopFunction>& functions = desktopFunctions();
    // A label is made for hidden functions too, so that an index into m_first, m_arrows and
    // desktopFunctions() means the same function.
    for (int i = 0; i < functions.size(); ++i) {
        auto* label = new QLabel(functions[i].caption, this);
        label->setObjectName(u"lblFirstFunction(%1)"_s.arg(i));
        label->setCursor(Qt::PointingHandCursor);
        // ArrangeFunctions reads this flag through isVisibleTo, which works even while the window
        // itself is not on screen.
        label->setVisible(functions[i].shown);
        label->setEnabled(functions[i].shown);
        label->installEventFilter(this);
        m_first.append(label);
        QLabel* arrow = nullptr;
        if (functions[i].hasList()) {
            arrow = new QLabel(this);
            arrow->setObjectName(u"imgArrow(%1)"_s.arg(i));
            arrow->setPixmap(m_arrowNormal);
            arrow->resize(16, 16);
        }
        // Null is appended for a function without a list, which keeps the indexes in step with
        // m_first.
        m_arrows.append(arrow);
    }
    for (int k = 1; k <= 8; ++k) {
        auto* line = new QFrame(this);
        line->setObjectName(u"linMain(%1)"_s.arg(k));
        line->setFrameShape(QFrame::NoFrame);
        // With no frame shape nothing else is drawn, so the filled white background is the line.
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Qt::white);
        line->setPalette(pal);
        m_lines.append(line);
    }

    m_panel = new QWidget(this);
    m_panel->setObjectName(u"picCtlRight(0)"_s);
    m_panel->setAutoFillBackground(true);
    QPalette panelPal = m_panel->palette();
    panelPal.setColor(QPalette::Window, kBarePanel);
    m_panel->setPalette(panelPal);
    // Hidden explicitly, or the panel would appear together with the window.
    m_panel->hide();
    // As a child of the panel the picture is clipped to it, which is what makes the slide work;
    // created before the labels, it stays beneath them.
    m_panelPicture = new QLabel(m_panel);
    m_panelPicture->setObjectName(u"imgCtlRight(0)"_s);
    for (int j = 0; j < kSecondCount; ++j) {
        auto* label = new QLabel(m_panel);
        label->setObjectName(u"lblSecondFunction2(%1)"_s.arg(j));
        label->hide();
        label->installEventFilter(this);
        m_second.append(label);
    }

    m_slideTimer = new QTimer(this);
    m_slideTimer->setObjectName(u"slideTimer"_s);
    m_slideTimer->setInterval(10);
    connect(m_slideTimer, &QTimer::timeout, this, &frmBackground::slideStep);

    // Load: pictures, nothing selected, the labels arranged.
    loadPictures(resFolder);
    for (int i = 0; i < m_first.size(); ++i)
        paintFirst(i);
    // Comes after loadPictures because the column's place and width derive from the size of the
    // top picture.
    Form_Resize();
}

int frmBackground::toTwipsY(int pixels) const
{
    // 1440 twips make an inch, so at 96 dpi one pixel is 15 twips and 68 pixels give 1020.
    return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpiY()));
}

int frmBackground::toPixelsY(int twips) const
{
    // Rounds to the nearest pixel: 285 twips are 19 pixels at 96 dpi, and 23.75, so 24, at 120
    // dpi.
    return static_cast<int>(std::lround(twips * logicalDpiY() / 1440.0));
}

int frmBackground::toPixelsX(int twips) const
{
    return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

void frmBackground::loadPictures(const QString& resFolder)
{
    // A missing picture stays empty; the window keeps its designed sizes then.
    const QDir res(resFolder);
    const auto load = [&res](const QString& file) {
        QPixmap pm;
        if (!res.path().isEmpty())
            pm.load(res.filePath(file));
        return pm;
    };
    const QPixmap top = load(u"DeskTop.bmp"_s);
    const QPixmap column = load(u"DeskStart.bmp"_s);
    m_center = load(u"DeskCenter.bmp"_s);
    const QPixmap menu = load(u"DeskMenu.bmp"_s);

    m_top->setPixmap(top);
    // A loaded picture keeps its own pixel size; without one the designed size applies, 760 by 68
    // pixels at 96 dpi.
    m_top->resize(top.isNull() ? QSize(toPixelsX(kTopWidth), toPixelsY(kTopHeight)) : top.size());
    if (top.isNull()) {
        m_top->setAutoFillBackground(true);
        QPalette pal = m_top->palette();
        pal.setColor(QPalette::Window, kBareBackground.darker(130));
        m_top->setPalette(pal);
    }
    m_column->setPixmap(column);
    if (column.isNull()) {
        m_column->setAutoFillBackground(true);
        QPalette pal = m_column->palette();
        pal.setColor(QPalette::Window, kBareBackground);
        m_column->setPalette(pal);
    }
    m_panelPicture->setPixmap(menu);
    // This label keeps the full size from here on; a slide changes only the width of the panel
    // around it.
    m_panelPicture->resize(menu.isNull() ? QSize(toPixelsX(kPanelWidth), toPixelsY(kPanelHeight)) : menu.size());
    m_panelPicture->move(0, 0);
    m_panel->resize(m_panelPicture->size());
}

// Measured on the picture and not on the panel, whose width varies during a slide.
int frmBackground::pictureWidthTwips() const
{
    return static_cast<int>(std::lround(m_panelPicture->width() * 1440.0 / logicalDpiX()));
}

int frmBackground::pictureHeightTwips() const
{
    return toTwipsY(m_panelPicture->height());
}

void frmBackground::Form_Resize()
{
    m_top->move(0, 0);
    // The share is taken from the top picture's width, not the window's, so widening the window
    // does not widen the column.
    const int columnWidth = static_cast<int>(std::lround(m_top->width() * desktop::kColumnShare));
    // A window lower than the top picture would give a negative height, for example 50 - 68 = -18;
    // the column then gets 0.
    m_column->setGeometry(0, m_top->height(), columnWidth, std::max(0, height() - m_top->height()));
    ArrangeFunctions();
    // Always behind every other child window.
    if (QWidget* frame = parentWidget(); frame && frame->parentWidget())
        frame->lower();
}

// Works in two passes: it first collects the visible labels, then spreads them by their position k
// among these. Hidden functions thus leave no hole, while the index i still picks the widgets.
void frmBackground::ArrangeFunctions()
{
    QList<int> visible;
    for (int i = 0; i < m_first.size(); ++i) {
        if (m_first[i]->isVisibleTo(this))
            visible.append(i);
        else if (m_arrows[i])
            m_arrows[i]->hide();
    }
    if (visible.isEmpty())
        return;
    const int columnTop = toTwipsY(m_column->y());
    const int inner = toTwipsY(height());
    // Has to get the same four values as labelTops, since the lines are placed from m_gap and the
    // label tops together.
    m_gap = desktop::gap(inner, columnTop, kLabelHeight, int(visible.size()));
    const QList<int> tops = desktop::labelTops(inner, columnTop, kLabelHeight, int(visible.size()));
    const int columnRight = static_cast<int>(std::lround((m_column->x() + m_column->width()) * 1440.0 / logicalDpiX()));
    const int arrowHeight = toTwipsY(16);
    for (int k = 0; k < visible.size(); ++k) {
        const int i = visible[k];
        m_first[i]->setGeometry(toPixelsX(desktop::kLabelLeft), toPixelsY(tops[k]), toPixelsX(kLabelWidth),
                                toPixelsY(kLabelHeight));
        if (QLabel* arrow = m_arrows[i]) {
            arrow->move(toPixelsX(columnRight - desktop::kArrowInset),
                        toPixelsY(desktop::arrowTop(tops[k], kLabelHeight, arrowHeight)));
            arrow->show();
        }
        // The topmost visible label has no line above it. The line goes by function index, not
        // position: label 3 uses m_lines[2], which is linMain(3). As k > 0 implies i >= 1, the
        // index cannot be negative.
        if (k > 0 && i - 1 < m_lines.size()) {
            QFrame* line = m_lines[i - 1];
            const int left = toPixelsX(desktop::kLineLeft);
            line->setGeometry(left, toPixelsY(desktop::lineY(tops[k], kLabelHeight, m_gap)),
                              std::max(1, toPixelsX(columnRight - desktop::kLineInset) - left), 1);
            line->show();
        }
    }
    // The panel overlaps the column, so it has to lie above the labels and lines there.
    m_panel->raise();
}

void frmBackground::paintFirst(int index)
{
    // value() gives null for -1 or an index past the end, so callers may pass an empty selection
    // or hover without checking.
    QLabel* label = m_first.value(index);
    if (!label)
        return;
    // Selection wins over hover: a label that is both keeps the highlight colour.
    const QColor color = index == m_selected ? highlightColor() : index == m_hover ? hoverColor() : QColor(Qt::white);
    setTextColor(label, color);
    if (QLabel* arrow = m_arrows.value(index))
        arrow->setPixmap(index == m_selected ? m_arrowSelected : m_arrowNormal);
}

// Does not clear an earlier selection; callers call deselect first, or the old label would keep
// its highlight. m_selected is set before painting because paintFirst reads it.
void frmBackground::select(int index)
{
    m_selected = index;
    paintFirst(index);
}

void frmBackground::deselect(int index)
{
    if (index < 0)
        return;
    // Cleared before the repaint, so that the label falls back to the hover colour or white and
    // its arrow turns back.
    if (m_selected == index)
        m_selected = -1;
    paintFirst(index);
}

void frmBackground::hoverFirst(int index)
{
    const int previous = m_hover;
    // Set before the old label is painted, or that label would still count as hovered. Going from
    // 1 to 2, label 1 turns white unless it is selected, then label 2 gets the hover colour.
    m_hover = index;
    if (previous != index)
        paintFirst(previous);
    paintFirst(index);
}

void frmBackground::hoverNone()
{
    const int previous = m_hover;
    m_hover = -1;
    paintFirst(previous);
}

void frmBackground::hoverSecond(int index)
{
    for (int j = 0; j < m_second.size(); ++j) {
        QLabel* label = m_second[j];
        // Labels without a caption now are skipped, as ShowSubFunctions resets their colours
        // before they are used again.
        if (!label->isVisibleTo(m_panel) && j != index)
            continue;
        const bool on = j == index;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, on ? QColor(Qt::white) : QColor(Qt::black));
        pal.setColor(QPalette::Window, highlightColor());
        label->setPalette(pal);
        // The highlight colour is set on each of these labels but is seen only where the
        // background is filled.
        label->setAutoFillBackground(on);
    }
}

// Gives the caller no result, so a click goes on to change selection and panel whether or not the
// command ran.
void frmBackground::runIfEnabled(const QString& menuName)
{
    // A disabled item is skipped without a word: the desktop is no second way past the menu states.
    if (!menuName.isEmpty() && m_enabled && m_enabled(menuName) && m_run)
        m_run(menuName);
}

// The index must be valid, as it is not checked here. Only the position is settled; callers set
// the width next through setPanelWidth.
void frmBackground::placePanel(int index)
{
    QLabel* label = m_first[index];
    const int columnBottom = toTwipsY(m_column->y() + m_column->height());
    const int top = desktop::panelTop(toTwipsY(label->y()), kLabelHeight, pictureHeightTwips(), columnBottom);
    const int columnRight = static_cast<int>(std::lround((m_column->x() + m_column->width()) * 1440.0 / logicalDpiX()));
    m_panel->move(toPixelsX(columnRight - desktop::kPanelOverlap), toPixelsY(top));
    m_panel->resize(m_panel->width(), m_panelPicture->height());
}

void frmBackground::setPanelWidth(int widthTwips, bool pictureRight)
{
    const int w = std::max(1, toPixelsX(widthTwips));
    m_panel->resize(w, m_panelPicture->height());
    // Aligning the right edges makes the picture seem to come out from behind the column: a 173
    // pixel picture in a 100 pixel panel sits at x = -73 and shows its right part.
    m_panelPicture->move(pictureRight ? w - m_panelPicture->width() : 0, 0);
}

void frmBackground::startSlide(bool opening)
{
    m_slide = desktop::slideWidths(pictureWidthTwips(), opening);
    m_slideShuts = !opening;
    if (opening) {
        // The first width is applied before the panel is shown, so it does not flash up at its
        // previous width. The list must hold at least one width here.
        setPanelWidth(m_slide.takeFirst(), true);
        m_panel->show();
        m_panel->raise();
    }
    m_slideTimer->start();
}

void frmBackground::slideStep()
{
    // Reached when the opening slide had a single width, which startSlide has already used.
    if (m_slide.isEmpty()) {
        m_slideTimer->stop();
        return;
    }
    const int width = m_slide.takeFirst();
    // The last width of an opening slide shows the whole picture from its left edge.
    setPanelWidth(width, !(m_slide.isEmpty() && !m_slideShuts));
    // A closing panel is hidden only here, after its last width, although m_panelOpen went false
    // at the click.
    if (m_slide.isEmpty()) {
        m_slideTimer->stop();
        if (m_slideShuts)
            m_panel->hide();
    }
}

// Runs the remaining steps at once. Each call takes one width off the list, so the loop ends, and
// the last call stops the timer and hides a closing panel.
void frmBackground::finishSlide()
{
    while (!m_slide.isEmpty())
        slideStep();
}

void frmBackground::lblFirstFunction_Click(int index)
{
    const QList<DesktopFunction>& functions = desktopFunctions();
    if (index < 0 || index >= functions.size() || !functions[index].shown)
        return;
    // Settles a running slide, so that the isHidden tests below agree with m_panelOpen.
    finishSlide();
    const DesktopFunction& f = functions[index];
    // The command runs before selection and panel are changed, so both still show the old state
    // meanwhile.
    if (!f.hasList())
        runIfEnabled(f.command);
    for (QLabel* label : std::as_const(m_second))
        label->hide();

    if (f.hasList()) {
        // Three cases follow: a closed panel slides open, a second click on the owner slides it
        // shut, and a click on another list label moves the open panel there at full width without
        // a slide.
        if (!m_panelOpen && m_panel->isHidden()) {
            deselect(m_selected);
            select(index);
            placePanel(index);
            startSlide(true);
            m_panelOpen = true;
            m_owner = index;
        } else if (m_panelOpen && m_selected == index) {
            deselect(index);
            if (!m_panel->isHidden())
                startSlide(false);
            m_panelOpen = false;
            m_owner = -1;
        } else {
            deselect(m_selected);
            placePanel(index);
            setPanelWidth(pictureWidthTwips(), false);
            m_panel->show();
            m_panel->raise();
            select(index);
            m_panelOpen = true;
            m_owner = index;
        }
        // Also called when closing, so that the captions hidden above stay in sight while the
        // panel slides shut.
        ShowSubFunctions(index);
    } else if (m_selected != index) {
        // A plain label takes over the selection and shuts the panel of the previous one; clicking
        // it again only runs its command.
        const int previous = m_selected;
        deselect(previous);
        if (m_panelOpen) {
            if (!m_panel->isHidden())
                startSlide(false);
            m_panelOpen = false;
            m_owner = -1;
        }
        select(index);
    }
    QFont f0 = m_first[index]->font();
    f0.setUnderline(false);
    m_first[index]->setFont(f0);
}

void frmBackground::ShowSubFunctions(int owner)
{
    const QStringList items = desktopFunctions().value(owner).subCaptions;
    for (QLabel* label : std::as_const(m_second)) {
        // The whole pool is reset, which also removes a hover highlight left from the previous
        // list.
        label->hide();
        label->setCursor(m_first[0]->cursor());
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Window, highlightColor());
        label->setPalette(pal);
        label->setAutoFillBackground(false);
    }
    // A list of 18 captions would show 15, and the click handler refuses indexes from m_subCount
    // on.
    m_subCount = int(std::min<qsizetype>(items.size(), m_second.size()));
    m_rowHeight = desktop::subRowHeight(pictureHeightTwips(), m_subCount);
    const int pictureWidth = pictureWidthTwips();
    for (int j = 0; j < m_subCount; ++j) {
        QLabel* label = m_second[j];
        const QString caption = u"· "_s + items[j];
        label->setText(caption);
        label->setToolTip(caption.mid(1));
        label->setGeometry(toPixelsX(desktop::kSubLabelInset),
                           toPixelsY(desktop::subLabelTop(j, m_rowHeight, kLabelHeight)),
                           std::max(1, toPixelsX(pictureWidth - desktop::kSubLabelNarrower)), toPixelsY(kLabelHeight));
        label->show();
    }
}

void frmBackground::lblSecondFunction2_Click(int index)
{
    // Copied so that the same label is clicked below even if m_owner changes while the command
    // runs.
    const int owner = m_owner;
    if (owner < 0 || index < 0 || index >= m_subCount)
        return;
    finishSlide();
    // value() gives an empty name where there are fewer commands than captions, and runIfEnabled
    // skips that.
    runIfEnabled(desktopFunctions()[owner].subCommands.value(index));
    // Clicking the owner again slides the panel shut and clears the selection.
    lblFirstFunction_Click(owner);
}

void frmBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The picture is drawn unscaled from the corner, so this colour fills what it does not reach.
    p.fillRect(rect(), kBareBackground.lighter(160));
    if (!m_center.isNull())
        p.drawPixmap(0, 0, m_center);
    QWidget::paintEvent(event);
}

void frmBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated on showing, which also puts a surrounding frame behind its siblings again.
    Form_Resize();
}

void frmBackground::mouseMoveEvent(QMouseEvent* event)
{
    hoverNone();
    QWidget::mouseMoveEvent(event);
}

bool frmBackground::eventFilter(QObject* watched, QEvent* event)
{
    const auto* label = qobject_cast<QLabel*>(watched);
    // Both indexes are -1 for the pictures or an object that is no label; a label is in one list
    // at most.
    const int first = label ? int(m_first.indexOf(const_cast<QLabel*>(label))) : -1;
    const int second = label ? int(m_second.indexOf(const_cast<QLabel*>(label))) : -1;
    switch (event->type()) {
    case QEvent::Enter:
        if (first >= 0)
            hoverFirst(first);
        else if (second >= 0)
            hoverSecond(second);
        break;
    case QEvent::MouseMove:
        if (watched == m_top || watched == m_column)
            hoverNone();
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (first >= 0)
                lblFirstFunction_Click(first);
            else if (second >= 0)
                lblSecondFunction2_Click(second);
        }
        break;
    default:
        break;
    }
    // The base returns false, so the label still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace wj::shell
