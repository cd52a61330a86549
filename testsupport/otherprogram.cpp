#include "testsupport/otherprogram.h"

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace wj::test {

std::unique_ptr<QWindow> turnToAnotherProgram()
{
    // A bare QWindow: no widget of the application stands behind it.
    auto other = std::make_unique<QWindow>();
    other->resize(200, 100);
    other->show();
    other->requestActivate();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), nullptr) << "a window of ours is still active";
    return other;
}

} // namespace wj::test
