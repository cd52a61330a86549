#include "testsupport/windowplacing.h"
#include "testsupport/x11.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace wj::test {

namespace {

// How long a window manager may take to answer.
constexpr int kPatienceMs = 5000;

// Whether a window manager manages the X server: it names its check window on the root.
bool windowManaged(xcb_connection_t* c)
{
    static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const X11Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const X11Reply<xcb_get_property_reply_t> window(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return window && xcb_get_property_value_length(window.get()) == sizeof(xcb_window_t);
}

// The size the X server holds for the window: under a window manager, its answer.
QSize serverSize(xcb_connection_t* c, const QWidget& window)
{
    const X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window.winId())), nullptr), &std::free);
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

QSize nativeSize(const QWidget& window)
{
    return window.size() * window.devicePixelRatio();
}

// Counts the layout requests delivered while it is installed on the application.
class LayoutRequests final : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
    int seen = 0;
};

// Delivers the layouts' requests, and those they raise in turn in the widgets
// around them, one level a round, until none is left: the window then asks for
// the size its layouts need.
void settleLayouts()
{
    LayoutRequests requests;
    qApp->installEventFilter(&requests);
    for (int round = 0; round < 100; ++round) {
        requests.seen = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.seen == 0)
            break;
    }
    qApp->removeEventFilter(&requests);
}

// Waits until the X server holds the size `wanted` names for the window, and
// the window has heard of it; the window's layouts settled before each look.
void waitForServerSize(QWidget& window, xcb_connection_t* c, const std::function<QSize()>& wanted)
{
    QSize server;
    const bool placed = QTest::qWaitFor(
        [&] {
            settleLayouts();
            server = serverSize(c, window);
            return server == wanted() && nativeSize(window) == server;
        },
        kPatienceMs);
    EXPECT_TRUE(placed) << window.objectName().toStdString() << ": the window asks for " << wanted().width() << "x"
                        << wanted().height() << ", the X server holds " << server.width() << "x" << server.height();
    settleLayouts();
    QApplication::processEvents();
}

// The X connection of a window manager's screen; null offscreen. An X server
// without a window manager fails the test.
xcb_connection_t* managedScreen()
{
    xcb_connection_t* c = x11Connection();
    if (c && !windowManaged(c)) {
        ADD_FAILURE() << "no window manager manages the X server: the x11 tests run under scripts/x11-desktop";
        return nullptr;
    }
    return c;
}

} // namespace

xcb_connection_t* x11Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void showPlaced(QWidget& window)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << window.objectName().toStdString() << " is not shown";
    waitPlaced(window);
}

void waitPlaced(QWidget& window)
{
    xcb_connection_t* c = managedScreen();
    if (!c) {
        settleLayouts();
        QApplication::processEvents();
        return;
    }
    waitForServerSize(window, c, [&window] { return nativeSize(window); });
}

void resizeByWindowManager(QWidget& window, const QSize& size)
{
    settleLayouts();
    // What a window manager that keeps to the window's size hints gives.
    const auto kept = [&window, size] { return size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize()); };
    xcb_connection_t* c = managedScreen();
    if (!c) {
        window.resize(kept());
        settleLayouts();
        QApplication::processEvents();
        return;
    }
    // A request of the window's own, which the window manager takes over
    // (redirects) and answers within the size hints it holds for the window.
    const QSize native = size * window.devicePixelRatio();
    const quint32 values[] = {quint32(native.width()), quint32(native.height())};
    xcb_configure_window(c, xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
    waitForServerSize(window, c, [&window, kept] { return kept() * window.devicePixelRatio(); });
}

} // namespace wj::test
