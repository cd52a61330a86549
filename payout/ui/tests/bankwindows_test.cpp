#include "payout/tests/bankfixture.h"
#include "payout/ui/frmbankset.h"
#include "payout/ui/frmfileset.h"
#include "payout/ui/frmrefsj_q.h"
#include "payout/ui/frmyhmain_q.h"
#include "payroll/calcengine.h"
#include "payroll/changewindowstore.h"
#include "payroll/monthsummary.h"
#include "personnel/personcard.h"
#include "personnel/personstore.h"
#include "personnel/psnreplace.h"
#include "personnel/psnreplacestore.h"
#include "platform/text/gbktext.h"
#include "platform/ui/flexgrid.h"
#include "setup/bankstore.h"
#include "shell/loginstate.h"
#include "shell/monthwrite.h"
#include "shell/portalports.h"
#include "testsupport/savedialog.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>

namespace wj::payout::test {
namespace {

using Answer = ui::MessageService::Answer;
using Kind = wj::test::ScriptedMessageService::Kind;
using wj::test::screenshot;

class Tasks : public shell::TaskGate
{
public:
    bool TaskBegin(const QString&) override { return true; }
    bool TaskEnd(const QString& id) override
    {
        ended << id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList ended;
};

class BankWindowTest : public BankTest
{
protected:
    std::unique_ptr<frmyhmain_q> window()
    {
        frmyhmain_q::Services s;
        s.store = &store;
        s.context = context();
        s.login = &login;
        s.tasks = &tasks;
        s.showMethod = [this](frmyhmain_q& w) {
            frmfileset dialog(w.store(), w.services().context.grade, &w);
            if (dialog.load() && ui::MessageService::current().exec(dialog) == QDialog::Accepted)
                w.Wj_DF();
        };
        auto w = std::make_unique<frmyhmain_q>(std::move(s));
        w->resize(1000, 600);
        w->Wj_DF();
        return w;
    }

    // 张三 paid 1,000.00, 奖金 by formula, the month calculated and summed; a
    // text file of the standard columns.
    void bonusPayee()
    {
        payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 1000, 1000);
        exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
             "VALUES ('001', 3, '奖金', 0)"_s);
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        saveLayout(standardColumns());
        BankMethod m;
        m.fileType = BankMethod::Txt;
        saveMethod(m, 1);
    }
    // 张三's 奖金 saved as 1,200.00 in 工资变动 over on.
    void raiseBonus(db::SuiteDatabase& on)
    {
        const QString column = db::ident::itemColumn(builder->itemId(u"奖金"_s));
        const Result<shell::MonthWritten> saved =
            shell::writeIntoMonth(on, {u"001"_s, 3, 2024}, [&](shell::MonthWrite& write) -> Status {
                write.changed();
                return on.execute(u"UPDATE WA_WjData SET "_s + column
                                  + u" = 1200 WHERE cPsn_Num = '0001' AND iMonth = 3"_s);
            });
        ASSERT_TRUE(saved.ok()) << saved.error().text().toStdString();
    }
    // 汇总 of March over on.
    static void sum(db::SuiteDatabase& on)
    {
        payroll::ChangeWindowContext march;
        march.category = u"001"_s;
        march.month = 3;
        march.accYear = 2024;
        const Result<QList<payroll::ChangeItem>> items = payroll::ChangeWindowStore(on, march).items();
        ASSERT_TRUE(items.ok());
        ASSERT_EQ(payroll::MonthSummary(on, march, nullptr).DoSum(*items), payroll::MonthSummary::Outcome::Summed);
    }

    shell::LoginContext login;
    Tasks tasks;
    wj::test::ScriptedMessageService messages;
};

TEST_P(BankWindowTest, ListViewOutputAndClosing)
{
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 1234.5);
    payee(u"0002"_s, u"李四"_s, u"02"_s, 1, u"62220000002"_s, 80);
    saveLayout(standardColumns(), {item(1, u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s, 4, 1, 0)});
    BankMethod m;
    m.fileType = BankMethod::Txt;
    m.textFill = true;
    m.textFillCode = 1;
    m.numberFill = true;
    m.numberFillCode = 1;
    m.grouping = true;
    saveMethod(m, 1);

    auto w = window();
    EXPECT_EQ(w->windowTitle(), u"银行代发-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->label(2)->text(), u"名称：工商银行"_s);
    EXPECT_EQ(w->label(3)->text(), u"人数：2人"_s);
    ui::FlexGrid& grid = *w->GrdMain();
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.textMatrix(1, 1), u"张三  "_s);
    EXPECT_EQ(grid.textMatrix(1, 2), u"6222001 "_s);
    EXPECT_EQ(grid.textMatrix(1, 3), u" 1,234.50"_s);
    // The account of 11 bytes does not fit its 8: shown whole, in red.
    EXPECT_EQ(grid.textMatrix(2, 2), u"62220000002"_s);
    EXPECT_EQ(grid.gridModel().foreColor(1, 2), QColor(Qt::red));
    EXPECT_EQ(grid.textMatrix(3, 0), u"合计"_s);
    screenshot(*w, u"frmyhmain_q_list"_s);

