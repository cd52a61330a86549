/*
 * Checks that notes are kept per operator and day, that reminders are the flagged part of a day's
 * notes, and that input which cannot be placed is refused without leaving a row. The fixture logs
 * in, then points a Notebook at that login's system database and at the operator table; a notebook
 * that was not given a database refuses to add.
 */
#include "platform/portal/notebook.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class NotebookTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"PC-A"_s);
        ASSERT_TRUE(m_notebook.SetDatabase(m_login->SysDatabaseName())) << m_notebook.lastError().toStdString();
        ASSERT_TRUE(m_notebook.SetUserTable(u"UA_User"_s));
    }
    // Declared before the notebook, so it is destroyed after it and the login outlives the object
    // that was opened through it.
    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::portal::Notebook m_notebook;
};

TEST_P(NotebookTest, NotesBelongToAnOperatorAndADay)
{
    const QDate day(2024, 3, 15);
    // The suite names the operator by name; the id works too.
    ASSERT_TRUE(m_notebook.add(u"用户clerk"_s, day, u"发放三月工资\n带上回单"_s, true));
    ASSERT_TRUE(m_notebook.add(u"clerk"_s, day, u"核对社保"_s, false));
    ASSERT_TRUE(m_notebook.add(u"用户clerk"_s, day.addDays(1), u"下周"_s, true));
    ASSERT_TRUE(m_notebook.add(u"用户sup"_s, day, u"别人的"_s, true));

    const auto notes = m_notebook.notesOn(u"用户clerk"_s, day);
    // Of the four notes one is for the next day and one for another operator, which leaves two, in
    // the order they were added.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].text, u"发放三月工资\n带上回单"_s);
    EXPECT_TRUE(notes[0].remind);
    EXPECT_EQ(notes[0].date, day);
    EXPECT_EQ(notes[1].text, u"核对社保"_s);

    const auto due = m_notebook.remindersOn(u"用户clerk"_s, day);
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].id, notes[0].id);

    // Setting the flag turns the second note into a reminder, so the count rises from 1 to 2.
    ASSERT_TRUE(m_notebook.update(notes[1].id, u"核对社保和公积金"_s, true));
    EXPECT_EQ(m_notebook.remindersOn(u"clerk"_s, day).size(), 2);
    ASSERT_TRUE(m_notebook.remove(notes[0].id));
    // The note is already gone, and removing an id that does not exist reports failure.
    EXPECT_FALSE(m_notebook.remove(notes[0].id));
    EXPECT_EQ(m_notebook.notesOn(u"clerk"_s, day).size(), 1);
}

TEST_P(NotebookTest, RefusesWhatItCannotPlace)
{
    EXPECT_FALSE(m_notebook.add(u"无此人"_s, QDate(2024, 1, 1), u"x"_s, false));
    EXPECT_FALSE(m_notebook.lastError().isEmpty());
    EXPECT_TRUE(m_notebook.notesOn(u"无此人"_s, QDate(2024, 1, 1)).isEmpty());
    EXPECT_FALSE(m_notebook.add(u"clerk"_s, QDate(), u"x"_s, false));
    // The argument has to be a table name alone; anything appended to it is refused.
    EXPECT_FALSE(m_notebook.SetUserTable(u"UA_User; DROP TABLE UA_User"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Notebook"_s), 0);

    wj::portal::Notebook unopened;
    EXPECT_FALSE(unopened.add(u"clerk"_s, QDate(2024, 1, 1), u"x"_s, false));
    wj::test::TempDir elsewhere;
    EXPECT_FALSE(unopened.SetDatabase(elsewhere.file(u"not-a-system.db"_s)));
}

WJ_INSTANTIATE_DB_TEST(NotebookTest);

} // namespace
