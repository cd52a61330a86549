/*
 * Checks what each personnel write does to the month's calculated and summed marks, and that a
 * month closed by another workstation takes no write at all. MonthMarksTest sets the marks, runs
 * the writers through small helpers that bring their different results to one Status, and compares
 * the marks afterwards. ClosedMonthWriteTest adds a second connection that closes March while a
 * writer is under way, then compares the refusal text and a dump of the tables. The cases of the
 * marks test build on one another in one database, so their order matters.
 */
#include "personnel/batchadd.h"
#include "personnel/personfile.h"
#include "personnel/personfilestore.h"
#include "personnel/psncopy.h"
#include "personnel/psncopystore.h"
#include "personnel/psnreplace.h"
#include "personnel/psnreplacestore.h"
#include "personnel/tests/personnelfixture.h"
#include "platform/text/gbktext.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {

// Every personnel write that changes the month's rows, their departments,
// categories or pay flags, or the tax flags the calculation reads: March is
// calculated and summed before it.
class MonthMarksTest : public PersonnelTest
{
protected:
    // A fatal failure in the base SetUp only leaves that function, so it is asked for here before
    // the database is used.
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        // February is marked as well, to tell a write that clears only March from one that reaches
        // an earlier month.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 2);
    }

    // What a writer told: an error when it wrote nothing.
    using Told = Status;
    // A closed month comes back as a successful Result with monthClosed set. It is turned into an
    // error here, or a write that did nothing would look like a success.
    static Told told(const Result<shell::MonthWritten>& written)
    {
        if (!written.ok())
            return written.error();
        if (written->monthClosed)
            return Error{ErrorKind::Refused, shell::monthAlreadyClosedText(), {}};
        return {};
    }
    // MonthClosed gets the same text as in the other overload, so that a test can compare refusals
    // without knowing which writer gave them; other outcomes short of Saved pass on their own
    // failure.
    static Told told(const SaveOutcome& out)
    {
        if (out.kind == SaveOutcome::Kind::MonthClosed)
            return Error{ErrorKind::Refused, shell::monthAlreadyClosedText(), {}};
        if (out.kind != SaveOutcome::Kind::Saved)
            return out.failure;
        return {};
    }

    // The card's save of 0001 张三 as read, changed by edit.
    Told card(const std::function<void(PersonRecord&)>& edit)
    {
        // The person is read anew on each call, so the save differs from the stored state by the
        // edit alone, whatever earlier cases changed. That matters because the marks depend on
        // which fields differ.
        PersonStore store(db());
        Result<PersonRecord> p = store.read(u"001"_s, 3, u"0001"_s, u"张三"_s);
        if (!p.ok())
            return p.error();
        PersonSave s;
        s.category = u"001"_s;
        s.month = 3;
        s.accYear = 2025;
        s.period = 3;
        // The stored number and name tell the save whose row it replaces, apart from what the
        // edited person now holds.
        s.storedNumber = u"0001"_s;
        s.storedName = u"张三"_s;
        s.person = p.value();
        edit(s.person);
        return told(store.save(s));
    }
    Told newPerson() { return told(addPerson(db(), u"0005"_s, u"孙五"_s, u"02"_s, 2)); }
    static BatchContext batchContext()
    {
        BatchContext c;
        c.category = u"001"_s;
        c.accYear = 2025;
        c.month = 3;
        c.psnLen = 4;
        return c;
    }
    // Goes straight to the store, past the checks of BatchAdd, so the marks are shown to be the
    // store's own work.
    Told batch()
    {
        const BatchContext c = batchContext();
        BatchRow row;
        row.code = u"0006"_s;
        row.name = u"周一"_s;
        row.deptCode = u"01"_s;
        return told(BatchStore(db()).insert(c, row, 1, {}));
    }
    Told import()
    {
        FileWrite w;
        w.add = true;
        w.number = u"0007"_s;
        w.name = u"吴七"_s;
        w.deptCode = u"01"_s;
        w.gradeId = 1;
        return told(PersonFileStore(db()).write(FileScope{u"001"_s, 2025, 3, 3, {}}, {w}));
    }
    Told copy()
    {
        CopyPerson p;
        // The values in psn match psnColumns by position, five of each. The person comes from
        // category 002 but the write names 001, and the test looks for the March row of 0008
        // there.
        p.psnColumns = {u"cWjGradeNum"_s, u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_num"_s, u"iPsnGrd_id"_s};
        p.psn = {u"002"_s, u"0008"_s, u"郑八"_s, u"01"_s, 1};
        p.month = {u"0008"_s, u"郑八"_s, u"01"_s, 1, 2025, 3, 3, 0, 0, u"01"_s};
        return told(PsnCopyStore(db()).write({u"001"_s, 3, 2025}, {p}, {CopyWrite{0, false, false}}, {}));
    }
    Told replace(ReplaceTarget target, const QVariant& value)
    {
        // The extra number is 0 because no case here replaces an extra column. The query has just
        // category and month, so it reaches all persons of the month who are not transferred out.
        return told(PsnReplaceStore(db()).write(ListQuery{u"001"_s, 3}, 2025, target, 0, value));
    }
    Told remove(const QString& number, const QString& name)
    {
        return told(PersonStore(db()).remove({u"001"_s, 3, 2025}, number, name));
    }

    // Whether 0001 张三's March row has the flag set.
    int flagOf0001(const QString& column)
    {
        // COALESCE makes a NULL flag count as not set, so the result is 1 or 0 for the one March
        // row.
        return count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = '0001'"
                     " AND COALESCE("_s
                     + column + u", 0) <> 0"_s);
    }
    // The category is not part of the condition. A number held in two categories would be counted
    // in both, as 0001 is once ClosedMonthWriteTest has set up its second category.
    int personFlag(const QString& column, const QString& number = u"0001"_s)
    {
        return count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = ? AND COALESCE("_s + column + u", 0) <> 0"_s,
                     {number});
    }
    int marchRowsOf(const QString& number)
    {
        return count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = ?"_s,
                     {number});
    }
    // Covers every month and the person row too, so 0 means that nothing of the person is left in
    // the category.
    int rowsOf(const QString& number)
    {
        return count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = ?"_s, {number})
               + count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = ?"_s, {number});
    }
};

