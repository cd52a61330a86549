#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace wj::ui {
class FlexGrid;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::reports {

// The growth analysis' two-level header over its grid: lays out the ten
// columns and keeps grid and header in step. While a header border is
// dragged a line follows it across the grid; when the drag ends the grid
// column takes the width; two header columns swapped swap the grid's. It
// serves the window bound last, and hears the header only while gbHeadModOn.
class HeadMod_Z : public QObject
{
    Q_OBJECT

public:
    explicit HeadMod_Z(QObject* parent = nullptr);
    ~HeadMod_Z() override;

    // The two-level header module is in use (the list's sample of the growth
    // analysis, the growth window).
    bool gbHeadModOn = false;

    // Binds the window's grid and header and resets the grid: 10 columns, one
    // fixed column, 3 rows, no fixed row. The other controls are kept only.
    void HeadBind(QWidget* window, ui::FlexGrid* grid, ui::GroupHeaderView* header, QWidget* textBox = nullptr,
                  QWidget* button = nullptr, QWidget* list = nullptr, QWidget* check = nullptr);
    // The layout with the sample's widths, or the window's and the header's
    // height (twips). left and top (twips) place header and grid where no
    // layout of the window does.
    void HeadSampleLayout(int left, int top);
    void HeadLayout(int left, int top, int headerHeight);
    // The dragged border at position (twips from the grid's left).
    void HeadTrackLine(double position);
    void HeadColResized(int col, int widthPixels);
    // Two header columns, 1-based: the grid columns one less exchange places.
    void HeadColsSwapped(int first, int second);
    // The header shows the columns the grid shows.
    void followGrid();

    QWidget* window() const { return m_window; }
    // The line over the grid while a border is dragged; nullptr otherwise.
    QWidget* trackLine() const { return m_line; }
    // Twips per pixel of the grid's screen; tests may fix it.
    double twipsPerPixel() const;
    void setTwipsPerPixel(std::optional<double> value) { m_twipsPerPixel = value; }

private:
    void layout(bool sample, int left, int top);

    QPointer<QWidget> m_window;
    QPointer<ui::FlexGrid> m_grid;
    QPointer<ui::GroupHeaderView> m_header;
    QPointer<QWidget> m_textBox;
    QPointer<QWidget> m_button;
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_check;
    QPointer<QWidget> m_line;
    QList<QMetaObject::Connection> m_connections;
    std::optional<double> m_twipsPerPixel;
};

} // namespace wj::reports
