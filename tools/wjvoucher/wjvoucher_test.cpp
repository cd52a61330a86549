#include "platform/portal/portalservices.h"
#include "platform/portal/serverlocation.h"
#include "platform/portal/systemadmin.h"
#include "platform/suite/demodata.h"
#include "setup/categoryenv.h"
#include "setup/categoryopen.h"
#include "shell/grade.h"
#include "shell/notifier.h"
#include "shell/session.h"
#include "testsupport/dbfixture.h"
#include "testsupport/portalfixture.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdir.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

using Outcome = wj::test::ProgramOutcome;

Outcome wjvoucher(const QStringList& args, const QString& failpoint = {})
{
    return wj::test::runProgram(QStringLiteral(WJ_VOUCHER_PROGRAM), args, failpoint);
}

Outcome wjledger(const QStringList& args)
{
    return wj::test::runProgram(QStringLiteral(WJ_LEDGER_PROGRAM), args);
}

Outcome wjclose(const QStringList& args)
{
    return wj::test::runProgram(QStringLiteral(WJ_CLOSE_PROGRAM), args);
}

QString data(const QString& name)
{
    return wj::test::testData(u"allocation"_s, u"voucher/"_s + name);
}

QString expected(const QString& name)
{
    return wj::test::readText(data(name));
}

// The printed tables by name: each a list of rows, each a map by column.
using Table = QList<QHash<QString, QString>>;
QHash<QString, Table> tables(const QString& csv)
{
    QHash<QString, Table> out;
    QString name;
    QStringList header;
    for (const QString& line : csv.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"# "_s)) {
            name = line.mid(2);
            header.clear();
            out[name];
        } else if (header.isEmpty()) {
            header = line.split(u',');
        } else {
            const QStringList fields = line.split(u',');
            QHash<QString, QString> row;
            for (qsizetype i = 0; i < header.size() && i < fields.size(); ++i)
                row.insert(header[i], fields[i]);
            out[name] << row;
        }
    }
    return out;
}

// In cents, to add amounts exactly.
qint64 cents(const QString& amount)
{
    return qRound64(amount.toDouble() * 100);
}

class WjvoucherTest : public wj::test::PortalTest
{};

const QString kScenario = u"three.json"_s;

TEST_P(WjvoucherTest, MakesSavesAndLeavesWhatWasNotSaved)
{
    const QStringList at{u"--server"_s, server()};
    const Outcome made = wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(made.out.toStdString(), expected(u"three.make1.csv"_s).toStdString()) << "the same tables on either backend";

    // Made once is made: the next make of the type finds nothing left to make.
    const Outcome again = wjvoucher(at + QStringList{u"--no-load"_s, data(kScenario), u"make"_s, u"1"_s});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err.trimmed(), u"无可制单数据！"_s);
    EXPECT_EQ(again.out, made.out);

    // A batch with nothing saved leaves the tables as they were and its links unused.
    const Outcome unsaved =
        wjvoucher(at + QStringList{u"--no-load"_s, u"--save"_s, u"none"_s, data(kScenario), u"batch"_s});
    ASSERT_EQ(unsaved.exitCode, 0) << unsaved.err.toStdString();
    EXPECT_EQ(unsaved.out, made.out);

    // Type 2 was offered under link 2 by that batch; saved now under the next link.
    const Outcome batch = wjvoucher(at + QStringList{u"--no-load"_s, data(kScenario), u"batch"_s});
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    EXPECT_EQ(batch.out.toStdString(), expected(u"three.batch.csv"_s).toStdString());
}

// The scenario's month loaded as not calculated, or calculated and not summed:
// neither 制单 nor 批制 books it, each exits 1 with the month's warning.
TEST_P(WjvoucherTest, AMonthNotCalculatedOrNotSummedIsRefusedAndNothingBooked)
{
    const struct
    {
        const char* key;
        QString message;
    } cases[] = {
        {"calculated",
         u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s},
        {"summed", u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        wj::test::TempDir dir;
        const QString file =
            wj::test::scenarioWith(data(kScenario), {{QString::fromLatin1(c.key), false}}, dir.path());
        ASSERT_FALSE(file.isEmpty());
        const QStringList at{u"--server"_s, serverNamed(QString::fromLatin1(c.key))};
        for (const QStringList& args :
             {at + QStringList{file, u"make"_s, u"1"_s}, at + QStringList{u"--no-load"_s, file, u"batch"_s}}) {
            const Outcome refused = wjvoucher(args);
            EXPECT_EQ(refused.exitCode, 1) << args.join(u' ').toStdString();
            EXPECT_EQ(refused.err.trimmed(), c.message.trimmed()) << args.join(u' ').toStdString();
            const QHash<QString, Table> t = tables(refused.out);
            EXPECT_TRUE(t.value(u"WA_WjFT"_s).isEmpty());
            EXPECT_TRUE(t.value(u"GL_accvouch"_s).isEmpty());
            EXPECT_TRUE(t.value(u"WA_FTPending"_s).isEmpty());
        }
    }
}

TEST_P(WjvoucherTest, ASubjectMissingFromTheChartRefusesAndWritesNothing)
{
    const QStringList at{u"--server"_s, server()};
    const Outcome refused = wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"3"_s});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.trimmed(), u"科目“660299”不在科目表中，不能制单！"_s);
    const QHash<QString, Table> t = tables(refused.out);
    EXPECT_TRUE(t.value(u"WA_WjFT"_s).isEmpty());
    EXPECT_TRUE(t.value(u"GL_accvouch"_s).isEmpty());
    EXPECT_TRUE(t.value(u"WA_FTPending"_s).isEmpty());
}