TEST_P(MonthMarksTest, EveryWriteOfTheMonthsRowsClearsItsMarksWithTheWrite)
{
    // 李四 has a February row too: his deletion changes what both months counted.
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth)"
        " VALUES ('001', '0002', '李四', '02', 2, 2025, 2, 2)"_s);
    struct Case
    {
        const char* writer;
        std::function<Told()> write;
        // Checked beside the marks, because cleared marks alone would not show that the write
        // itself took place.
        std::function<bool()> kept; // the write is there
        bool clears;
        bool clearsFebruary = false;
    };
    // The cases run in this order on the same data. Transferring 0001 out takes him from the reach
    // of the later replaces, which therefore look at 0002, and the deletion of 0002 has to come
    // last because those replaces need him.
    const Case cases[] = {
        {"card: new person", [&] { return newPerson(); }, [&] { return marchRowsOf(u"0005"_s) == 1; }, true},
        {"card: pay stopped", [&] { return card([](PersonRecord& p) { p.stopped = true; }); },
         [&] { return flagOf0001(u"bTFBZ"_s) == 1; }, true},
        {"card: transferred out", [&] { return card([](PersonRecord& p) { p.transferred = true; }); },
         [&] { return flagOf0001(u"bDCBZ"_s) == 1; }, true},
        {"card: department", [&] { return card([](PersonRecord& p) { p.deptCode = u"02"_s; }); },
         [&] {
             return count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = '0001' AND cDept_Num = '02'"_s)
                 == 1;
         },
         true},
        // The calculation reads both tax flags of the person file.
        {"card: not taxed", [&] { return card([](PersonRecord& p) { p.taxed = false; }); },
         [&] { return personFlag(u"bTaxBz"_s) == 0; }, true},
        {"card: foreigner", [&] { return card([](PersonRecord& p) { p.foreign = true; }); },
         [&] { return personFlag(u"bForeign"_s) == 1; }, true},
        // The memo is no part of the month's figures: the month stays vouched for.
        {"card: memo only", [&] { return card([](PersonRecord& p) { p.memo = u"新备注"_s; }); },
         [&] { return count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001' AND cMemo = '新备注'"_s) == 1; },
         false},
        {"batch addition", [&] { return batch(); }, [&] { return marchRowsOf(u"0006"_s) == 1; }, true},
        {"import: new person", [&] { return import(); }, [&] { return marchRowsOf(u"0007"_s) == 1; }, true},
        {"copy from another category", [&] { return copy(); }, [&] { return marchRowsOf(u"0008"_s) == 1; }, true},
        // 0001 is transferred out by now: the replaces reach 李四, whose pay is stopped.
        {"replace: pay resumed", [&] { return replace(ReplaceTarget::Stopped, 0); },
         [&] {
             // Compares with 0 directly, so a flag left NULL would not count as resumed.
             return count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = '0002' AND bTFBZ = 0"_s) == 1;
         },
         true},
        {"replace: taxed", [&] { return replace(ReplaceTarget::Taxed, 1); },
         [&] { return personFlag(u"bTaxBz"_s, u"0002"_s) == 1; }, true},
        {"replace: Chinese", [&] { return replace(ReplaceTarget::Foreign, 0); },
         [&] { return personFlag(u"bForeign"_s, u"0002"_s) == 0; }, true},
        {"replace: entry date", [&] { return replace(ReplaceTarget::InTime, QDate(2020, 1, 1)); },
         [&] { return count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0002' AND dInTime IS NOT NULL"_s) == 1; },
         false},
        {"deletion", [&] { return remove(u"0002"_s, u"李四"_s); }, [&] { return rowsOf(u"0002"_s) == 0; }, true, true},
    };
    // Lives through all the cases. The expected 1 after each clearing write holds only because
    // take starts the count again.
    wj::test::MarksTakenHeard heard(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // Both months are marked again before each case, since the one before may have cleared
        // them; otherwise "0 0" could be left over from an earlier write.
        for (int month : {2, 3}) {
            ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, month, true));
            ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, month, true));
        }
        const Told written = c.write();
        ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.clears ? u"0 0"_s : u"1 1"_s);
        // One notice for one write, not for one month: the deletion clears February and March and
        // is still heard once.
        EXPECT_EQ(heard.take(), c.clears ? 1 : 0) << "the session is told when the marks went";
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 2), c.clearsFebruary ? u"0 0"_s : u"1 1"_s);
    }
}

