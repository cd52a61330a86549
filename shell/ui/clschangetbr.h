#pragma once

#include <QEvent>
#include <QList>

class QMouseEvent;
class QObject;
class QToolBar;
class QWidget;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

class MenuModel;
struct RunState;

// What a business window with a captioned toolbar offers the caption switch.
class TbrWindow
{
public:
    virtual ~TbrWindow() = default;
    // Sets the captions of the toolbar's buttons.
    virtual void LoadTbrCap() = 0;
    // The container right below the toolbar.
    virtual QWidget* Picture1() = 0;
    // Grids laid out beside the main grid and as high as it (the cash
    // distribution list); the main grid then keeps its top and only changes height.
    virtual QList<QWidget*> tbrSideGrids() { return {}; }
};

// The one switch between captioned and plain toolbars: kept in the run state
// record (gbTbrText) and the tick of mnuBigtbr, stored on the account row.
class ClsChangeTbr
{
public:
    ClsChangeTbr(RunState& state, MenuModel& menus);

    void setDatabase(db::SuiteDatabase* db) { m_db = db; }

    void ChangTbr(TbrWindow& form, QToolBar* toolbar, QWidget* grid, QWidget* extra = nullptr, bool now = false);
    void ResizeInit(QToolBar* toolbar);
    void MnuInit(QToolBar* toolbar);
    void InitTbr();
    void UpdataChange();

    bool storedSwitch() const { return m_stored; }
    // The first button shows a caption.
    static bool hasCaption(const QToolBar* toolbar);

private:
    bool ticked() const;
    void setTicked(bool on);
    void move(TbrWindow& form, QWidget* grid, QWidget* extra, int pixels);
    static void clearCaptions(QToolBar* toolbar);
    static void showCaptions(QToolBar* toolbar);

    RunState& m_state;
    MenuModel& m_menus;
    db::SuiteDatabase* m_db = nullptr;
    bool m_stored = true;
};

// The mouse event of the given type that a window's event filter sees on its
// toolbar or one of the toolbar's buttons, or null. A button passes a press or
// release it does not use on to the toolbar: the event counts once, on the
// widget it began on.
const QMouseEvent* toolbarMouse(QObject* watched, QEvent* event, QEvent::Type type, const QToolBar* toolbar);

// The toolbar asks for another height than it has, as when the captions come or
// go: a window that places its toolbar by hand gets no resize for it and lays
// itself out again on this.
bool toolbarWantsOtherHeight(QObject* watched, QEvent* event, const QToolBar* toolbar);

} // namespace wj::shell
