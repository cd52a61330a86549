/*
 * Checks the folder dialog against made-up volumes and a real temporary folder tree, so the drive
 * rules do not depend on the machine. Message boxes are scripted: each expect has to stand before
 * the step that raises the message, and verify() at the end finds those that never came.
 */
#include "tax/ui/frmopendir.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;

namespace wj::tax::test {
namespace {

using Kind = FolderVolume::Kind;

class FolderPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"甲/乙"_s));
        // The tests address volumes by position: 0 is C:, 1 the temporary folder, 2 removable, 3
        // network and 4 a fixed one not ready.
        volumes = {{u"/"_s, u"C:"_s, Kind::Fixed, true},
                   {dir.path(), dir.path(), Kind::Fixed, true},
                   {u"/media/cd"_s, u"/media/cd"_s, Kind::Removable, true},
                   {u"/mnt/net"_s, u"/mnt/net"_s, Kind::Network, true},
                   {u"/mnt/off"_s, u"/mnt/off"_s, Kind::Fixed, false}};
    }

    wj::test::TempDir dir;
    QList<FolderVolume> volumes;
    ScriptedMessageService messages;
};

TEST_F(FolderPickerTest, OffersFixedVolumesAndAnswersTheChoice)
{
    frmOpenDir d(volumes, nullptr);
    d.cRefAccPath = dir.file(u"甲"_s);
    d.show();
    EXPECT_EQ(d.windowTitle(), u"文件存放路径"_s);
    // Both "/" and the temporary folder contain the start path; the closer one must be picked.
    EXPECT_EQ(d.lstDriver()->currentText(), dir.path());
    EXPECT_EQ(d.currentFolder(), dir.file(u"甲"_s));
    ASSERT_EQ(d.lstDirectory()->count(), 2); // ".." and 乙
    EXPECT_EQ(d.lstDirectory()->item(1)->text(), u"乙"_s);
    EXPECT_FALSE(d.findChild<QPushButton*>(u"cmdHelp"_s)->isVisible());
    wj::test::screenshot(d, u"frmOpenDir"_s);

    // Removable and network volumes snap back to C:; a fixed one not ready says so and stays.
    for (int index : {2, 3}) {
        d.lstDriver()->setCurrentIndex(index);
        d.driveChanged(index);
        EXPECT_EQ(d.lstDriver()->currentText(), u"C:"_s) << index;
    }
    // Starts from volume 1, since from C: staying put could not be told from falling back to C:.
    d.driveChanged(1);
    messages.expect(u"/mnt/off驱动器不可得到。"_s, Answer::Ok).withTitle(u"创建账套"_s);
    d.driveChanged(4);
    EXPECT_EQ(d.lstDriver()->currentText(), dir.path());
    EXPECT_EQ(d.currentFolder(), dir.path());

    d.enterFolder(dir.file(u"甲/乙"_s));
    d.findChild<QPushButton*>(u"cmdOk"_s)->click();
    EXPECT_EQ(d.cRefAccPath, dir.file(u"甲/乙"_s));
    EXPECT_TRUE(messages.verify());
}

TEST_F(FolderPickerTest, CancelAnswersEmptyAndAVolumeNotReadyFallsBackToC)
{
    {
        frmOpenDir d(volumes, nullptr);
        d.cRefAccPath = dir.path();
        d.show();
        // The path was preset, so the empty answer shows that Cancel clears it.
        d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        EXPECT_EQ(d.cRefAccPath, QString());
    }
    frmOpenDir d(volumes, nullptr);
    d.cRefAccPath = u"/mnt/off/data"_s;
    // Scripted before show(), because opening on the unready volume already raises the message.
    // With no earlier volume to stay on, the dialog goes to C:, whose root is "/".
    messages.expect(u"/mnt/off驱动器不可得到。"_s, Answer::Ok);
    d.show();
    EXPECT_EQ(d.lstDriver()->currentText(), u"C:"_s);
    EXPECT_EQ(d.currentFolder(), u"/"_s);
    EXPECT_TRUE(messages.verify());
}

} // namespace
} // namespace wj::tax::test