    // The view and the output refuse while a value does not fit.
    messages.expect(u"人员“0002 李四”的“账号”超出总长度，不能输出银行文件！"_s, Answer::Ok)
        .withTitle(u"银行代发"_s)
        .withIcon(ui::MessageService::Icon::Critical);
    w->button(10)->trigger();
    messages.expect(u"人员“0002 李四”的“账号”超出总长度，不能输出银行文件！"_s, Answer::Ok);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());

    exec(u"UPDATE WA_psn SET cAccount = '6222002' WHERE cPsn_Num = '0002'"_s);
    w->Wj_DF();
    w->button(10)->trigger();
    EXPECT_TRUE(w->viewShown());
    EXPECT_EQ(w->button(10)->text(), u"取消"_s);
    EXPECT_FALSE(w->button(7)->isEnabled());
    EXPECT_EQ(w->viewBox()->toPlainText(),
              u"0002\n0001张三  6222001  1,234.50\n0002李四  6222002     80.00"_s);
    screenshot(*w, u"frmyhmain_q_view"_s);
    w->button(10)->trigger();
    EXPECT_FALSE(w->viewShown());
    for (int b : {1, 2, 3, 5, 6, 7, 8, 9})
        EXPECT_TRUE(w->button(b)->isEnabled()) << b;

    // The output through the save dialog, preset from the home folder.
    const QString path = target(u"BANK.TXT"_s);
    messages.expectFile(Kind::SaveFile, path);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(text::fromGbk(fileBytes(path)),
              u"0002\r\n0001张三  6222001  1,234.50\r\n0002李四  6222002     80.00\r\n"_s);
    ASSERT_FALSE(messages.records().isEmpty());
    EXPECT_EQ(messages.records().last().title, u"数据输出"_s);
    EXPECT_EQ(messages.records().last().text, QDir::homePath() + u"/工资管理"_s);

    grid.setColWidth(0, 2400);
    const int chosen = grid.colWidth(0);
    w->close();
    EXPECT_EQ(tasks.ended, QStringList{u"WA0305"_s});
    EXPECT_EQ(store.columns(u"001"_s, 1).value()[0].width, chosen);
    EXPECT_EQ(store.columns(u"001"_s, 1).value()[1].width, 1700);
}

// 张三's 奖金 saved in 工资变动 after the list was shown (the save takes the
// month's marks): 传输 writes no file and says why, neither after the
// calculation alone; once the month is calculated and summed again the file
// pays the net pay the month holds now, not what the window first showed.
TEST_P(BankWindowTest, ACellSavedSinceTheMonthWasCalculatedWritesNoFileUntilItIsCalculatedAndSummed)
{
    bonusPayee();
    auto w = window();
    EXPECT_EQ(w->GrdMain()->textMatrix(1, 3), u"1000.00"_s);

    raiseBonus(db());
    ASSERT_FALSE(HasFatalFailure());
    const QString path = target(u"BANK.TXT"_s);
    messages.expect(u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s,
                    Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(ui::MessageService::Icon::Warning);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(payroll::CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas().ok);
    messages.expect(u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s, Answer::Ok);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(QFile::exists(path));

    sum(db());
    ASSERT_FALSE(HasFatalFailure());
    messages.expectFile(Kind::SaveFile, path);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(text::fromGbk(fileBytes(path)), u"0001张三62220011200.00\r\n"_s);
    EXPECT_EQ(w->GrdMain()->textMatrix(1, 3), u"1200.00"_s) << "the list shows what the file holds";
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

// A dBase file written by 传输 carries in its header the day it was written
// (bytes 1 to 3: years since 1900, month, day), not the library's own date.
TEST_P(BankWindowTest, TheDBaseFilesHeaderIsDatedTheDayItIsWritten)
{
    bonusPayee();
    BankMethod m;
    m.fileType = BankMethod::Dbf;
    saveMethod(m, 1);
    auto w = window();
    const QString path = target(u"PAY.DBF"_s);
    messages.expectFile(Kind::SaveFile, path);
    const QDate before = QDate::currentDate();
    w->button(7)->trigger();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(messages.verify());
    const QByteArray bytes = fileBytes(path);
    ASSERT_GE(bytes.size(), 32) << bytes.toStdString();
    EXPECT_EQ(bytes.at(0), char(0x03)) << "a dBase III table";
    const QDate stamped(1900 + quint8(bytes.at(1)), quint8(bytes.at(2)), quint8(bytes.at(3)));
    EXPECT_TRUE(stamped == before || stamped == after) << stamped.toString(Qt::ISODate).toStdString();
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

// 传输 read the list (张三 1,000.00), then, while its save dialog is open,
// another workstation saves 张三's 奖金 as 1,200.00, calculates and sums:
// no file is written, and 传输 again pays what the month pays now.
TEST_P(BankWindowTest, AListReadBeforeTheMonthChangedWritesNoFile)
{
    bonusPayee();
    auto w = window();

    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other)) << other.lastError().toStdString();
    const auto elsewhere = [&] {
        raiseBonus(other);
        ASSERT_TRUE(payroll::CalcEngine(other, {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas().ok);
        sum(other);
    };
    const QString path = target(u"BANK.TXT"_s);
    messages.expectFile(Kind::SaveFile, path).whileShown(elsewhere);
    messages.expect(u"本月工资数据已改变，请重新打开银行代发。"_s, Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(ui::MessageService::Icon::Warning);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(QFile::exists(path));

    messages.expectFile(Kind::SaveFile, path);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(text::fromGbk(fileBytes(path)), u"0001张三62220011200.00\r\n"_s);
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

// Last month's 工资管理.TXT lies in the folder the bank's file went to:
// 传输's save dialog proposes the bare name 工资管理 and, through the real
// message service and Qt's own dialog, asks before 工资管理.TXT is replaced.
// Answered No, last month's file stays as it was; answered Yes, this month's
// file replaces it.
TEST_P(BankWindowTest, TheBankFilesDialogAsksBeforeReplacingLastMonthsFile)
{
    bonusPayee();
    const QString last = target(u"工资管理.TXT"_s);
    {
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toGbk(u"0001张三62220010900.00\r\n"_s));
    }
    const QByteArray lastMonth = fileBytes(last);
    ASSERT_TRUE(store.rememberFile(u"001"_s, 1, dir.path(), u"工资管理.TXT"_s).ok());
    auto w = window();

    ui::QtMessageService qt;
    ui::MessageService::setCurrent(&qt);
    const auto scripted = qScopeGuard([this] { ui::MessageService::setCurrent(&messages); });
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        const wj::test::SaveDialogClerk seen({}, {}, replace, replace ? QString() : u"frmyhmain_q_save"_s);
        w->button(7)->trigger();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.name, u"工资管理"_s);
        EXPECT_EQ(seen.suffix, u"TXT"_s);
        EXPECT_TRUE(seen.question.contains(u"工资管理.TXT"_s)) << seen.question.toStdString();
        EXPECT_EQ(text::fromGbk(fileBytes(last)),
                  replace ? u"0001张三62220011000.00\r\n"_s : text::fromGbk(lastMonth));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"工资管理.TXT"_s});
    }
}