// Killed at any failpoint, a run leaves the account as before, or a dead
// run's pending links that the next run of another workstation removes, or
// its saved voucher whole with its rows.
TEST_P(WjvoucherTest, AKilledRunLeavesNothingHalfMade)
{
    QStringList failpoints;
    for (const QString& f : wjvoucher({u"--list-failpoints"_s}).out.split(u'\n', Qt::SkipEmptyParts))
        if (f.startsWith(u"voucher."_s))
            failpoints << f;
    ASSERT_EQ(failpoints.size(), 6);
    for (const QString& command : {u"make"_s, u"batch"_s})
        for (const QString& failpoint : failpoints) {
            SCOPED_TRACE(QString(command + u' ' + failpoint).toStdString());
            const QString where = serverNamed(command + u'_' + QString(failpoint).replace(u'.', u'_'));
            const QStringList at{u"--server"_s, where};
            const QStringList what = command == u"make"_s ? QStringList{data(kScenario), command, u"1"_s}
                                                          : QStringList{data(kScenario), command};
            const Outcome killed = wjvoucher(at + what, failpoint);
            EXPECT_TRUE(killed.crashed) << "not killed: " << killed.err.toStdString();

            const Outcome next = wjvoucher(at + QStringList{u"--no-load"_s, u"--workstation"_s, u"另一台"_s} + what);
            const QHash<QString, Table> t = tables(next.out);
            EXPECT_TRUE(t.value(u"WA_FTPending"_s).isEmpty()) << next.out.toStdString();
            // Every row belongs to a saved voucher, every voucher equals its rows,
            // and each department is made once.
            QHash<QString, qint64> rows, ledger;
            for (const auto& r : t.value(u"WA_WjFT"_s))
                rows[r.value(u"cPZid"_s)] += cents(r.value(u"yJT_money"_s));
            for (const auto& r : t.value(u"GL_accvouch"_s))
                ledger[r.value(u"coutno_id"_s)] += cents(r.value(u"md"_s));
            EXPECT_EQ(rows, ledger) << next.out.toStdString();
            qint64 total = 0;
            for (qint64 v : rows)
                total += v;
            EXPECT_EQ(total, command == u"make"_s ? 900000 : 900000 + 126000) << next.out.toStdString();
            // All saved before the kill: nothing is left to make.
            const bool allSaved = failpoint == u"voucher.closing"_s ||
                                  (failpoint == u"voucher.saved"_s && command == u"make"_s);
            EXPECT_EQ(next.exitCode, allSaved ? 1 : 0) << next.err.toStdString();
        }
}