// The marks go with the write: marks that cannot be cleared keep the write out.
TEST_P(MonthMarksTest, ACardSaveWhoseMarksCannotBeClearedWritesNothing)
{
    // Only the update of the marks is made to fail. The save must then take back its change to the
    // pay flag as well, so the flag stays 0 and the marks stay "1 1".
    refuse(u"UPDATE"_s, u"WA_State"_s);
    EXPECT_FALSE(card([](PersonRecord& p) { p.stopped = true; }).ok());
    EXPECT_EQ(flagOf0001(u"bTFBZ"_s), 0);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s);
}

// Another workstation closes March while a writer is on its way: its own
// question, or the moment between its reading and its save. Every writer
// refuses the closed month and writes nothing; the month-end's write to the
// category row goes through a connection of its own.
class ClosedMonthWriteTest : public MonthMarksTest
{
protected:
    void SetUp() override
    {
        MonthMarksTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The copy's source: a 张三 of the same number, whom the copy asks about.
        auto& b = builder();
        // March is open in 002 too, so only the closing of 001 can stop the copy.
        b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
        b.department(u"01"_s, u"办公室"_s);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        // A second connection to the same database, so the closing is seen by the writer as
        // another session's change and is no part of its own transaction.
        ASSERT_TRUE(scratch().open(m_other));
    }