// A save lock nobody else holds.
class FreeLock : public personnel::SaveLock
{
public:
    bool take() override { return true; }
    void release() override {}
};

// 张三 of bonusPayee with his 身份证号 and 电话 (additional fields 3 and 4),
// all printed by the file beside his account and net pay.
class PersonFieldsTest : public BankWindowTest
{
protected:
    void SetUp() override
    {
        BankWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bonusPayee();
        exec(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType) VALUES (4, '电话', 0)"_s);
        exec(u"UPDATE WA_psn SET M3 = '110101199001011234', M4 = '13800000001' WHERE cPsn_Num = '0001'"_s);
        saveLayout({col(u"人员编号"_s, 1, 4, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                    col(u"姓名"_s, 1, 6, 0, u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s),
                    col(u"账号"_s, 1, 8, 0, u"账号"_s, u"WA_psn"_s, u"cAccount"_s),
                    col(u"身份证"_s, 1, 18, 0, u"身份证号"_s, u"WA_psn"_s, u"M3"_s),
                    col(u"电话"_s, 1, 11, 0, u"电话"_s, u"WA_psn"_s, u"M4"_s),
                    col(u"金额"_s, 0, 10, 2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)});
        ASSERT_TRUE(scratch().open(other)) << other.lastError().toStdString();
    }

    // 张三's card on the other workstation, as it shows him, changed and saved.
    void cardSaved(const QString& storedName, const std::function<void(personnel::CardEntry&)>& change)
    {
        personnel::PersonStore persons(other);
        const Result<personnel::PersonRecord> p = persons.read(u"001"_s, 3, u"0001"_s, storedName);
        ASSERT_TRUE(p.ok()) << p.error().text().toStdString();
        personnel::CardContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2024;
        c.period = 3;
        c.bizDate = QDate(2024, 3, 20);
        c.psnLen = 4;
        personnel::PersonCard card(persons, c, personnel::CardMode::Edit);
        const Status opened = card.open();
        ASSERT_TRUE(opened.ok()) << opened.error().text().toStdString();
        personnel::CardEntry e;
        e.number = p->number;
        e.name = p->name;
        e.deptCode = p->deptCode;
        e.gradeId = p->gradeId;
        e.memo = p->memo;
        e.stopped = p->stopped;
        e.taxed = p->taxed;
        e.chinese = !p->foreign;
        e.transferred = p->transferred;
        e.bankName = u"工商银行"_s;
        e.account = p->account;
        e.extras = p->extras;
        change(e);
        FreeLock lock;
        const personnel::PersonCard::SaveResult saved = card.save(e, lock, u"0001"_s, storedName);
        ASSERT_TRUE(saved.saved) << (saved.message ? saved.message->text.toStdString() : std::string());
    }

    // 传输 with the other workstation's step taken while the save dialog is
    // open: refused, no file; 传输 again writes the file, whose text is given.
    QString refusedThenWritten(const std::function<void()>& elsewhere)
    {
        const QString path = target(u"BANK.TXT"_s);
        QFile::remove(path);
        messages.expectFile(Kind::SaveFile, path).whileShown(elsewhere);
        messages.expect(u"本月工资数据已改变，请重新打开银行代发。"_s, Answer::Ok)
            .withTitle(u"工资管理"_s)
            .withIcon(ui::MessageService::Icon::Warning);
        w->button(7)->trigger();
        EXPECT_TRUE(messages.verify());
        EXPECT_FALSE(QFile::exists(path));
        messages.expectFile(Kind::SaveFile, path);
        w->button(7)->trigger();
        EXPECT_TRUE(messages.verify());
        return text::fromGbk(fileBytes(path));
    }

    db::SuiteDatabase other;
    std::unique_ptr<frmyhmain_q> w;
};

// 张三's card saved on another workstation while 传输's save dialog is open:
// his account, then his name, his 身份证号 and his 电话. None is a figure,
// the month stays calculated and summed, yet a file of the list read before
// would pay the old account or print the old name: no file is written, and
// 传输 again prints the person file as it stands.
TEST_P(PersonFieldsTest, ACardSavedWhileTheSaveDialogIsOpenWritesNoFile)
{
    w = window();
    const struct
    {
        const char* what;
        QString storedName;
        std::function<void(personnel::CardEntry&)> change;
        QString line;
    } steps[] = {
        {"account", u"张三"_s, [](personnel::CardEntry& e) { e.account = u"6222999"_s; },
         u"0001张三6222999110101199001011234138000000011000.00\r\n"_s},
        {"name", u"张三"_s, [](personnel::CardEntry& e) { e.name = u"张小三"_s; },
         u"0001张小三6222999110101199001011234138000000011000.00\r\n"_s},
        {"ID number", u"张小三"_s, [](personnel::CardEntry& e) { e.extras[3] = u"110101199001019999"_s; },
         u"0001张小三6222999110101199001019999138000000011000.00\r\n"_s},
        {"additional field", u"张小三"_s, [](personnel::CardEntry& e) { e.extras[4] = u"13900000002"_s; },
         u"0001张小三6222999110101199001019999139000000021000.00\r\n"_s},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(refusedThenWritten([&] { cardSaved(step.storedName, step.change); }), step.line);
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s) << "no figure changed";
    }
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

// The person file's 替换 of 电话 for everyone, on another workstation while
// 传输's save dialog is open: likewise.
TEST_P(PersonFieldsTest, AReplaceWhileTheSaveDialogIsOpenWritesNoFile)
{
    w = window();
    const auto replaced = [&] {
        personnel::PsnReplaceStore store(other);
        personnel::ReplaceContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2024;
        c.bizDate = QDate(2024, 3, 20);
        personnel::PsnReplace replace(store, c);
        personnel::PsnReplace::Request request;
        const Result<QList<setup::ExtraField>> fields = setup::ExtraFieldStore(other).read();
        ASSERT_TRUE(fields.ok());
        request.entries = personnel::replaceEntries(*fields);
        request.entry = -1;
        for (int i = 0; i < request.entries.size(); ++i)
            if (request.entries[i].caption == u"电话"_s)
                request.entry = i;
        ASSERT_GE(request.entry, 0);
        request.text = u"13900000002"_s;
        const personnel::PsnReplace::Outcome done = replace.run(request, [] { return true; }, &tasks);
        ASSERT_EQ(done.kind, personnel::PsnReplace::Outcome::Kind::Replaced) << done.message().toStdString();
    };
    EXPECT_EQ(refusedThenWritten(replaced), u"0001张三6222001110101199001011234139000000021000.00\r\n"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s) << "no figure changed";
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

// 工商银行 deleted in the bank list on another workstation while 传输's save
// dialog is open: its persons' accounts and its file format go with it, and
// no file of the list read before is written.
TEST_P(PersonFieldsTest, ABankDeletedWhileTheSaveDialogIsOpenWritesNoFile)
{
    w = window();
    const QString path = target(u"BANK.TXT"_s);
    messages.expectFile(Kind::SaveFile, path).whileShown([&] {
        setup::BankListChange change;
        change.deletedIds = {1};
        const Status deleted = setup::BankStore(other).save(change);
        ASSERT_TRUE(deleted.ok()) << deleted.error().text().toStdString();
    });
    messages.expect(u"本月工资数据已改变，请重新打开银行代发。"_s, Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(ui::MessageService::Icon::Warning);
    w->button(7)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(db().scalar(u"SELECT cAccount FROM WA_psn WHERE cPsn_Num = '0001'"_s).valueOr().toString(), QString());
    messages.allowUnexpectedMessages(Answer::Ok);
    w->close();
}

TEST_P(BankWindowTest, EmptyListsAndTheMethodDialog)
{
    saveLayout(standardColumns());
    auto w = window();
    EXPECT_EQ(w->label(3)->text(), u"人数：0人"_s);
    EXPECT_EQ(w->GrdMain()->rows(), 1);
    EXPECT_EQ(w->list().widths(), QList<int>(4, 1555));
    EXPECT_NEAR(w->GrdMain()->colWidth(0), 1555, 15); // one pixel of rounding
    messages.expect(u"没有可供定位的记录 ！ "_s, Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
    w->button(8)->trigger();
    messages.expect(u"请先设置银行文件格式"_s, Answer::Ok);
    w->button(10)->trigger();
    EXPECT_TRUE(messages.verify());

    // The method dialog: TXT defaults, both pages looked at, saved as DBF.
    messages.expectDialog(u"frmfileset"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmfileset&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"文件方式设置—工商银行"_s);
        auto* txt = dialog.findChild<QRadioButton*>(u"Option1_0"_s);
        EXPECT_TRUE(txt && txt->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(u"Check3"_s)->isEnabled());
        dialog.resize(520, 360);
        screenshot(dialog, u"frmfileset_basic"_s);
        dialog.tabs()->setCurrentIndex(1);
        screenshot(dialog, u"frmfileset_advanced"_s);
        dialog.findChild<QRadioButton*>(u"Option1_2"_s)->click();
        EXPECT_FALSE(dialog.findChild<QComboBox*>(u"cmbBwfx"_s)->isEnabled());
        dialog.confirm();
        return dialog.result();
    });
    messages.expect(u"   确认当前设置文件格式？   "_s, Answer::Yes).withTitle(u"银行代发"_s);
    w->button(6)->trigger();
    EXPECT_TRUE(messages.verify());
    const std::optional<BankMethod> stored = store.method(u"001"_s, 1).value();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->fileType, BankMethod::Dbf);
    EXPECT_TRUE(stored->dot);
    // A dBase method gives an empty view.
    w->button(10)->trigger();
    EXPECT_TRUE(w->viewShown());
    EXPECT_TRUE(w->viewBox()->toPlainText().isEmpty());
}

TEST_P(BankWindowTest, FormatDialogTemplateChecksAndSave)
{
    frmbankset::Services f;
    f.store = &store;
    f.grade = u"001"_s;
    f.psnLen = 6;
    f.noBankFormat = true;
    f.today = QDate(2026, 12, 14);
    f.itemSize = [](const QString& name) -> std::optional<ItemSize> {
        if (name == u"实发合计"_s)
            return ItemSize{12, 2};
        return std::nullopt;
    };
    frmbankset dialog(f);
    dialog.resize(640, 560);
    dialog.load();
    const QList<DetailRow> rows = dialog.detailRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1].length, u"6"_s);
    EXPECT_EQ(rows[2].length, u"19"_s);
    EXPECT_EQ(rows[3].length, u"12"_s);
    EXPECT_EQ(rows[3].dot, u"2"_s);
    EXPECT_EQ(rows[4].content, u"20261214"_s);
    EXPECT_EQ(dialog.markerOption(), 0);
    screenshot(dialog, u"frmbankset"_s);

    // Under 建设银行 (accounts of 12): a line item 空格[0] is refused and reset.
    dialog.cboBank()->setCurrentIndex(1);
    dialog.setMarkerOption(2);
    dialog.setLineRows({LineRow{u"空格[0]"_s, {}, u"不补位"_s, u"无补位符"_s, {}, {}}});
    messages.expect(u"   确认设置的银行文件格式？   "_s, Answer::Yes);
    messages.expect(u"应按“空格[1-9]”的格式确定"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Critical);
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(dialog.lineRows()[0].content, u"空格[1]"_s);
    // A short person number warns; Cancel stops on its length cell.
    QList<DetailRow> shorter = dialog.detailRows();
    shorter[1].length = u"4"_s;
    dialog.setDetailRows(shorter);
    messages.expect(u"人员编号设置长度不够\n强制设置，格式化后数据可能错误 ！"_s, Answer::Cancel)
        .withButtons(ui::MessageService::Buttons::OkCancel);
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(dialog.sgrid1()->currentIndex().row(), 1);
    EXPECT_EQ(dialog.sgrid1()->currentIndex().column(), 2);
    messages.expect(u"人员编号设置长度不够\n强制设置，格式化后数据可能错误 ！"_s, Answer::Ok);
    messages.expect(u"   确认设置的银行文件格式？   "_s, Answer::Yes);
    EXPECT_TRUE(dialog.confirm());
    EXPECT_TRUE(messages.verify());
    const Result<BankLayout> saved = store.layoutInUse(u"001"_s);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->bank.id, 2);
    ASSERT_EQ(saved->columns.size(), 5);
    EXPECT_EQ(saved->columns[1].length, 4);
    ASSERT_EQ(saved->marker.size(), 1);
    EXPECT_EQ(saved->marker[0].content, u"空格[1]"_s);
    EXPECT_EQ(saved->marker[0].locate, 2);
}