// The ledger's marks on a voucher wjvoucher saved: each goes on and off again,
// and none while another run holds the voucher's claim.
TEST_P(WjvoucherTest, TheLedgerMarksASavedVoucherOnlyUnderItsClaim)
{
    const QStringList at{u"--server"_s, server(), u"--year"_s, u"2024"_s};
    const Outcome made = wjvoucher({u"--server"_s, server(), data(kScenario), u"make"_s, u"1"_s});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const auto listed = [&at] {
        const Outcome list = wjledger(at + QStringList{u"list"_s});
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        return tables(u"# ledger\n"_s + list.out).value(u"ledger"_s);
    };
    const Table before = listed();
    ASSERT_EQ(before.size(), 1);
    const QHash<QString, QString> voucher = before.first();
    EXPECT_EQ(voucher.value(u"iperiod"_s), u"3"_s);
    EXPECT_EQ(voucher.value(u"csign"_s), u"记"_s);
    EXPECT_EQ(voucher.value(u"ino_id"_s), u"1"_s);
    EXPECT_EQ(voucher.value(u"coutsysname"_s), u"WA"_s);
    EXPECT_EQ(voucher.value(u"coutno_id"_s), u"1"_s);
    const QStringList number{u"3"_s, u"记"_s, u"1"_s};

    struct Mark
    {
        const char16_t* on;
        const char16_t* off;
        const char16_t* column;
    };
    for (const Mark& m : {Mark{u"audit", u"unaudit", u"ccheck"}, Mark{u"book", u"unbook", u"cbook"},
                          Mark{u"cashier", u"uncashier", u"ccashier"}}) {
        const QString column = QString::fromUtf16(m.column);
        SCOPED_TRACE(column.toStdString());
        const Outcome on = wjledger(at + QStringList{QString::fromUtf16(m.on)} + number);
        ASSERT_EQ(on.exitCode, 0) << on.err.toStdString();
        Table now = listed();
        ASSERT_EQ(now.size(), 1);
        EXPECT_FALSE(now.first().value(column).isEmpty());
        for (const QString& other : {u"ccheck"_s, u"cbook"_s, u"ccashier"_s}) {
            if (other != column) {
                EXPECT_TRUE(now.first().value(other).isEmpty()) << other.toStdString();
            }
        }
        const Outcome off = wjledger(at + QStringList{QString::fromUtf16(m.off)} + number);
        ASSERT_EQ(off.exitCode, 0) << off.err.toStdString();
        EXPECT_EQ(listed(), before);
    }

    // Another run holds the voucher: the mark is refused with the portal's reason.
    {
        const std::unique_ptr<wj::portal::PortalLogin> holder = loginAt(u"另一台"_s);
        ASSERT_TRUE(holder->Task(wj::portal::PortalLogin::TaskBegin,
                                 wj::portal::PortalServices::voucherLockName(3, u"记"_s, 1)))
            << holder->ErrText().toStdString();
        const Outcome refused = wjledger(at + QStringList{u"audit"_s} + number);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_FALSE(refused.err.trimmed().isEmpty());
        EXPECT_EQ(listed(), before);
        holder->Task(wj::portal::PortalLogin::TaskEnd, wj::portal::PortalServices::voucherLockName(3, u"记"_s, 1));
    }
    const Outcome audited = wjledger(at + QStringList{u"audit"_s} + number);
    EXPECT_EQ(audited.exitCode, 0) << audited.err.toStdString();

    // A voucher that is not there, and a command line it cannot read.
    EXPECT_EQ(wjledger(at + QStringList{u"audit"_s, u"3"_s, u"记"_s, u"9"_s}).exitCode, 1);
    for (const QStringList& bad : {QStringList{u"audit"_s, u"13"_s, u"记"_s, u"1"_s}, QStringList{u"stamp"_s},
                                   QStringList{u"list"_s, u"3"_s}})
        EXPECT_EQ(wjledger(at + bad).exitCode, 2) << bad.join(u' ').toStdString();
}

// 删除 and 冲销 from the command line: refused while the ledger's marks or
// another run's claim say no, done otherwise, each whole.
TEST_P(WjvoucherTest, DeletesAndReversesAsTheQueryDoes)
{
    const QStringList at{u"--server"_s, server()};
    const QStringList ledgerAt{u"--server"_s, server(), u"--year"_s, u"2024"_s};
    const QStringList again = at + QStringList{u"--no-load"_s, data(kScenario)};
    ASSERT_EQ(wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s}).exitCode, 0);

    // Another run holds voucher 记-1: neither command changes anything.
    const Outcome before = wjvoucher(again + QStringList{u"reverse"_s, u"1"_s});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_EQ(before.err.trimmed(), u"此凭证未记账，不能作红字冲销。"_s);
    {
        const std::unique_ptr<wj::portal::PortalLogin> holder = loginAt(u"另一台"_s);
        const QString lock = wj::portal::PortalServices::voucherLockName(3, u"记"_s, 1);
        ASSERT_TRUE(holder->Task(wj::portal::PortalLogin::TaskBegin, lock)) << holder->ErrText().toStdString();
        for (const QString& command : {u"delete"_s, u"reverse"_s}) {
            const Outcome held = wjvoucher(again + QStringList{command, u"1"_s});
            EXPECT_EQ(held.exitCode, 1) << command.toStdString();
            EXPECT_FALSE(held.err.trimmed().isEmpty()) << command.toStdString();
            EXPECT_EQ(held.out, before.out) << command.toStdString();
        }
        holder->Task(wj::portal::PortalLogin::TaskEnd, lock);
    }

    // Deleted: the entries voided without link, the rows gone; made again as link 2.
    const Outcome deleted = wjvoucher(again + QStringList{u"delete"_s, u"1"_s});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    QHash<QString, Table> t = tables(deleted.out);
    EXPECT_TRUE(t.value(u"WA_WjFT"_s).isEmpty());
    ASSERT_EQ(t.value(u"GL_accvouch"_s).size(), 6);
    for (const auto& r : t.value(u"GL_accvouch"_s)) {
        EXPECT_EQ(r.value(u"iflag"_s), u"1"_s);
        EXPECT_EQ(r.value(u"coutno_id"_s), QString());
    }
    ASSERT_EQ(wjvoucher(again + QStringList{u"make"_s, u"1"_s}).exitCode, 0);

    // Booked, it is reversed: the red voucher under link 3 with the '11' rows.
    ASSERT_EQ(wjledger(ledgerAt + QStringList{u"book"_s, u"3"_s, u"记"_s, u"2"_s}).exitCode, 0);
    const Outcome booked = wjvoucher(again + QStringList{u"delete"_s, u"2"_s});
    EXPECT_EQ(booked.exitCode, 1);
    EXPECT_EQ(booked.err.trimmed(), u"此凭证已记账，须作红字冲销。"_s);
    const Outcome reversed = wjvoucher(again + QStringList{u"reverse"_s, u"2"_s});
    ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
    EXPECT_EQ(reversed.out.toStdString(), expected(u"three.reversed.csv"_s).toStdString())
        << "the same tables on either backend";
    for (const auto& [command, told] : {std::pair{u"delete"_s, u"此凭证已作过红字冲销。"_s},
                                        std::pair{u"reverse"_s, u"此凭证已作过红字冲销。"_s}}) {
        const Outcome refused = wjvoucher(again + QStringList{command, u"2"_s});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err.trimmed(), told);
        EXPECT_EQ(refused.out, reversed.out);
    }
}

