#pragma once

// What the data interface's window tests share: the run as the list window
// takes it, the scripted operator and a task gate.

#include "closing/tests/interfacefixture.h"
#include "closing/ui/interfacewindows.h"
#include "closing/ui/tests/windowtesting.h"
#include "testsupport/scriptedmessageservice.h"

namespace wj::closing::test {

class InterfaceWindowTest : public InterfaceTest
{
protected:
    // Category 001, month 5 of 2024, operator demo, the reader program the build made.
    InterfaceSite site()
    {
        InterfaceSite s;
        s.db = &db();
        s.grade = u"001"_s;
        s.month = 5;
        s.accYear = 2024;
        s.bizYear = 2024;
        s.bizMonth = 5;
        s.operatorName = u"demo"_s;
        s.tasks = &tasks;
        s.readerProgram = readerProgram();
        return s;
    }

    wj::test::ScriptedMessageService messages;
    Tasks tasks;
};

} // namespace wj::closing::test
