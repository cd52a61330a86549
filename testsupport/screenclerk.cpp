#include "testsupport/screenclerk.h"
#include "testsupport/x11.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace wj::test {

namespace {

// How long a window manager may take to hand the keyboard to a box, and a box
// to go once its key is pressed.
constexpr int kPatienceMs = 5000;
// How long a run of boxes may take to come and go.
constexpr int kRunPatienceMs = 60000;

constexpr xcb_keysym_t kReturnKeysym = 0xff0d; // XK_Return

// The key that types the keysym on the X server's keyboard; 0 for none.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const X11Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr),
        &std::free);
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKey = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < perKey; ++i)
            if (syms[k * perKey + i] == keysym)
                return xcb_keycode_t(first + k);
    return 0;
}

// Return pressed and let go on the X server's keyboard: the server sends it
// to the window that has the input focus, as a clerk's keyboard does.
bool pressReturnOnTheServer(xcb_connection_t* c)
{
    const xcb_keycode_t key = keycodeOf(c, kReturnKeysym);
    if (key == 0)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)})
        xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
    return true;
}

} // namespace

ScreenClerk::ScreenClerk()
    : m_scripted(&ui::MessageService::current())
    , m_screen(std::make_unique<ui::QtMessageService>())
    , m_unattended(qgetenv("WJ_UNATTENDED"))
{
    qunsetenv("WJ_UNATTENDED");
    ui::MessageService::setCurrent(m_screen.get());
    qApp->installEventFilter(this);
}

ScreenClerk::~ScreenClerk()
{
    qApp->removeEventFilter(this);
    ui::MessageService::setCurrent(m_scripted);
    if (!m_unattended.isNull())
        qputenv("WJ_UNATTENDED", m_unattended);
}

void ScreenClerk::click(QWidget& widget)
{
    xcb_connection_t* c = x11Connection();
    if (!c) {
        QTest::mouseClick(&widget, Qt::LeftButton);
        return;
    }
    const QPoint at = widget.mapToGlobal(widget.rect().center()) * widget.devicePixelRatio();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
    for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)})
        xcb_test_fake_input(c, type, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

bool ScreenClerk::waitForBoxes(qsizetype count)
{
    return QTest::qWaitFor([&] { return m_answered.size() + m_unanswered.size() >= count; }, kRunPatienceMs);
}

bool ScreenClerk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* box = qobject_cast<QMessageBox*>(watched);
        // Answered from the box's own loop, once it runs.
        if (box && box->isWindow())
            QTimer::singleShot(0, this, [this, guarded = QPointer<QMessageBox>(box)] { answer(guarded); });
    }
    return false;
}

void ScreenClerk::answer(const QPointer<QMessageBox>& box)
{
    if (!box || !box->isVisible())
        return;
    const QString text = box->text();
    const auto gone = [&box] { return !box || !box->isVisible(); };
    bool pressed = false;
    if (QTest::qWaitFor([&] { return gone() || box->isActiveWindow(); }, kPatienceMs) && !gone()) {
        if (xcb_connection_t* c = x11Connection()) {
            pressed = pressReturnOnTheServer(c);
        } else if (QWidget* keyboard = QApplication::focusWidget()) {
            QTest::keyClick(keyboard, Qt::Key_Return);
            pressed = true;
        }
    }
    if (pressed && QTest::qWaitFor(gone, kPatienceMs)) {
        m_answered << text;
        return;
    }
    m_unanswered << text;
    if (box)
        box->reject();
}

} // namespace wj::test