// Two workstations reverse the same booked voucher one after the other: the
// second is refused, and one red voucher stands.
TEST_P(WjvoucherTest, ASecondWorkstationsReversalIsRefused)
{
    const QStringList at{u"--server"_s, server()};
    ASSERT_EQ(wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s}).exitCode, 0);
    ASSERT_EQ(wjledger(QStringList{u"--server"_s, server(), u"--year"_s, u"2024"_s, u"book"_s, u"3"_s, u"记"_s, u"1"_s})
                  .exitCode,
              0);
    const auto reverseAt = [&](const QString& workstation) {
        return wjvoucher(at + QStringList{u"--no-load"_s, u"--workstation"_s, workstation, data(kScenario),
                                          u"reverse"_s, u"1"_s});
    };
    const Outcome first = reverseAt(u"甲"_s);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const Outcome second = reverseAt(u"乙"_s);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err.trimmed(), u"此凭证已作过红字冲销。"_s);
    EXPECT_EQ(second.out, first.out);
    QStringList flags;
    for (const auto& r : tables(second.out).value(u"WA_WjFT"_s))
        flags << r.value(u"cPZid"_s) + u':' + r.value(u"cRedFlag"_s);
    EXPECT_EQ(flags, (QStringList{u"1:1"_s, u"1:1"_s, u"1:1"_s, u"2:11"_s, u"2:11"_s, u"2:11"_s}));
}

