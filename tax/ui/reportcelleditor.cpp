/*
 * Runs one text edit at a time over the current cell of a grid. gridKey opens it through start,
 * editorKey ends it through finish or cancel, and both return true when the key is used up. finish
 * passes the text through the window's accept hook and, once the editor is closed, to its store
 * hook. m_editing marks an open edit and turns a second finish into a no-op.
 */
#include "tax/ui/reportcelleditor.h"

#include "platform/ui/flexgrid.h"
#include "shell/texthelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

ReportCellEditor::ReportCellEditor(ui::FlexGrid& grid, QObject* keyFilter, Hooks hooks)
    : m_grid(grid)
    , m_hooks(std::move(hooks))
{
    // A child of the viewport, so that the rectangles from visualRect fit it without conversion;
    // the viewport also deletes it.
    m_editor = new QLineEdit(m_grid.viewport());
    m_editor->setObjectName(u"TxtAct"_s);
    m_editor->setFrame(false);
    m_editor->hide();
    if (keyFilter)
        m_editor->installEventFilter(keyFilter);
    QObject::connect(m_editor, &QLineEdit::textEdited, m_editor, [this] { cleanText(m_editor, kCellBytes); });
}

void ReportCellEditor::start(const QString& text)
{
    m_editor->setText(text);
    m_editor->setCursorPosition(int(text.size()));
    m_editing = true;
    // Column widths are frozen during the edit, because the editor would not follow a resized
    // column; close makes them adjustable again.
    m_grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    place();
    m_editor->raise();
    m_editor->show();
    m_editor->setFocus();
}

void ReportCellEditor::place()
{
    // The grid counts its header as row 0 while the model starts at the first data row, so grid
    // row 3 is model row 2. Columns need no shift.
    const QModelIndex index = m_grid.model()->index(m_grid.row() - 1, m_grid.col());
    const QRect cell = m_grid.visualRect(index);
    // Keeps a very wide column's editor inside the viewport, short of its full width by 50 twips,
    // about 3 pixels at 96 dpi.
    const int maxWidth = m_grid.viewport()->width() - ui::FlexGrid::twipsToPixels(50, m_grid.logicalDpiX());
    m_editor->setGeometry(cell.x(), cell.y(), std::min(cell.width() - 1, maxWidth), cell.height() - 1);
}

void ReportCellEditor::close()
{
    // Reset before hiding: hiding moves the focus, and a commit set off by that must find no open
    // edit.
    m_editing = false;
    m_editor->hide();
    m_grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void ReportCellEditor::cancel()
{
    close();
    m_grid.setFocus();
}

bool ReportCellEditor::finish(bool tab, bool shift)
{
    // Without an open edit there is nothing to refuse, so callers may go on.
    if (!m_editing)
        return true;
    // Read once before the hooks run, so accept and store get the same cell even if a hook moves
    // the current one.
    const int row = m_grid.row();
    const int col = m_grid.col();
    QString text = m_editor->text();
    if (shell::AnsiLen(text) > kCellBytes)
        text = shell::AnsiLeft(text, kCellBytes);
    // A refused text is dropped and the current cell stays, even when Tab ended the edit.
    if (m_hooks.accept && !m_hooks.accept(row, col, text)) {
        cancel();
        return false;
    }
    close();
    if (m_hooks.store)
        m_hooks.store(row, col, text);
    m_grid.setFocus();
    if (tab) {
        // With 5 columns, Tab goes from column 3 to 4 and stays there; Shift-Tab stops at column
        // 1, so column 0 is not entered.
        const bool last = col >= m_grid.cols() - 1;
        if (shift ? col > 1 : !last)
            moveAcross(shift);
    }
    return true;
}

void ReportCellEditor::moveAcross(bool left)
{
    const int col = m_grid.col();
    if (left && col > 1)
        m_grid.setCol(col - 1);
    else if (!left && col < m_grid.cols() - 1)
        m_grid.setCol(col + 1);
    unselect();
}

void ReportCellEditor::unselect()
{
    if (!m_grid.isVisible())
        return;
    m_grid.setFocus();
    m_grid.setRowSel(m_grid.row());
    m_grid.setColSel(m_grid.col());
}

bool ReportCellEditor::cleanText(QLineEdit* box, int limit)
{
    QString text = box->text();
    for (const QChar c : refusedCharacters())
        text.remove(c);
    if (shell::AnsiLen(text) > limit)
        text = shell::AnsiLeft(text, limit);
    if (text == box->text())
        return false;
    // setText puts the cursor at the end, so its old position is restored, bounded by the possibly
    // shorter text.
    const int pos = box->cursorPosition();
    box->setText(text);
    box->setCursorPosition(std::min(pos, int(text.size())));
    return true;
}

bool ReportCellEditor::gridKey(QKeyEvent* event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Handled before the editable check, so Tab also leaves cells that take no edit.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        m_editing = false;
        moveAcross(key == Qt::Key_Backtab || shift);
        return true;
    }
    if (!m_hooks.editable || !m_hooks.editable(m_grid.row(), m_grid.col()))
        return false;
    if (key == Qt::Key_Escape)
        return true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        start(m_grid.textMatrix(m_grid.row(), m_grid.col()));
        return true;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // A typed character replaces the cell's text and a space opens an empty editor, whereas Enter
    // above starts from the existing text.
    start(typed == u" "_s ? QString() : typed);
    return true;
}

bool ReportCellEditor::editorKey(QKeyEvent* event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(false, false);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        finish(true, key == Qt::Key_Backtab || shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The row changes just after an accepted text, and never to the header row 0 or past the
        // last row.
        if (finish(false, false)) {
            const int row = m_grid.row() + (key == Qt::Key_Up ? -1 : 1);
            if (row >= 1 && row < m_grid.rows())
                m_grid.setRow(row);
        }
        return true;
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // At 19 bytes a two-byte character still passes; textEdited then cuts the 21 bytes back to 20.
    // At 20 the key is swallowed and the edit committed, unless a selection is there to be
    // replaced.
    if (shell::AnsiLen(m_editor->text()) >= kCellBytes && !m_editor->hasSelectedText()) {
        // A key beyond the limit: the first 20 bytes are committed.
        QApplication::beep();
        m_editor->setText(shell::AnsiLeft(m_editor->text(), kCellBytes));
        finish(false, false);
        return true;
    }
    return false;
}

} // namespace wj::tax