// Chooses caption in a picker's list and presses "确 认"; the dialog's result.
template <typename Picker>
int choose(QDialog& d, const QString& caption)
{
    auto& picker = dynamic_cast<Picker&>(d);
    const QList<QListWidgetItem*> found = picker.LstCZ1()->findItems(caption, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << caption.toStdString();
    if (!found.isEmpty())
        picker.LstCZ1()->setCurrentItem(found.first());
    picker.confirm();
    return picker.result();
}

// The format dialog opens inside the screen's available area, wide enough
// for every visible column of its two grids.
TEST_P(BankWindowTest, FormatDialogOpensOnTheScreenWithNoColumnCut)
{
    frmbankset::Services f;
    f.store = &store;
    f.grade = u"001"_s;
    f.psnLen = 10;
    f.noBankFormat = true;
    frmbankset dialog(f);
    dialog.load();
    dialog.show();
    const QRect area = dialog.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << dialog.frameGeometry().y() << "+"
                                                       << dialog.frameGeometry().height();
    for (const QString& name : {u"sgrid1"_s, u"sgrid2"_s}) {
        auto* grid = dialog.findChild<QTableView*>(name);
        ASSERT_TRUE(grid);
        int columns = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                columns += grid->columnWidth(c);
        EXPECT_GE(grid->viewport()->width(), columns) << name.toStdString();
    }
    screenshot(dialog, u"frmbankset_fit"_s);
}

// The file's columns line up in the view: a Chinese character is drawn exactly
// two Latin characters wide, whatever monospace family the machine prefers.
TEST_P(BankWindowTest, TheFileViewShowsTheLinesInAFixedWidthFont)
{
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 1234.5);
    payee(u"0002"_s, u"Li Si"_s, u"01"_s, 1, u"6222002"_s, 80);
    payee(u"0003"_s, u"欧阳"_s, u"01"_s, 1, u"6222003"_s, 56789.01);
    saveLayout(standardColumns());
    BankMethod m;
    m.fileType = BankMethod::Txt;
    m.textFill = true;
    m.textFillCode = 1;
    m.numberFill = true;
    m.numberFillCode = 1;
    saveMethod(m);

    auto w = window();
    auto* view = w->findChild<QPlainTextEdit*>(u"Picture2"_s);
    ASSERT_TRUE(view);
    const QFontMetrics metrics(view->font());
    const std::string family = QFontInfo(view->font()).family().toStdString();
    EXPECT_EQ(metrics.horizontalAdvance(u"0123456789"_s), metrics.horizontalAdvance(u"张三李四王"_s)) << family;

    // The lines themselves, of one length in the file: one width on screen for
    // the Chinese names and the Latin one.
    w->button(10)->trigger();
    ASSERT_TRUE(w->viewShown());
    const QStringList lines = view->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(u"Li Si"_s)) << lines[1].toStdString();
    for (const QString& line : lines) {
        EXPECT_EQ(text::ansiLen(line), text::ansiLen(lines[1])) << line.toStdString();
        EXPECT_EQ(metrics.horizontalAdvance(line), metrics.horizontalAdvance(lines[1]))
            << line.toStdString() << " in " << family;
    }
    screenshot(*w, u"frmyhmain_q_view_aligned"_s);
}