// Killed at any failpoint of deleting or reversing, the account is as before
// or as after, and the next run of another workstation leaves no pending link.
TEST_P(WjvoucherTest, AKilledDeletionOrReversalIsBeforeOrAfter)
{
    const QStringList all = wjvoucher({u"--list-failpoints"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    QStringList failpoints;
    for (const QString& f : all)
        if (f.startsWith(u"deletion."_s) || f.startsWith(u"reversal."_s))
            failpoints << f;
    ASSERT_EQ(failpoints.size(), 5);
    for (const QString& failpoint : failpoints) {
        SCOPED_TRACE(failpoint.toStdString());
        const bool deletion = failpoint.startsWith(u"deletion."_s);
        const QString where = serverNamed(u"change_"_s + QString(failpoint).replace(u'.', u'_'));
        const QStringList at{u"--server"_s, where};
        const QStringList again = at + QStringList{u"--no-load"_s, data(kScenario)};
        ASSERT_EQ(wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s}).exitCode, 0);
        if (!deletion)
            ASSERT_EQ(wjledger(QStringList{u"--server"_s, where, u"--year"_s, u"2024"_s, u"book"_s, u"3"_s, u"记"_s,
                                           u"1"_s})
                          .exitCode,
                      0);
        const Outcome killed = wjvoucher(again + QStringList{deletion ? u"delete"_s : u"reverse"_s, u"1"_s}, failpoint);
        EXPECT_TRUE(killed.crashed) << "not killed: " << killed.err.toStdString();

        // The next run, elsewhere, offers the red voucher again unless it was saved.
        const Outcome next = wjvoucher(at + QStringList{u"--no-load"_s, u"--workstation"_s, u"另一台"_s,
                                                        u"--save"_s, u"none"_s, data(kScenario),
                                                        deletion ? u"make"_s : u"reverse"_s, u"1"_s});
        const QHash<QString, Table> t = tables(next.out);
        EXPECT_TRUE(t.value(u"WA_FTPending"_s).isEmpty()) << next.out.toStdString();
        QStringList flags, links;
        for (const auto& r : t.value(u"WA_WjFT"_s)) {
            flags << r.value(u"cRedFlag"_s);
            links << r.value(u"cPZid"_s);
        }
        QStringList ledger;
        for (const auto& r : t.value(u"GL_accvouch"_s))
            ledger << r.value(u"coutno_id"_s) + u':' + r.value(u"iflag"_s);
        if (deletion) {
            // Before: the voucher and its rows as made (make refuses: nothing left to make).
            EXPECT_EQ(next.exitCode, 1) << next.err.toStdString();
            EXPECT_EQ(flags, QStringList(3, QString()));
            EXPECT_EQ(ledger, QStringList(6, u"1:"_s));
        } else if (failpoint == u"reversal.closing"_s) {
            EXPECT_EQ(next.exitCode, 1) << next.err.toStdString();
            EXPECT_EQ(flags, (QStringList{u"1"_s, u"1"_s, u"1"_s, u"11"_s, u"11"_s, u"11"_s}));
            EXPECT_EQ(links, (QStringList{u"1"_s, u"1"_s, u"1"_s, u"2"_s, u"2"_s, u"2"_s}));
            EXPECT_EQ(ledger, QStringList(6, u"1:"_s) + QStringList(6, u"2:"_s));
        } else {
            EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
            EXPECT_EQ(flags, QStringList(3, QString()));
            EXPECT_EQ(ledger, QStringList(6, u"1:"_s));
        }
    }
}

// Run against an office's account the programs take nobody's place: the
// supervisor stays supervisor of every year and keeps 冲销, and no other
// operator's rights change.
TEST_P(WjvoucherTest, TheProgramsLeaveTheSupervisorAndTheOfficesRightsAsTheyWere)
{
    wj::db::SuiteDatabase& sys = admin().database();
    const auto lines = [&sys](const QString& sql) {
        QStringList out;
        const auto rows = sys.rows(sql);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        for (const QList<QVariant>& r : rows.valueOr()) {
            QStringList fields;
            for (const QVariant& v : r)
                fields << v.toString();
            out << fields.join(u' ');
        }
        return out;
    };
    const QString masters = u"SELECT cAcc_Id, iYear, cAcc_Master FROM UA_Account ORDER BY cAcc_Id, iYear"_s;
    const QString theirs = u" WHERE lower(cUser_Id) NOT IN ('wjvoucher', 'wjledger') ORDER BY 1, 2, 3, 4"_s;
    const QString rights = u"SELECT cAcc_Id, iYear, cUser_Id, cAuth_Id FROM UA_HoldAuth"_s + theirs;
    const QString entries = u"SELECT cAcc_Id, iYear, cUser_Id, '' FROM UA_AccUser"_s + theirs;
    const QStringList mastersBefore = lines(masters);
    const QStringList rightsBefore = lines(rights);
    const QStringList entriesBefore = lines(entries);
    ASSERT_TRUE(mastersBefore.contains(u"001 2024 sup"_s)) << mastersBefore.join(u'\n').toStdString();

    const QStringList at{u"--server"_s, server()};
    ASSERT_EQ(wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s}).exitCode, 0);
    ASSERT_EQ(wjledger(at + QStringList{u"--year"_s, u"2024"_s, u"book"_s, u"3"_s, u"记"_s, u"1"_s}).exitCode,
              0);
    const Outcome reversed =
        wjvoucher(at + QStringList{u"--no-load"_s, data(kScenario), u"reverse"_s, u"1"_s});
    ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();

    EXPECT_EQ(lines(masters), mastersBefore);
    EXPECT_EQ(lines(rights), rightsBefore);
    EXPECT_EQ(lines(entries), entriesBefore);
    const std::unique_ptr<wj::portal::PortalLogin> sup = loginAt(u"办公室"_s, u"sup"_s);
    EXPECT_TRUE(sup->IsAccMaster());
    EXPECT_TRUE(sup->Task(wj::portal::PortalLogin::TaskRight, u"WA04023"_s)) << sup->ErrText().toStdString();
}