    // The other workstation's month-end of March, as the category row holds it.
    void closeMarchElsewhere()
    {
        // A month up to iLastMonth counts as closed, so 3 closes March, and the loop's 2 opens it
        // again.
        ASSERT_TRUE(m_other.execute(u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '001'"_s))
            << m_other.lastError().toStdString();
    }
    // Everything a writer could have touched, as text.
    QString tables()
    {
        // The dump leaves WA_account out, so the closing itself does not show as a difference. The
        // bar after each value keeps neighbours apart: 1 and 23 would otherwise read like 12 and
        // 3.
        QString out;
        for (const QString& sql : {u"SELECT cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, bTaxBz, bForeign, dInTime,"
                                   " cMemo FROM WA_psn ORDER BY cPsn_Num, cPsn_Name"_s,
                                   u"SELECT iMonth, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, bTFBZ, bDCBZ"
                                   " FROM WA_WjData ORDER BY iMonth, cPsn_Num, cPsn_Name"_s,
                                   u"SELECT iMonth, bCalBZ, bSumBZ FROM WA_State ORDER BY iMonth"_s}) {
            const Result<db::Rows> rows = db().rows(sql);
            // A failing query would add the same nothing to both dumps and let them compare equal,
            // so the failure is reported here.
            EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
            for (const QList<QVariant>& r : rows.valueOr())
                for (const QVariant& v : r)
                    out += v.toString() + u'|';
            out += u'\n';
        }
        return out;
    }

    db::SuiteDatabase m_other;
};

TEST_P(ClosedMonthWriteTest, EveryWriterRefusesAMonthClosedElsewhereAndWritesNothing)
{
    struct Case
    {
        const char* writer;
        // Runs the writer; the month-end elsewhere happens inside, where the writer gives way.
        std::function<QString()> refusal;
    };
    const QString closed = shell::monthAlreadyClosedText();
    // A write that went through gives an empty text, which cannot equal the expected refusal, so
    // the case fails.
    const auto refusalOf = [](const Told& t) { return t.ok() ? QString() : t.error().text(); };
    // The card's save lock is the last thing the card waits for before writing.
    struct ClosingLock final : SaveLock
    {
        std::function<void()> closing;
        bool take() override
        {
            // The month is closed first and the lock granted afterwards, so the card goes on to
            // its save with a month that was still open when the card was opened.
            closing();
            return true;
        }
        void release() override {}
    };
    const auto cardSave = [&](CardMode mode, const std::function<void(CardEntry&)>& edit) {
        PersonStore store(db());
        PersonCard card(store, cardContext(), mode);
        EXPECT_TRUE(card.open().ok());
        CardEntry e = mode == CardMode::Add ? newEntry() : CardEntry{};
        // An edit starts from the stored values of 0001 typed in by hand, and the case then
        // changes one field of them.
        if (mode == CardMode::Edit) {
            e.number = u"0001"_s;
            e.name = u"张三"_s;
            e.deptCode = u"01"_s;
            e.gradeId = 1;
        }
        edit(e);
        ClosingLock lock;
        lock.closing = [&] { closeMarchElsewhere(); };
        const PersonCard::SaveResult r = card.save(e, lock, u"0001"_s, u"张三"_s);
        EXPECT_FALSE(r.saved);
        // Without a message the text is empty and the comparison in the loop fails, so a silent
        // refusal is noticed.
        return r.message ? r.message->text : QString();
    };
    // The memo case matters although a memo clears no marks: the refusal of a closed month must
    // not depend on whether the write touches the month's figures.
    const Case cases[] = {
        {"card: new person", [&] { return cardSave(CardMode::Add, [](CardEntry&) {}); }},
        {"card: pay stopped", [&] { return cardSave(CardMode::Edit, [](CardEntry& e) { e.stopped = true; }); }},
        {"card: memo only", [&] { return cardSave(CardMode::Edit, [](CardEntry& e) { e.memo = u"备注"_s; }); }},
        {"batch addition",
         [&] {
             // The addition asks nothing on its way, so the month is closed before it starts. The
             // line itself is valid, so the closed month is the reason left for refusing it.
             closeMarchElsewhere();
             BatchRow row;
             row.ticked = true;
             row.code = u"0006"_s;
             row.name = u"周一"_s;
             row.deptCode = u"01"_s;
             row.grade = u"工人"_s;
             BatchStore store(db());
             const BatchAdd::Outcome out = BatchAdd(store, batchContext()).addChosen({row}, {});
             EXPECT_EQ(out.kind, BatchAdd::Outcome::Kind::MonthClosed);
             return out.message();
         }},
        // The import asks whether an existing person is overwritten: the other
        // workstation closes the month while the question is open.
        {"import",
         [&] {
             PersonFileStore store(db());
             const QString file =
                 u"2025-03-20\r\nFalse,False,001,0001,张三,01,工人,62220001,,,新备注,False,True,工商银行,,555,110101\r\n"_s;
             // The file names 0001 张三, who exists, and so the import asks before overwriting.
             // Answering yes after the closing sends it on to the write.
             const ImportOutcome out = PersonFile(store, fileContext()).importBytes(
                 u"psn.txt"_s, text::toGbk(file), [&](const QString&) {
                     closeMarchElsewhere();
                     return true;
                 });
             EXPECT_EQ(out.kind, ImportOutcome::Kind::Refused);
             return out.text;
         }},
        // The copy asks about a person of the same number.
        {"copy",
         [&] {
             PsnCopyStore store(db());
             CopyCondition condition;
             condition.source = u"002"_s;
             const PsnCopy::Outcome out =
                 PsnCopy(store, CopyContext{u"001"_s, 3, shell::AuthList::all(), shell::AuthList::all(), 2025})
                     .run(condition, false,
                          [&](const CopyQuestion&) {
                              // The month closes while the question about 0001 is open, and
                              // Confirm lets the copy go on to its write, which must refuse.
                              closeMarchElsewhere();
                              return CopyFormat::Confirm;
                          },
                          [](const QString&) {});
             EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::MonthClosed);
             return out.message();
         }},
        // The replace asks "数据替换后不可恢复，确认吗！" first.
        {"replace",
         [&] {
             PsnReplaceStore store(db());
             ReplaceContext c;
             c.category = u"001"_s;
             c.month = 3;
             c.accYear = 2025;
             c.bizDate = QDate(2025, 3, 20);
             PsnReplace::Request request;
             request.entries = replaceEntries({});
             // The entry is looked up by its target, so the case does not depend on its position
             // in the list.
             for (int i = 0; i < request.entries.size(); ++i)
                 if (request.entries[i].target == ReplaceTarget::Stopped)
                     request.entry = i;
             request.text = u"是"_s;
             const PsnReplace::Outcome out = PsnReplace(store, c).run(
                 request,
                 [&] {
                     closeMarchElsewhere();
                     return true;
                 },
                 nullptr);
             EXPECT_EQ(out.kind, PsnReplace::Outcome::Kind::MonthClosed);
             return out.message();
         }},
        // The list asks "是否删除当前人员信息？" first.
        {"deletion",
         [&] {
             PersonStore store(db());
             PersonList list(store, listContext());
             EXPECT_TRUE(list.prepare().ok());
             EXPECT_TRUE(list.open().ok());
             int line = 0;
             for (int i = 0; i < list.count(); ++i)
                 if (list.rows().at(i).number == u"0002"_s)
                     line = i + 1;
             EXPECT_EQ(list.deletePerson(
                           line,
                           [&] {
                               closeMarchElsewhere();
                               return true;
                           },
                           nullptr),
                       PersonList::DeleteOutcome::MonthClosed);
             return list.lastError();
         }},
        {"copy store, between the reading and the save",
         [&] {
             // The rows handed to the store are built in the helper, as if read before the
             // closing. No question or outer check stands between, so the store alone has to
             // refuse.
             closeMarchElsewhere();
             return refusalOf(copy());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // The case before left March closed, so it is opened again first. The snapshot follows,
        // and has to be taken before the writer runs.
        ASSERT_TRUE(m_other.execute(u"UPDATE WA_account SET iLastMonth = 2 WHERE cWjGradeNum = '001'"_s));
        const QString before = tables();
        EXPECT_EQ(c.refusal(), closed);
        EXPECT_EQ(tables(), before) << "nothing written, no mark taken";
    }
}

WJ_INSTANTIATE_DB_TEST(MonthMarksTest);
// The derived fixture needs its own line: tests belong to the suite they name, so those of
// MonthMarksTest are not run again under this one.
WJ_INSTANTIATE_DB_TEST(ClosedMonthWriteTest);

} // namespace wj::personnel::test