TEST_P(BankWindowTest, PickersFillTheGridRows)
{
    exec(u"UPDATE WA_WjtblSet SET iSetWjItemProp = 1 WHERE cSetWjItemName = '备注'"_s);
    frmbankset::Services f;
    f.store = &store;
    f.grade = u"001"_s;
    f.psnLen = 6;
    f.noBankFormat = true;
    f.today = QDate(2026, 12, 14);
    frmbankset dialog(f);
    dialog.resize(640, 560);
    dialog.load();

    // 人员姓名 over the numeric 金额 row, through the cell button: the type question, then
    // a character row of 16 with blank decimals and the person file's name column.
    QTableView* grid = dialog.sgrid1();
    grid->setCurrentIndex(grid->model()->index(3, 4));
    grid->edit(grid->currentIndex());
    auto* button = grid->findChild<QToolButton*>(u"cmdRef"_s);
    ASSERT_NE(button, nullptr);
    screenshot(dialog, u"frmbankset_source"_s);
    QStringList listed;
    messages.expectDialog(u"frmrefsj_q"_s, [&](QDialog& d) {
        auto& picker = dynamic_cast<frmrefsj_q&>(d);
        for (int i = 0; i < picker.LstCZ1()->count(); ++i)
            listed << picker.LstCZ1()->item(i)->text();
        picker.resize(260, 320);
        screenshot(picker, u"frmrefsj_q"_s);
        return choose<frmrefsj_q>(d, u"人员姓名"_s);
    });
    messages.expect(u"  数据类型不符转换吗 ？   "_s, Answer::Yes).withTitle(u"银行代发"_s);
    button->click();
    EXPECT_TRUE(messages.verify());
    // Fixed items and the deduction 备注 are not listed; 奖金 is.
    EXPECT_EQ(listed, (QStringList{u"人员编号"_s, u"人员姓名"_s, u"账号"_s, u"实发合计"_s, u"序号"_s,
                                   u"身份证号"_s, u"奖金"_s}));
    DetailRow r = dialog.detailRows().at(3);
    EXPECT_EQ((QStringList{r.type, r.length, r.dot, r.content, r.table, r.record, r.refType}),
              (QStringList{u"字符型"_s, u"16"_s, QString(), u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s,
                           u"字符型"_s}));

    // 实发合计 on a new, empty row asks too (the empty type differs); No keeps the picker
    // open and the row unchanged, Yes gives the item's length and decimals.
    DetailRow added;
    added.name = u"金额2"_s;
    dialog.setDetailRows(dialog.detailRows() + QList<DetailRow>{added});
    messages.expectDialog(u"frmrefsj_q"_s, [](QDialog& d) {
        EXPECT_EQ(choose<frmrefsj_q>(d, u"实发合计"_s), 0);
        EXPECT_FALSE(dynamic_cast<frmrefsj_q&>(d).choice().has_value());
        EXPECT_EQ(choose<frmrefsj_q>(d, u"实发合计"_s), int(QDialog::Accepted));
        return d.result();
    });
    messages.expect(u"  数据类型不符转换吗 ？   "_s, Answer::No);
    messages.expect(u"  数据类型不符转换吗 ？   "_s, Answer::Yes);
    dialog.pickSource(5);
    EXPECT_TRUE(messages.verify());
    r = dialog.detailRows().at(5);
    EXPECT_EQ((QStringList{r.type, r.length, r.dot, r.table, r.record}),
              (QStringList{u"数字型"_s, u"10"_s, u"2"_s, u"WA_WjData"_s, u"F_3"_s}));

    // Without an ID-card field: the message, the picker stays open, then 取 消 leaves the row.
    exec(u"DELETE FROM WA_PsnMsg"_s);
    messages.expectDialog(u"frmrefsj_q"_s, [](QDialog& d) {
        EXPECT_EQ(choose<frmrefsj_q>(d, u"身份证号"_s), 0);
        d.reject();
        return d.result();
    });
    messages.expect(u"系统尚未设置身份证号附加信息！"_s, Answer::Ok).withIcon(ui::MessageService::Icon::None);
    dialog.pickSource(5);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.detailRows().at(5), r);

    // A typed data source makes the row a constant character column.
    grid->setCurrentIndex(grid->model()->index(5, 4));
    grid->edit(grid->currentIndex());
    auto* edit = grid->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(u"ABC"_s);
    grid->itemDelegate()->setModelData(edit->parentWidget(), grid->model(), grid->currentIndex());
    r = dialog.detailRows().at(5);
    EXPECT_EQ((QStringList{r.type, r.dot, r.content, r.table, r.record, r.refType}),
              (QStringList{u"字符型"_s, QString(), u"ABC"_s, QString(), QString(), QString()}));

    // The grid's edits run the rules: a type change over the reference asks, No keeps it;
    // a zero length says so and becomes 1.
    grid->setCurrentIndex(grid->model()->index(3, 1));
    grid->edit(grid->currentIndex());
    auto* combo = grid->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setCurrentText(u"数字型"_s);
    messages.expect(u"参照内容可能丢失，确认改变吗 ！"_s, Answer::No).withTitle(u"银行文件格式设置"_s);
    grid->itemDelegate()->setModelData(combo, grid->model(), grid->currentIndex());
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.detailRows().at(3).type, u"字符型"_s);
    EXPECT_EQ(dialog.detailRows().at(3).record, u"cPsn_Name"_s);
    edit->setText(u"0"_s);
    messages.expect(u"总长度不能为空或零！！ "_s, Answer::Ok).withIcon(ui::MessageService::Icon::Critical);
    grid->itemDelegate()->setModelData(edit, grid->model(), grid->model()->index(3, 2));
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.detailRows().at(3).length, u"1"_s);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(3, 2));

    // The line grid: 空格 gives 空格[1] without a reference; width and fill stay.
    dialog.setMarkerOption(1);
    dialog.setLineRows({LineRow{u"合计人数"_s, u"4"_s, u"左补位"_s, u"0"_s, u"WA_psn"_s, u"cPsn_Num"_s}});
    QStringList lineListed;
    messages.expectDialog(u"frmrefsj_qt"_s, [&](QDialog& d) {
        auto& picker = dynamic_cast<frmrefsj_qt&>(d);
        for (int i = 0; i < picker.LstCZ1()->count(); ++i)
            lineListed << picker.LstCZ1()->item(i)->text();
        screenshot(picker, u"frmrefsj_qt"_s);
        return choose<frmrefsj_qt>(d, u"空格"_s);
    });
    dialog.pickLineContent(0);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(lineListed,
              (QStringList{u"空格"_s, u"逗号"_s, u"竖线"_s, u"合计人数"_s, u"实发合计"_s, u"奖金"_s}));
    EXPECT_EQ(dialog.lineRows().at(0),
              (LineRow{u"空格[1]"_s, u"4"_s, u"左补位"_s, u"0"_s, QString(), QString()}));

    // The picked reference is what the save stores.
    dialog.setMarkerOption(0);
    messages.allowUnexpectedMessages(Answer::Ok);
    messages.expect(u"   确认设置的银行文件格式？   "_s, Answer::Yes);
    dialog.setDetailRows(dialog.detailRows().mid(0, 5));
    ASSERT_TRUE(dialog.confirm());
    const Result<QList<BankColumn>> saved = store.columns(u"001"_s, 1);
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved->size(), 5);
    EXPECT_EQ(saved->at(3).record, u"cPsn_Name"_s);
    EXPECT_EQ(saved->at(3).type, 1);
    EXPECT_EQ(saved->at(3).length, 1); // as edited above
    EXPECT_EQ(saved->at(3).dot, 0);
}