// The categories the scenario programs make open in the module as its own do:
// their currency is stored by name and code, as the set-up stores it.
TEST_P(WjvoucherTest, TheProgramsCategoriesOpenInTheModule)
{
    const QString closeAt = serverNamed(u"close"_s);
    const QString voucherAt = serverNamed(u"voucher"_s);
    const Outcome closed = wjclose({u"--server"_s, closeAt, u"--run"_s, u"none"_s,
                                    wj::test::testData(u"closing"_s, u"close/golden.json"_s)});
    ASSERT_EQ(closed.exitCode, 0) << closed.err.toStdString();
    const Outcome made =
        wjvoucher({u"--server"_s, voucherAt, u"--save"_s, u"none"_s, data(kScenario), u"make"_s, u"1"_s});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    struct Said final : wj::shell::Notifier
    {
        void notify(const QString& text, Icon, const QString&) override { texts << text; }
        QStringList texts;
    };
    for (const QString& where : {closeAt, voucherAt}) {
        SCOPED_TRACE(where.toStdString());
        wj::portal::SystemAdmin admin;
        ASSERT_TRUE(admin.open(where)) << admin.lastError().toStdString();
        const QString database = admin.database()
                                     .scalar(u"SELECT cDatabase FROM UA_Account WHERE cAcc_Id = '001' AND iYear = 2024"_s)
                                     .valueOr()
                                     .toString();
        wj::db::SuiteDatabase account;
        ASSERT_TRUE(account.open(admin.location().accountConnection(database))) << account.lastError().toStdString();
        wj::shell::LoginContext login;
        login.moveBusinessDate(QDate(2024, 5, 15), 5, 2024);
        wj::shell::Grade grade;
        Said said;
        wj::setup::CategoryEnv env;
        env.db = &account;
        env.login = &login;
        env.grade = &grade;
        env.notifier = &said;
        // The account row and the category's, each with the length of the
        // scenario's four-digit numbers: the card, the import and a new
        // category go by it.
        const auto lengths =
            account.rows(u"SELECT cWjGradeNum, iPsn_len FROM WA_account WHERE cWjGradeNum IN ('000', '001')"
                         " ORDER BY cWjGradeNum"_s);
        ASSERT_TRUE(lengths.ok()) << lengths.error().text().toStdString();
        QStringList rows;
        for (const QList<QVariant>& r : *lengths)
            rows << r[0].toString() + u' ' + r[1].toString();
        EXPECT_EQ(rows, (QStringList{u"000 4"_s, u"001 4"_s}));
        EXPECT_TRUE(wj::setup::openCategory(env, u"001"_s)) << said.texts.join(u'\n').toStdString();
        EXPECT_TRUE(login.gbGradeOpen);
        EXPECT_EQ(grade.currencyName(), u"人民币"_s);
        EXPECT_EQ(grade.iPsn_len, 4);
    }
}

WJ_INSTANTIATE_DB_TEST(WjvoucherTest);

// An office's account as the programs find it: its years and their names,
// databases and calendars, its operators with their passwords, entries and
// rights. The programs' own operators only where `theirs` lets them in.
class OfficeAccountTest : public wj::test::PortalTest
{
protected:
    QStringList state(bool theirs = true)
    {
        const QString users = theirs ? QString() : u" WHERE bProgram = 0"_s;
        const QString others = theirs ? QString() : u" WHERE lower(cUser_Id) NOT IN ('wjvoucher', 'wjledger', 'wjclose')"_s;
        QStringList out;
        for (const QString& sql : QStringList{
                 u"SELECT cAcc_Id, iYear, cAcc_Name, cAcc_Master, cDatabase FROM UA_Account"_s,
              u"SELECT cAcc_Id, iYear, count(*) FROM UA_period GROUP BY cAcc_Id, iYear"_s,
              u"SELECT cUser_Id, cUser_Name, cPwdHash, bDisabled, iAdmin FROM UA_User"_s + users,
              u"SELECT cAcc_Id, iYear, cUser_Id FROM UA_AccUser"_s + others,
              u"SELECT cAcc_Id, iYear, cUser_Id, cAuth_Id FROM UA_HoldAuth"_s + others}) {
            const auto rows = admin().database().rows(sql + u" ORDER BY 1, 2, 3"_s);
            EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": " << rows.error().text().toStdString();
            for (const QList<QVariant>& r : rows.valueOr()) {
                QStringList fields;
                for (const QVariant& v : r)
                    fields << v.toString();
                out << fields.join(u' ');
            }
        }
        return out;
    }

