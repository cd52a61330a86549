#pragma once

#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QSettings>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace wj::shell::test {

// Points the per-user settings at a folder of the test's own.
class ScratchSettings
{
public:
    // QSettings::setPath works for the whole process, and only on settings objects created
    // afterwards, so this object has to come first.
    ScratchSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path()); }
    QString path() const { return m_dir.path(); }

private:
    wj::test::TempDir m_dir;
};

class AllowingGate : public TaskGate
{
public:
    bool TaskBegin(const QString& id) override
    {
        begun.append(id);
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        ended.append(id);
        return true;
    }
    // Rights are granted unless the test has put the id into noRight, while TaskBegin does not
    // look at that set.
    bool HasRight(const QString& id) override { return !noRight.contains(id); }
    QStringList begun;
    QStringList ended;
    QSet<QString> noRight;
};

class ListMirror : public MenuMirror
{
public:
    void SetMenuVisible(const QString& id, bool enabled) override { calls.append({id, enabled}); }
    QList<std::pair<QString, bool>> calls;
};

// A main window over a blank login, with every task allowed and the portal's
// menu mirrored into a list.
class MainWindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<MDIMain> makeMain()
    {
        auto main = std::make_unique<MDIMain>(login, login, grade);
        // The window gets bare pointers to fixture members, so it must be destroyed before the
        // fixture, as a local of the test is.
        main->setTaskGate(&gate);
        main->setMenuMirror(&mirror);
        return main;
    }

    ScratchSettings settings;
    wj::test::ScriptedMessageService messages;
    LoginContext login;
    Grade grade;
    AllowingGate gate;
    ListMirror mirror;
};

} // namespace wj::shell::test
