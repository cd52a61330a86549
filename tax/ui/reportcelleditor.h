#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;

namespace wj::ui {
class FlexGrid;
}

namespace wj::tax {

// The in-cell editor of the tax reports' grids: a line edit (TxtAct) laid over the
// current cell, started by Enter or a typed character, ended by Enter, Tab, Shift-Tab,
// the arrow keys or Esc, at most 20 bytes. The window decides which cells take an
// edit, checks a typed text and stores it; its event filter hands the keys of the
// grid and of the editor to gridKey and editorKey.
class ReportCellEditor
{
public:
    struct Hooks
    {
        std::function<bool(int row, int col)> editable;
        // Checks the typed text and may rewrite it; false refuses it (the hook says
        // why) and the edit ends unsaved.
        std::function<bool(int row, int col, QString& text)> accept;
        // Stores an accepted text; the editor is closed by then.
        std::function<void(int row, int col, const QString& text)> store;
    };

    // keyFilter sees the editor's keys first (the window's refused characters).
    ReportCellEditor(ui::FlexGrid& grid, QObject* keyFilter, Hooks hooks);

    QLineEdit* editor() const { return m_editor; }
    bool isEditing() const { return m_editing; }

    void start(const QString& text);
    // Keeps the editor over its cell after the grid changed size.
    void place();
    // Ends the edit unsaved and gives the grid back its focus and column resizing.
    void cancel();
    // Ends the edit as Enter does; false when the text was refused.
    bool commit() { return finish(false, false); }
    bool finish(bool tab, bool shift);
    void moveAcross(bool left);
    // Collapses the selection to the current cell.
    void unselect();

    bool gridKey(QKeyEvent* event);
    bool editorKey(QKeyEvent* event);

    // The characters no text box of the tax reports takes.
    static QString refusedCharacters() { return QStringLiteral("|,\"'"); }
    // Drops the refused characters and cuts to limit bytes; true when it changed the text.
    static bool cleanText(QLineEdit* box, int limit);

    static constexpr int kCellBytes = 20;

private:
    void close();

    ui::FlexGrid& m_grid;
    Hooks m_hooks;
    QLineEdit* m_editor = nullptr;
    bool m_editing = false;
};

} // namespace wj::tax