    // Whether the database of the account's year is there.
    bool databaseMade(int year)
    {
        const std::optional<wj::portal::ServerLocation> where = wj::portal::ServerLocation::parse(server());
        const QString name = where->defaultAccountDatabase(u"001"_s, year);
        if (isSqlite())
            return QFileInfo::exists(where->accountConnection(name));
        return admin().database().exists(u"SELECT 1 FROM pg_namespace WHERE nspname = ?"_s, {name}).valueOr(true);
    }

    // A copy of a scenario in another year.
    QString inYear(const QString& file, int year)
    {
        const QString path = m_dir.file(QString::number(year) + u'_' + QFileInfo(file).fileName());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(wj::test::readText(file).replace(u"\"year\": 2024"_s, u"\"year\": %1"_s.arg(year)).toUtf8());
        return path;
    }

    wj::test::TempDir m_dir;
};

// A year the office's account lacks is named and nothing is made, renamed or
// registered; an office's operator of a program's name is nobody the program
// logs in as. --create-year makes the one year, under the account's name.
TEST_P(OfficeAccountTest, TheProgramsLeaveAnOfficesAccountAsTheyFoundIt)
{
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_Account SET cAcc_Name = '华东分公司' WHERE cAcc_Id = '001'"_s));
    const QStringList at{u"--server"_s, server()};
    const QString voucher2027 = inYear(data(kScenario), 2027);
    const QString close2027 = inYear(wj::test::testData(u"closing"_s, u"close/golden.json"_s), 2027);
    struct Case
    {
        const char* what;
        std::function<Outcome()> run;
    };
    const Case missingYear[] = {
        {"wjledger list", [&] { return wjledger(at + QStringList{u"--year"_s, u"2027"_s, u"list"_s}); }},
        {"wjvoucher make", [&] { return wjvoucher(at + QStringList{voucher2027, u"make"_s, u"1"_s}); }},
        {"wjvoucher --no-load", [&] { return wjvoucher(at + QStringList{u"--no-load"_s, voucher2027, u"batch"_s}); }},
        {"wjclose", [&] { return wjclose(at + QStringList{u"--run"_s, u"none"_s, close2027}); }},
    };
    const QStringList before = state();
    for (const Case& c : missingYear) {
        SCOPED_TRACE(c.what);
        const Outcome r = c.run();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"账套[001]没有2027年度"_s)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(databaseMade(2027));
    }

    // The office's operators named as the programs: each keeps its password.
    for (const QString& user : {u"wjledger"_s, u"wjvoucher"_s, u"wjclose"_s}) {
        ASSERT_TRUE(admin().createUser(user, u"办公室的"_s + user, passwordOf(user)));
        ASSERT_TRUE(admin().grantAccountYear(user, u"001"_s, 2024));
    }
    const Case taken[] = {
        {"wjledger", [&] { return wjledger(at + QStringList{u"--year"_s, u"2024"_s, u"list"_s}); }},
        {"wjvoucher", [&] { return wjvoucher(at + QStringList{data(kScenario), u"make"_s, u"1"_s}); }},
        {"wjclose",
         [&] { return wjclose(at + QStringList{u"--run"_s, u"none"_s, wj::test::testData(u"closing"_s, u"close/golden.json"_s)}); }},
    };
    const QStringList withTheirs = state();
    for (const Case& c : taken) {
        SCOPED_TRACE(c.what);
        const Outcome r = c.run();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"操作员["_s + QString::fromUtf8(c.what) + u"]已存在"_s)) << r.err.toStdString();
        EXPECT_EQ(state(), withTheirs);
        loginAt(u"办公室"_s, QString::fromUtf8(c.what));
    }
    for (const QString& user : {u"wjledger"_s, u"wjvoucher"_s, u"wjclose"_s})
        ASSERT_TRUE(admin().database().execute(u"DELETE FROM UA_AccUser WHERE cUser_Id = ?"_s, {user})
                    && admin().database().execute(u"DELETE FROM UA_User WHERE cUser_Id = ?"_s, {user}));
    ASSERT_EQ(state(), before);

    // Asked for, the year is made alone, with the account's name.
    const Outcome made = wjvoucher(at + QStringList{u"--create-year"_s, voucher2027, u"make"_s, u"1"_s});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(databaseMade(2027));
    const QStringList after = state(false);
    EXPECT_EQ(after.filter(u"001 2027 华东分公司"_s).size(), 1) << after.join(u'\n').toStdString();
    QStringList afterWithout2027 = after;
    afterWithout2027.removeIf([](const QString& l) { return l.startsWith(u"001 2027 "_s); });
    EXPECT_EQ(afterWithout2027, before);
    // A program's own operator gets a fresh password on its next run.
    const Outcome again = wjvoucher(at + QStringList{u"--no-load"_s, voucher2027, u"batch"_s});
    EXPECT_NE(again.exitCode, 2) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains(u"已存在"_s)) << again.err.toStdString();
}

