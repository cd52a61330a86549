/*
 * Keeps a grid and the grouped header above it alike. HeadBind stores both widgets and connects
 * the header's drag, resize and swap signals and the grid's scroll bar; the layout calls return
 * without effect until it has run. After that the header's gestures change the grid, and the
 * grid's scrolling moves the header, as long as gbHeadModOn is set. Positions and grid widths are
 * in twips while header sections are in pixels, so nearly every path goes through twipsPerPixel().
 */
#include "reports/analysis/ui/headmod_z.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "reports/analysis/headlayout.h"

#include <QLayout>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kTwipsPerInch = 1440;
// The header stops short of the grid's right edge by this much.
constexpr int kHeaderShortBy = 40;

// Whether the window's layout places the widget: then it keeps its place.
bool laidOut(const QWidget* w)
{
    // Only direct entries of the parent's layout count: indexOf gives -1 for a widget inside a
    // nested layout, which is then placed by coordinates.
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

} // namespace

HeadMod_Z::HeadMod_Z(QObject* parent)
    : QObject(parent)
{}

HeadMod_Z::~HeadMod_Z()
{
    // Cut before the members go, because the lambdas read them and the base class would disconnect
    // only afterwards.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    // The line is a child of the grid and may have gone with it; the QPointer is then null and the
    // delete does nothing.
    delete m_line.data();
}

double HeadMod_Z::twipsPerPixel() const
{
    // A set value wins over the screen. Otherwise 1440 twips per inch are divided by the grid's
    // dpi: 15 at 96 dpi, 12 at 120. Without a grid, or with a dpi of 0 or less, 96 is used.
    if (m_twipsPerPixel)
        return *m_twipsPerPixel;
    const int dpi = m_grid ? m_grid->logicalDpiX() : 96;
    return double(kTwipsPerInch) / (dpi > 0 ? dpi : 96);
}

void HeadMod_Z::HeadBind(QWidget* window, ui::FlexGrid* grid, ui::GroupHeaderView* header, QWidget* textBox,
                         QWidget* button, QWidget* list, QWidget* check)
{
    // Binding may be repeated. Without this, a second bind to the same header would run each
    // handler twice.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    delete m_line.data();

    grid->gridModel().setRows(QList<QVariantList>{});
    grid->setFixedRows(0);
    grid->setCols(int(headColumns().size()));
    grid->setFixedCols(1);
    grid->setRows(3);

    m_window = window;
    m_grid = grid;
    m_header = header;
    m_textBox = textBox;
    m_button = button;
    m_list = list;
    m_check = check;

    header->setSwapsSections(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A stretched last section would take the spare width and lose the width the layout gives it.
    header->setStretchLastSection(false);
    // The header passes its events on only while the module is in use.
    m_connections << connect(header, &ui::GroupHeaderView::borderTracked, this, [this](int, int x) {
        // The border's x is relative to the header's viewport, so it goes through screen
        // coordinates to the grid. With the header 10 pixels right of the grid, x = 90 becomes 100
        // pixels, or 1500 twips at 96 dpi.
        if (gbHeadModOn && m_header && m_grid)
            HeadTrackLine(m_grid->mapFromGlobal(m_header->viewport()->mapToGlobal(QPoint(x, 0))).x()
                          * twipsPerPixel());
    });
    m_connections << connect(header, &ui::GroupHeaderView::resizeFinished, this, [this](int col, int size) {
        if (gbHeadModOn)
            HeadColResized(col, size);
    });
    m_connections << connect(header, &ui::GroupHeaderView::sectionsSwapped, this, [this](int a, int b) {
        // Sections count from 0 and HeadColsSwapped from 1: sections 2 and 3 are passed as 3 and 4
        // and end as grid columns 2 and 3 again.
        if (gbHeadModOn)
            HeadColsSwapped(a + 1, b + 1);
    });
    m_connections << connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (gbHeadModOn)
            followGrid();
    });
}

void HeadMod_Z::HeadSampleLayout(int left, int top)
{
    layout(true, left, top);
}

void HeadMod_Z::HeadLayout(int left, int top, int headerHeight)
{
    layout(false, left, top);
    if (m_header)
        m_header->setFixedHeight(int(std::lround(headerHeight / twipsPerPixel())));
}