TEST_P(BankWindowTest, AnIncompleteDetailRowCannotBeLeft)
{
    frmbankset::Services f;
    f.store = &store;
    f.grade = u"001"_s;
    frmbankset dialog(f);
    DetailRow open;
    open.name = u"金额"_s;
    open.type = u"数字型"_s;
    open.content = u"实发合计"_s; // no length
    const DetailRow done{u"账号"_s, u"字符型"_s, u"19"_s, {}, u"账号"_s, u"WA_psn"_s, u"cAccount"_s, {}, {}};
    dialog.setDetailRows({open, done});
    QTableView* grid = dialog.sgrid1();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 2));
    // Nor through a new row.
    dialog.findChild<QPushButton*>(u"cmdInsertRow"_s)->click();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // A complete row may be left.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->setCurrentIndex(grid->model()->index(0, 4));
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 4));
}

// A length of 0 typed into the open cell editor cannot be completed: the save
// stops at its first step, the bank stays as chosen, and the line grid is not
// entered (a beep); the cell then holds 1 and the next try goes through.
TEST_P(BankWindowTest, AnEditThatCannotBeCompletedHoldsTheSaveTheBankAndTheLineGrid)
{
    saveLayout(standardColumns());
    int beeps = 0;
    frmbankset::Services f;
    f.store = &store;
    f.grade = u"001"_s;
    f.beep = [&] { ++beeps; };
    frmbankset dialog(f);
    dialog.load();
    dialog.resize(700, 600);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    QTableView* grid = dialog.sgrid1();
    const QModelIndex length = grid->model()->index(0, 2);
    const QString stored = length.data().toString();
    const auto typeZero = [&] {
        grid->setFocus();
        grid->setCurrentIndex(length);
        grid->edit(length);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(length));
        ASSERT_TRUE(editor);
        editor->setFocus();
        editor->setText(u"0"_s);
    };
    const auto refused = [&] {
        messages.expect(u"总长度不能为空或零！！ "_s, Answer::Ok)
            .withTitle(u"银行代发"_s)
            .withIcon(ui::MessageService::Icon::Critical);
    };

    // 确认: nothing asked past the refusal, nothing saved.
    typeZero();
    refused();
    EXPECT_FALSE(dialog.confirm());
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(length.data().toString(), u"1"_s);
    EXPECT_EQ(store.columns(u"001"_s, 1).value().first().length, stored.toInt());

    // Another bank: ignored, the rows stay those of 工商银行.
    typeZero();
    refused();
    dialog.cboBank()->setCurrentIndex(1);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.cboBank()->currentIndex(), 0);
    EXPECT_EQ(dialog.detailRows().size(), standardColumns().size());

    // The line grid: the focus goes back, with a beep.
    typeZero();
    refused();
    dialog.sgrid2()->setFocus();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(dialog.sgrid2()->hasFocus());

    // With nothing refused the bank changes (建设银行 has no layout yet).
    messages.expect(u"没有银行格式，调用系统设置吗？   "_s, Answer::No);
    dialog.cboBank()->setCurrentIndex(1);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.cboBank()->currentIndex(), 1);
    EXPECT_EQ(dialog.detailRows().size(), 1);
    dialog.sgrid2()->setFocus();
    EXPECT_EQ(beeps, 1);
}

WJ_INSTANTIATE_DB_TEST(BankWindowTest);
WJ_INSTANTIATE_DB_TEST(PersonFieldsTest);

} // namespace
} // namespace wj::payout::test
