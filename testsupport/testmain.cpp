// The one main of every test program: an offscreen QApplication that outlives
// all tests, so that widgets, fonts and Qt SQL work as they do in the program.
#include "items/payrolldatastore.h"
#include "setup/setuplookupstore.h"

#include <QApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleMock(&argc, argv);
    // Settings, caches and data folders of the tests stay out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wj-tests"));
    // The shell's questions about the set-up's tables, items, persons and payroll
    // rows are answered as the module answers them once it has registered.
    wj::setup::answerSetupDataQuestions();
    wj::items::answerPayrollDataQuestions();
    return RUN_ALL_TESTS();
}