void HeadMod_Z::layout(bool sample, int left, int top)
{
    if (!m_grid || !m_header)
        return;
    const double tpp = twipsPerPixel();
    // left moves the header alone and top the grid alone; each keeps its other coordinate.
    if (!laidOut(m_header))
        m_header->move(int(std::lround(left / tpp)), m_header->y());
    if (!laidOut(m_grid))
        m_grid->move(m_grid->x(), int(std::lround(top / tpp)));

    // The caption model belongs to the header and is reused by later layouts. A model with another
    // parent is replaced, not written to.
    auto* captions = qobject_cast<QStandardItemModel*>(m_header->model());
    if (!captions || captions->parent() != m_header) {
        captions = new QStandardItemModel(0, 0, m_header);
        m_header->setModel(captions);
    }
    const QList<HeadColumn>& columns = headColumns();
    // The sections exist only once the model has its columns, so this comes before resizeSection.
    captions->setColumnCount(int(columns.size()));
    const QList<HeadWidth> widths = headWidths(sample, tpp);
    // The loop stops at the shorter of grid and column list; headWidths must return an entry for
    // each index reached.
    for (int i = 0; i < m_grid->cols() && i < columns.size(); ++i) {
        m_grid->setColWidth(i, widths[i].twips);
        m_header->resizeSection(i, widths[i].pixels);
        captions->setHeaderData(i, Qt::Horizontal, columns[i].caption);
    }
    QList<ui::GroupHeaderView::Group> groups;
    for (const HeadGroup& g : headGroups())
        groups.append({g.first, g.count, g.text});
    m_header->setGroups(groups);
    // 40 twips are 2.67 pixels at 96 dpi, rounded to 3, so an 800 pixel grid gets a 797 pixel
    // header. A very narrow grid gives 0, not a negative width.
    if (!laidOut(m_header))
        m_header->resize(std::max(m_grid->width() - int(std::lround(kHeaderShortBy / tpp)), 0), m_header->height());
}

void HeadMod_Z::HeadTrackLine(double position)
{
    if (!m_grid)
        return;
    // One line at a time: the last one goes before the next is drawn.
    if (m_line)
        m_line->hide();
    else {
        m_line = new QWidget(m_grid);
        m_line->setObjectName(u"HeadTrackLine"_s);
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_line->setAutoFillBackground(true);
        QPalette black = m_line->palette();
        black.setColor(QPalette::Window, Qt::black);
        m_line->setPalette(black);
    }
    // Back to pixels and two to the left: 1500 twips at 96 dpi put the line at x = 98.
    const int x = int(std::lround(position / twipsPerPixel() - 2));
    m_line->setGeometry(x, 0, 1, m_grid->height());
    m_line->raise();
    m_line->show();
}

void HeadMod_Z::HeadColResized(int col, int widthPixels)
{
    if (!m_grid)
        return;
    // A new width can make the grid scroll, so the first visible column is compared before and
    // after, and the header is realigned only when it changed.
    const int left = m_grid->leftCol();
    delete m_line.data();
    m_grid->setColWidth(col, int(std::lround(widthPixels * twipsPerPixel())));
    if (m_grid->leftCol() != left)
        followGrid();
}

void HeadMod_Z::HeadColsSwapped(int first, int second)
{
    if (!m_grid)
        return;
    const int l = std::min(first, second) - 1;
    const int h = std::max(first, second) - 1;
    // A pair outside the grid or twice the same column changes nothing; a first of 0 gives l = -1
    // and ends here.
    if (l < 0 || h >= m_grid->cols() || l == h)
        return;
    for (int r = 0; r < m_grid->rows(); ++r) {
        const QString low = m_grid->textMatrix(r, l);
        m_grid->setTextMatrix(r, l, m_grid->textMatrix(r, h));
        m_grid->setTextMatrix(r, h, low);
    }
    const int lowWidth = m_grid->colWidth(l);
    m_grid->setColWidth(l, m_grid->colWidth(h));
    m_grid->setColWidth(h, lowWidth);
    m_grid->setFocus();
}

void HeadMod_Z::followGrid()
{
    if (m_grid && m_header)
        m_header->setOffset(m_grid->horizontalHeader()->offset());
}

} // namespace wj::reports