// A year-end through wjclose on the office's last year: the next year is
// made only when asked, and then whole, as the suite's 建立年度账 makes it,
// so that the portal can log on to it.
TEST_P(OfficeAccountTest, AYearEndMakesTheOfficesNextYearOnlyWhenAskedAndWhole)
{
    {
        wj::db::SuiteDatabase office;
        ASSERT_TRUE(office.open(loginAt(u"办公室"_s, u"sup"_s, u"2025"_s)->ConnectString()));
        ASSERT_TRUE(wj::suite::createDemoAccount(office, 2025).ok());
    }
    const QStringList at{u"--server"_s, server()};
    const QString scenario = inYear(wj::test::testData(u"closing"_s, u"close/yearend.json"_s), 2025);
    const QStringList yearEnd{u"--date"_s, u"2025-12-15"_s, u"--run"_s, u"yearend"_s, scenario};
    const QStringList before = state();
    const Outcome refused = wjclose(at + yearEnd);
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(u"账套[001]没有2026年度：要建立这一年度，请加 --create-year。"_s))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(state(), before) << "nothing written";
    EXPECT_FALSE(databaseMade(2026));

    const Outcome made = wjclose(at + QStringList{u"--create-year"_s} + yearEnd);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.err.endsWith(u"年末处理完毕！\n"_s)) << made.err.toStdString();
    // The suite's side of 2026, as the office's administration makes a year.
    const std::unique_ptr<wj::portal::PortalLogin> sup = loginAt(u"办公室"_s, u"sup"_s, u"2026"_s);
    wj::db::SuiteDatabase next;
    ASSERT_TRUE(next.open(sup->ConnectString())) << next.lastError().toStdString();
    const auto count = [&next](const QString& sql) { return next.scalar(sql).valueOr(-1).toInt(); };
    EXPECT_EQ(count(u"SELECT count(*) FROM AccInformation WHERE cSysID = 'WA' AND cName = 'dWAStartDate'"_s), 1)
        << "the payroll start date a log-on asks for";
    EXPECT_GT(count(u"SELECT count(*) FROM Department"_s), 0);
    EXPECT_GT(count(u"SELECT count(*) FROM Code"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_mend"_s), 12);
    // ... and the year-end's: next year's payroll, carried.
    EXPECT_GT(count(u"SELECT count(*) FROM WA_WjData WHERE iYear = 2026 AND iMonth = 1"_s), 0);
    EXPECT_TRUE(sup->IsAccMaster()) << "the office's supervisor keeps the new year";
}

WJ_INSTANTIATE_DB_TEST(OfficeAccountTest);



TEST(Wjvoucher, RefusesWhatItCannotRead)
{
    wj::test::TempDir dir;
    QFile bad(dir.file(u"bad.json"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"year": 2024, "month": 3, "types": [{"id": "one", "name": "工资分摊"}]})");
    bad.close();
    QFile unknown(dir.file(u"unknown.json"_s));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    QFile scenario(data(kScenario));
    ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
    unknown.write(scenario.readAll().replace(R"("type": 3)", R"("type": 9)"));
    unknown.close();
    struct Case
    {
        const char* what;
        QStringList args;
    };
    const QString three = data(kScenario);
    for (const Case& c : QList<Case>{{"a value of the wrong type", {bad.fileName(), u"batch"_s}},
                                     {"a composition of a type it lacks", {unknown.fileName(), u"batch"_s}},
                                     {"a type that does not exist", {three, u"make"_s, u"8"_s}},
                                     {"a command that does not exist", {three, u"void"_s, u"1"_s}},
                                     {"delete without a link", {three, u"delete"_s}},
                                     {"reverse of no number", {three, u"reverse"_s, u"x"_s}},
                                     {"no scenario", {}}}) {
        const Outcome r = wjvoucher(QStringList{u"--server"_s, dir.file(QString::fromUtf8(c.what))} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
    }
    const Outcome listed = wjvoucher({u"--list-failpoints"_s});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"voucher.rows"_s, u"voucher.staged"_s, u"voucher.window"_s, u"voucher.ledger"_s,
                           u"voucher.saved"_s, u"voucher.closing"_s, u"deletion.voided"_s, u"reversal.staged"_s,
                           u"reversal.window"_s, u"reversal.flags"_s, u"reversal.closing"_s}));
}

// A scratch server has no ledger: the program says what it needs instead of
// failing on a missing table.
TEST(Wjledger, WithoutAServerSaysWhatItNeeds)
{
    const Outcome r = wjledger({u"--year"_s, u"2024"_s, u"list"_s});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(u"--server is required"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

} // namespace
