/*
 * Shows the accounting periods with their start and end dates in a grid that fits without
 * scrolling. The constructor does nearly all the work, and its order matters: the cells are filled
 * first, the columns are then widened to their texts, and only then are the grid and the dialog
 * fixed to the resulting size.
 */
#include "shell/ui/frmkjyl.h"

#include "platform/portal/calendar.h"
#include "platform/ui/flexgrid.h"
#include "shell/bizdate.h"
#include "shell/ui/windowhelpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

// The periods are read only during construction; the grid keeps their texts.
frmKJYL::frmKJYL(const QList<portal::CalendarPeriod>& periods, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmKJYL"_s);
    setWindowTitle(u"会计日历"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"MSFlexGrid1"_s);
    // One heading row and twelve periods.
    m_grid->setRows(13);
    m_grid->setCols(3);
    m_grid->setFixedCols(0);
    m_grid->setColWidth(0, 500);
    m_grid->setColWidth(1, 1080);
    m_grid->setColWidth(2, 1080);
    m_grid->setRowHeight(0, 400);
    const QStringList heads = {u"期间"_s, u"开始日期"_s, u"结束日期"_s};
    for (int col = 0; col < 3; ++col) {
        m_grid->setTextMatrix(0, col, heads[col]);
        m_grid->gridModel().setColumnAlignment(col, Qt::AlignCenter);
    }
    const QList<QStringList> rows = accountingCalendarRows(periods);
    // Row 0 holds the headings, so period row 0 goes to grid row 1. Each entry must have three
    // texts.
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < 3; ++col)
            m_grid->setTextMatrix(row + 1, col, rows[row][col]);
    m_grid->setRow(1);
    m_grid->setCol(1);
    // The designed widths assume a small font; a date must never be cut short.
    const QFontMetrics metrics(m_grid->font());
    // Columns only grow: a text of 80 pixels needs 96 with its margin, so a 72 pixel column
    // becomes 96 and one of 120 stays.
    for (int col = 0; col < 3; ++col) {
        int need = 0;
        for (int row = 0; row < m_grid->rows(); ++row)
            need = std::max(need, metrics.horizontalAdvance(m_grid->textMatrix(row, col)) + 16);
        m_grid->setColumnWidth(col, std::max(m_grid->columnWidth(col), need));
    }

    m_exit = new QPushButton(u"退出"_s, this);
    m_exit->setObjectName(u"Command1"_s);
    m_exit->setDefault(true);
    connect(m_exit, &QPushButton::clicked, this, &frmKJYL::Command1_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid, 1);
    main->addLayout(buttons);

    // Wide enough for the three columns and tall enough for every row.
    int width = 0;
    // Summed after the widening above, or the last column could be cut off.
    for (int col = 0; col < 3; ++col)
        width += m_grid->columnWidth(col);
    int height = m_grid->horizontalHeader()->height();
    // The heading is already counted through the horizontal header, which leaves the twelve period
    // rows.
    for (int row = 0; row < 12; ++row)
        height += m_grid->verticalHeader()->sectionSize(row);
    // Adds the frame on both sides and two spare pixels.
    m_grid->setFixedSize(width + 2 * m_grid->frameWidth() + 2, height + 2 * m_grid->frameWidth() + 2);
    // Everything fits, so scroll bars would only take room from the cells.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Follows the grid's fixed size, from which the hint is derived, and precedes the centring.
    setFixedSize(sizeHint());
    CenterForm(this);
}

void frmKJYL::Command1_Click()
{
    accept();
}

} // namespace wj::shell
