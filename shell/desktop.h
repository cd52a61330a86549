#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::shell {

// One first-level label of the desktop: its caption and either the command it
// runs or the second-level list it opens.
struct DesktopFunction
{
    QString caption;
    QString command; // empty for a label with a list
    QStringList subCaptions;
    QStringList subCommands;
    bool shown = true;

    bool hasList() const { return !subCommands.isEmpty(); }
};

// The thirteen first-level labels; 9 to 12 are hidden and disabled.
const QList<DesktopFunction>& desktopFunctions();

// The desktop's layout rules, all in twips.
namespace desktop {

inline constexpr int kLabelLeft = 540;
inline constexpr int kArrowInset = 180;
inline constexpr int kLineLeft = 320;
inline constexpr int kLineInset = 120;
inline constexpr int kPanelOverlap = 120;
inline constexpr int kPanelMinTop = 60;
inline constexpr int kSlideSteps = 25;
inline constexpr int kSubLabelInset = 30;
inline constexpr int kSubLabelNarrower = 90;
// The left column is this share of the top picture's width.
inline constexpr double kColumnShare = 1.77 / 8.33;

// Gap between first-level labels for the window's inner height.
int gap(int innerHeight, int columnTop, int labelHeight, int count);
// Tops of the visible labels, in order.
QList<int> labelTops(int innerHeight, int columnTop, int labelHeight, int count);
// Arrow top, centred on its label.
int arrowTop(int labelTop, int labelHeight, int arrowHeight);
// Vertical position of the separator line before a label (not the first).
int lineY(int labelTop, int labelHeight, int gap);
// The panel's top beside a label: at the label's top, moved up to end with the
// label when it would reach below the column, never above kPanelMinTop.
int panelTop(int labelTop, int labelHeight, int panelHeight, int columnBottom);
// Widths of the panel while it slides: opening from 1 to the full width, or
// shutting from the full width down to 1.
QList<int> slideWidths(int pictureWidth, bool opening);
// Row height of the second-level list and the top of row j.
int subRowHeight(int panelHeight, int items);
int subLabelTop(int row, int rowHeight, int labelHeight);

} // namespace desktop

} // namespace wj::shell
