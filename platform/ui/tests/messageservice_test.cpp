#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "platform/ui/qtlanguage.h"
#include "platform/ui/windowhold.h"
#include "testsupport/otherprogram.h"
#include "testsupport/savedialog.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/screenclerk.h"
#include "testsupport/screenshot.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

using test::ScriptedMessageService;
using Answer = MessageService::Answer;
using Buttons = MessageService::Buttons;
using Icon = MessageService::Icon;

// Module-style code under test: removes a staff member only once the user agrees.
bool removeStaff(QStringList& staff, qsizetype index)
{
    if (!MessageService::current().ask(u"确实要删除职员“%1”吗？"_s.arg(staff.at(index))))
        return false;
    staff.removeAt(index);
    MessageService::current().inform(u" 已删除。 "_s);
    return true;
}

// Module-style code under test: lets the user pick a pay period in a modal dialog.
std::optional<QString> choosePeriod()
{
    QInputDialog dialog;
    dialog.setObjectName(u"periodDialog"_s);
    dialog.setWindowTitle(u"选择期间"_s);
    dialog.setTextValue(u"2024-01"_s);
    if (MessageService::current().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

TEST(ScriptedMessageServiceTest, AnswerToAQuestionSteersTheCode)
{
    struct Case
    {
        Answer answer;
        QStringList staffAfter;
    };
    const Case cases[] = {
        {Answer::Yes, {u"李四"_s}},
        {Answer::No, {u"张三"_s, u"李四"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == Answer::Yes ? "Yes" : "No");
        ScriptedMessageService user;
        user.expect(u"确实要删除职员“张三”吗？"_s, c.answer)
            .withIcon(Icon::Question)
            .withButtons(Buttons::YesNo)
            .withTitle(u"工资管理"_s);
        if (c.answer == Answer::Yes)
            user.expect(u" 已删除。 "_s, Answer::Ok).withIcon(Icon::Information);

        QStringList staff{u"张三"_s, u"李四"_s};
        EXPECT_EQ(removeStaff(staff, 0), c.answer == Answer::Yes);
        EXPECT_EQ(staff, c.staffAfter);
    }
}

TEST(ScriptedMessageServiceTest, FillerCompletesTheModalDialog)
{
    struct Case
    {
        QString name;
        int result;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {u"periodDialog"_s, QDialog::Accepted, u"2024-07"_s},
        {u"QInputDialog"_s, QDialog::Accepted, u"2024-07"_s},
        {u"periodDialog"_s, QDialog::Rejected, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ScriptedMessageService user;
        user.expectDialog(c.name, [&c](QDialog& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            EXPECT_NE(input, nullptr);
            if (input) {
                EXPECT_EQ(input->textValue(), u"2024-01"_s);
                input->setTextValue(u"2024-07"_s);
            }
            EXPECT_FALSE(dialog.isVisible());
            return c.result;
        });

        EXPECT_EQ(choosePeriod(), c.chosen);
        ASSERT_EQ(user.records().size(), 1);
        EXPECT_EQ(user.records().front().kind, ScriptedMessageService::Kind::Dialog);
        EXPECT_EQ(user.records().front().title, u"选择期间"_s);
    }
}

TEST(ScriptedMessageServiceTest, FilePromptsAnswerInOrder)
{
    ScriptedMessageService user;
    user.expectFile(ScriptedMessageService::Kind::OpenFile, u"/data/in.txt"_s).withTitle(u"导入"_s);
    user.expectFile(ScriptedMessageService::Kind::SaveFile, u"/data/out.txt"_s);

    EXPECT_EQ(MessageService::current().openFileName(u"导入"_s, u"/data"_s, u"文本 (*.txt)"_s),
              u"/data/in.txt"_s);
    EXPECT_EQ(MessageService::current().saveFileName(u"导出"_s), u"/data/out.txt"_s);
    EXPECT_EQ(user.records().front().filter, u"文本 (*.txt)"_s);
}

TEST(ScriptedMessageServiceTest, PromptThatDoesNotFitFailsAndBacksOut)
{
    ScriptedMessageService user;
    user.expect(u"确实要删除职员“张三”吗？"_s, Answer::Yes);
    QStringList staff{u"张三"_s, u"李四"_s};

    bool removed = true;
    EXPECT_NONFATAL_FAILURE(removed = removeStaff(staff, 1), "李四");
    EXPECT_FALSE(removed);
    EXPECT_EQ(staff.size(), 2);
    EXPECT_NONFATAL_FAILURE(user.verify(), "张三");
}

TEST(ScriptedMessageServiceTest, EachMismatchFailsOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptedMessageService&)> script;
        std::function<void()> code;
        const char* reported;
        bool stillExpected;
    };
    const Case cases[] = {
        {"no expectation left", [](ScriptedMessageService&) {},
         [] { MessageService::current().warn(u"工资表已锁定"_s); }, "no expectation left", false},
        {"wrong icon",
         [](ScriptedMessageService& user) {
             user.expect(u"工资表已锁定"_s, Answer::Ok).withIcon(Icon::Warning);
         },
         [] { MessageService::current().inform(u"工资表已锁定"_s); }, "Information", true},
        {"wrong title",
         [](ScriptedMessageService& user) {
             user.expect(u"工资表已锁定"_s, Answer::Ok).withTitle(u"工资管理"_s);
         },
         [] { MessageService::current().warn(u"工资表已锁定"_s, u"提示"_s); }, "提示", true},
        {"answer not among the buttons",
         [](ScriptedMessageService& user) { user.expect(u"继续吗？"_s, Answer::Retry); },
         [] { EXPECT_FALSE(MessageService::current().ask(u"继续吗？"_s)); }, "Retry", false},
        {"file instead of message",
         [](ScriptedMessageService& user) { user.expect(u"继续吗？"_s, Answer::Yes); },
         [] { EXPECT_TRUE(MessageService::current().existingDirectory(u"备份到"_s).isEmpty()); }, "Directory",
         true},
        {"other dialog",
         [](ScriptedMessageService& user) {
             user.expectDialog(u"staffDialog"_s,
                               [](QDialog&) { return static_cast<int>(QDialog::Accepted); });
         },
         [] { EXPECT_EQ(choosePeriod(), std::nullopt); }, "periodDialog", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageService user;
        c.script(user);
        EXPECT_NONFATAL_FAILURE(c.code(), c.reported);
        // A prompt that did not fit leaves its expectation queued, to fail on its own.
        if (c.stillExpected)
            EXPECT_NONFATAL_FAILURE(user.verify(), "never came");
        else
            EXPECT_TRUE(user.verify());
    }
}

TEST(ScriptedMessageServiceTest, UnmetExpectationFailsAtDestruction)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService user;
            user.expect(u"工资已计算完毕。"_s, Answer::Ok);
        },
        "never came");
}

TEST(ScriptedMessageServiceTest, RelaxedModeAnswersAndRecords)
{
    ScriptedMessageService user;
    user.allowUnexpectedMessages(Answer::Yes);
    QStringList staff{u"张三"_s};

    EXPECT_TRUE(removeStaff(staff, 0));
    EXPECT_TRUE(staff.isEmpty());
    ASSERT_EQ(user.records().size(), 2);
    const ScriptedMessageService::Record& question = user.records().front();
    EXPECT_EQ(question.kind, ScriptedMessageService::Kind::Message);
    EXPECT_EQ(question.icon, Icon::Question);
    EXPECT_EQ(question.buttons, Buttons::YesNo);
    EXPECT_EQ(question.title, u"工资管理"_s);
    EXPECT_EQ(question.text, u"确实要删除职员“张三”吗？"_s);
    EXPECT_EQ(user.lastText(), u" 已删除。 "_s);
}

TEST(ScriptedMessageServiceTest, InstallsItselfAndRestoresThePrevious)
{
    MessageService* const before = &MessageService::current();
    {
        ScriptedMessageService outer;
        EXPECT_EQ(&MessageService::current(), &outer);
        {
            ScriptedMessageService inner;
            EXPECT_EQ(&MessageService::current(), &inner);
        }
        EXPECT_EQ(&MessageService::current(), &outer);
    }
    EXPECT_EQ(&MessageService::current(), before);
    EXPECT_NE(dynamic_cast<QtMessageService*>(before), nullptr);
}

// Reaches the box QtMessageService would show, without showing it.
class BoxProbe : public QtMessageService
{
public:
    using QtMessageService::answerOf;
    using QtMessageService::createBox;
};

TEST(QtMessageServiceTest, BoxCarriesTextTitleAndIconAsGiven)
{
    const BoxProbe probe;
    const QString text = u"  <b>工资</b>已计算完毕。  "_s;
    const auto box = probe.createBox(text, Icon::Warning, u"计算"_s, Buttons::Ok, 0, false);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowTitle(), u"计算"_s);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    const auto systemBox = probe.createBox(text, Icon::Critical, u"计算"_s, Buttons::Ok, 0, true);
    EXPECT_EQ(systemBox->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(systemBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(systemBox->icon(), QMessageBox::Critical);
}

// A short text does not make the box narrower than its title: the window
// manager would cut the title to "…". The room left beside the title is for
// the frame's icon and buttons.
TEST(QtMessageServiceTest, TheBoxIsAsWideAsItsTitle)
{
    struct Case
    {
        QString text;
        Icon icon;
        QString title;
    };
    const Case cases[] = {
        {u"月末处理完毕！"_s, Icon::None, u"工资管理"_s},
        {u"年末处理完毕！"_s, Icon::None, QString()},
        {u"完成"_s, Icon::Information, u"个人所得税扣缴申报表栏目选择"_s},
    };
    const BoxProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto box = probe.createBox(c.text, c.icon, c.title, Buttons::Ok, 0, false);
        box->show();
        QApplication::processEvents();
        QFont bold = box->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QString shown = c.title.isEmpty() ? QCoreApplication::applicationName() : c.title;
        EXPECT_GE(box->width(), metrics.horizontalAdvance(shown) + 6 * metrics.height());
        wj::test::screenshot(*box, u"messagebox-"_s + c.text);
        box->hide();
    }
}

TEST(QtMessageServiceTest, ButtonsHaveChineseTextsDefaultAndAnswers)
{
    struct Face
    {
        QMessageBox::StandardButton button;
        QString text;
        Answer answer;
    };
    struct Case
    {
        Buttons buttons;
        QList<Face> faces;
        Answer onClose;
    };
    const Face ok{QMessageBox::Ok, u"确定"_s, Answer::Ok};
    const Face cancel{QMessageBox::Cancel, u"取消"_s, Answer::Cancel};
    const Face yes{QMessageBox::Yes, u"是(&Y)"_s, Answer::Yes};
    const Face no{QMessageBox::No, u"否(&N)"_s, Answer::No};
    const Face retry{QMessageBox::Retry, u"重试(&R)"_s, Answer::Retry};
    const Face abort{QMessageBox::Abort, u"放弃(&A)"_s, Answer::Abort};
    const Face ignore{QMessageBox::Ignore, u"忽略(&I)"_s, Answer::Ignore};
    const Case cases[] = {
        {Buttons::Ok, {ok}, Answer::Ok},
        {Buttons::OkCancel, {ok, cancel}, Answer::Cancel},
        {Buttons::YesNo, {yes, no}, Answer::No},
        {Buttons::YesNoCancel, {yes, no, cancel}, Answer::Cancel},
        {Buttons::RetryCancel, {retry, cancel}, Answer::Cancel},
        {Buttons::AbortRetryIgnore, {abort, retry, ignore}, Answer::Abort},
    };
    const BoxProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        for (qsizetype i = 0; i < c.faces.size(); ++i) {
            const Face& face = c.faces.at(i);
            const auto box =
                probe.createBox(u"?"_s, Icon::Question, u"工资管理"_s, c.buttons, static_cast<int>(i), false);
            ASSERT_EQ(box->buttons().size(), c.faces.size());
            QAbstractButton* button = box->button(face.button);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), face.text);
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), button);

            button->click();
            EXPECT_EQ(BoxProbe::answerOf(*box, c.buttons), face.answer);
        }
        const auto closed = probe.createBox(u"?"_s, Icon::Question, u"工资管理"_s, c.buttons, 99, false);
        EXPECT_EQ(static_cast<QAbstractButton*>(closed->defaultButton()),
                  closed->button(c.faces.front().button));
        EXPECT_EQ(BoxProbe::answerOf(*closed, c.buttons), c.onClose);
        const auto escape = std::find_if(c.faces.cbegin(), c.faces.cend(),
                                         [&c](const Face& face) { return face.answer == c.onClose; });
        ASSERT_NE(escape, c.faces.cend());
        EXPECT_EQ(closed->escapeButton(), closed->button(escape->button));
    }
}

} // namespace
} // namespace wj::ui

namespace {

// A file dialog starts where the caller says when that names a folder, and
// otherwise in the user's documents (home when there is none), never in the
// program's working folder.
TEST(QtMessageServiceTest, FileDialogsStartInTheDocumentsFolder)
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists())
        documents = QDir::homePath();
    ASSERT_NE(QDir(documents).canonicalPath(), QDir::current().canonicalPath()) << "run from elsewhere";
    EXPECT_EQ(wj::ui::fileDialogStart(u"工资表.xlsx"_s), QDir(documents).filePath(u"工资表.xlsx"_s));
    EXPECT_EQ(wj::ui::fileDialogStart(u"/srv/bank/out.txt"_s), u"/srv/bank/out.txt"_s);

    // The dialog itself, as the module opens it with no folder of its own.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->directory().canonicalPath();
            dialog->reject();
        }
    });
    wj::ui::QtMessageService service;
    EXPECT_TRUE(service.saveFileName(u"数据输出"_s, QString(), u"Excel 文件 (*.xlsx)"_s).isEmpty());
    EXPECT_EQ(shown, QDir(documents).canonicalPath());
}

// The clerk is in another program: no window of ours is active. A prompt a
// window asked for is modal to that window, and the window, with the window it
// sits in, refuses to close while the prompt is up; once it is answered they
// close again. A prompt no window asked for is modal to the application.
// Boxes, file pickers and the module's dialogs alike. What a prompt blocks
// must not be torn down under it: the main window of the window that asked,
// or, under a prompt of the application, every window (another main window
// only in the latter case).
TEST(QtMessageServiceTest, APromptBlocksWhatItShouldWhateverProgramIsInFront)
{
    const QByteArray unattended = qgetenv("WJ_UNATTENDED");
    qunsetenv("WJ_UNATTENDED");
    const auto restore = qScopeGuard([&unattended] {
        if (!unattended.isNull())
            qputenv("WJ_UNATTENDED", unattended);
    });
    QWidget main;
    main.resize(400, 300);
    auto* window = new QWidget(&main);
    main.show();
    QWidget otherMain;
    const auto other = wj::test::turnToAnotherProgram();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    struct Seen
    {
        bool shown = false;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool windowClosed = true;
        bool mainClosed = true;
        bool mainBusy = false;
        bool otherBusy = false;
    };
    // Looks at the prompt on the screen, tries the closes under it, and dismisses it.
    const auto whileShown = [&](Seen& seen, bool tryCloses) {
        QTimer::singleShot(0, [&seen, tryCloses, window, &main, &otherMain] {
            QWidget* prompt = QApplication::activeModalWidget();
            if (!prompt)
                return;
            seen.shown = true;
            seen.parent = prompt->parentWidget();
            seen.modality = prompt->windowModality();
            seen.mainBusy = wj::ui::WindowHold::busy(&main);
            seen.otherBusy = wj::ui::WindowHold::busy(&otherMain);
            if (tryCloses) {
                seen.windowClosed = window->close();
                seen.mainClosed = main.close();
            }
            if (auto* box = qobject_cast<QMessageBox*>(prompt)) {
                if (tryCloses)
                    wj::test::screenshot(*box, u"messagebox-of-a-window-"_s + box->text());
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            }
            else if (auto* dialog = qobject_cast<QDialog*>(prompt))
                dialog->reject();
        });
    };

    struct Case
    {
        const char* what;
        std::function<void()> ask;
    };
    const wj::ui::WindowMessages forWindow(window);
    QDialog own(window);
    own.setWindowTitle(u"工资项数据替换"_s);
    const Case asked[] = {
        {"message", [&] { forWindow.inform(u"人员档案导入过程完毕"_s, u"人员档案导入"_s); }},
        {"question", [&] { forWindow.ask(u"3 条记录被替换，是否重新计算？"_s); }},
        {"open file", [&] { forWindow.openFileName(u"人员档案导入"_s); }},
        {"save file", [&] { forWindow.saveFileName(u"人员档案导出"_s); }},
        {"folder", [&] { forWindow.existingDirectory(u"选择目录"_s); }},
        {"dialog", [&] { forWindow.exec(own); }},
    };
    for (const Case& c : asked) {
        SCOPED_TRACE(c.what);
        Seen seen;
        whileShown(seen, true);
        c.ask();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, window);
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_FALSE(seen.windowClosed);
        EXPECT_FALSE(seen.mainClosed);
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(seen.mainBusy);
        EXPECT_FALSE(seen.otherBusy);
        EXPECT_FALSE(wj::ui::WindowHold::held(window));
    }

    const Case unowned[] = {
        {"message", [] { wj::ui::MessageService::current().inform(u"月末处理完毕！"_s); }},
        {"open file", [] { wj::ui::MessageService::current().openFileName(u"人员档案导入"_s); }},
        {"dialog of a window, asked by none", [&] { wj::ui::MessageService::current().exec(own); }},
        {"window gone", [] {
             auto* gone = new QWidget;
             const wj::ui::WindowMessages late(gone);
             delete gone;
             late.inform(u"人员档案导入过程完毕"_s);
         }},
    };
    for (const Case& c : unowned) {
        SCOPED_TRACE(c.what);
        Seen seen;
        whileShown(seen, false);
        c.ask();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        EXPECT_TRUE(seen.mainBusy);
        EXPECT_TRUE(seen.otherBusy);
    }
    // Answered, the windows close as ever.
    EXPECT_FALSE(wj::ui::WindowHold::busy(&main));
    EXPECT_TRUE(main.close());
}

// Qt answers close() with true at once, and sends no close event, for a window
// already inside its own close: a window whose close is still under way is no
// window closed, and neither is one that refuses. Those closed before it stay
// closed; an ordinary window closes.
TEST(WindowHoldTest, CloseWindowsTakesNoCloseForAWindowStillUp)
{
    class Window final : public QWidget
    {
    public:
        std::function<void()> whileClosing;
        bool refuses = false;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            if (whileClosing)
                whileClosing();
            event->setAccepted(!refuses);
        }
    };
    QWidget main;
    auto* area = new QMdiArea(&main);
    area->resize(400, 300);
    main.show();
    QList<Window*> windows;
    QList<QPointer<QWidget>> frames;
    for (int i = 0; i < 3; ++i) {
        windows << new Window;
        frames << area->addSubWindow(windows.last());
        frames.last()->show();
    }
    Window* closing = windows[1];
    Window* refusing = windows[2];
    refusing->refuses = true;

    std::optional<bool> closedWhileClosing;
    closing->whileClosing = [&] { closedWhileClosing = wj::ui::closeWindows(&main, {frames[0], frames[1]}); };
    EXPECT_TRUE(frames[1]->close());
    ASSERT_TRUE(closedWhileClosing.has_value());
    EXPECT_FALSE(*closedWhileClosing);
    EXPECT_TRUE(frames[0]->isHidden()) << "closed before it";

    EXPECT_FALSE(wj::ui::closeWindows(&main, {frames[2]}));
    EXPECT_FALSE(frames[2]->isHidden());
    refusing->refuses = false;
    EXPECT_TRUE(wj::ui::closeWindows(&main, {frames[2]}));
    EXPECT_TRUE(frames[2]->isHidden());
}

// The save dialog asks about the name it returns: a name typed bare takes
// the extension of the type the clerk chose in it, kept in step when the type
// changes, and Qt's own question names the file of that name that would be
// replaced; No keeps the dialog open and, cancelled, it names nothing. A name
// with an extension of its own keeps it.
TEST(QtMessageServiceTest, TheSaveDialogAsksAboutTheNameItReturns)
{
    const QString folder = QDir::temp().filePath(u"wj-save-%1"_s.arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto removed = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
    {
        QFile last(folder + u"/工资.TXT"_s);
        ASSERT_TRUE(last.open(QIODevice::WriteOnly));
        last.write("last month");
    }
    const QString bank = u"TXT(定长文件) (*.TXT);;DAT(不定长文件) (*.DAT)"_s;
    const QString txt = bank.section(u";;"_s, 0, 0);
    const QString dat = bank.section(u";;"_s, 1, 1);
    const QString word = u"Microsoft Word文档（*.docx） (*.docx)"_s;
    const struct
    {
        QString filter;
        QString typed;
        QString chosen; // the type picked in the dialog
        QString suffix; // the dialog's default suffix at 保存
        bool replace;   // the answer to Qt's question, if it asks
        QString asked;  // the file it asks about, empty: no question
        QString saved;  // empty: nothing
    } cases[] = {
        {bank, u"工资"_s, txt, u"TXT"_s, false, u"工资.TXT"_s, QString()},
        {bank, u"工资"_s, txt, u"TXT"_s, true, u"工资.TXT"_s, u"工资.TXT"_s},
        {bank, u"工资"_s, dat, u"DAT"_s, false, QString(), u"工资.DAT"_s},
        {bank, u"工资.txt"_s, dat, u"DAT"_s, false, QString(), u"工资.txt"_s},
        {bank, u"工资.TXT"_s, dat, u"DAT"_s, false, u"工资.TXT"_s, QString()},
        {word, u"张三"_s, word, u"docx"_s, false, QString(), u"张三.docx"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.typed + u' ' + c.chosen).toStdString());
        const wj::test::SaveDialogClerk seen(c.typed, c.chosen, c.replace,
                                             u"savedialog-"_s + c.suffix + u'-' + c.typed + (c.replace ? u"-yes"_s : u""_s));
        wj::ui::QtMessageService service;
        const QString saved = service.saveFileName(u"数据输出"_s, folder + u"/工资管理"_s, c.filter);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.suffix, c.suffix);
        EXPECT_EQ(seen.question.isEmpty(), c.asked.isEmpty()) << seen.question.toStdString();
        if (!c.asked.isEmpty()) {
            EXPECT_TRUE(seen.question.contains(c.asked) && !seen.question.contains(c.asked + u'.'))
                << seen.question.toStdString();
        }
        EXPECT_EQ(saved, c.saved.isEmpty() ? QString() : folder + u'/' + c.saved);
    }
}

// Qt's own dialogs speak Chinese once the translations are installed.
TEST(QtMessageServiceTest, QtsOwnTextsAreChinese)
{
    ASSERT_TRUE(wj::ui::installQtTranslations());
    QFileSystemModel model;
    const QModelIndex folder = model.setRootPath(QDir::tempPath());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"名称"_s);
    EXPECT_NE(model.headerData(3, Qt::Horizontal).toString(), u"Date Modified"_s);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), u"另存为"_s);
    Q_UNUSED(folder);
}

} // namespace

namespace wj::ui {
namespace {

// A run of prompts, one after the other, as the windows put them up (a
// calculation's negative rows, the data check, an import's report, the
// year-end's checks): every box, whichever in the run, has the keyboard when
// it shows, and Return alone answers it with its default button. On an X
// server the window manager decides (the x11 run); a window's step holds it
// disabled meanwhile, as the windows' steps do.
TEST(QtMessageServiceTest, EveryBoxOfARunTakesTheKeyboard)
{
    QWidget main;
    main.setWindowTitle(u"工资管理"_s);
    main.resize(500, 300);
    auto* window = new QWidget(&main);
    auto* start = new QPushButton(u"计算"_s, window);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    struct Case
    {
        const char* what;
        std::function<Answer(int n)> ask;
        Answer answer;
    };
    const WindowMessages forWindow(window);
    const Case runs[] = {
        {"a window's messages",
         [&](int n) { return forWindow.message(u"第%1条 为负数 !"_s.arg(n), Icon::Critical); }, Answer::Ok},
        {"a window's questions, No by default",
         [&](int n) {
             return forWindow.message(u"第%1条 是否继续？"_s.arg(n), Icon::Question, MessageService::defaultTitle(),
                                      Buttons::YesNo, 1);
         },
         Answer::No},
        {"messages of no window",
         [&](int n) { return MessageService::current().message(u"第%1条 导入完毕"_s.arg(n)); }, Answer::Ok},
    };
    for (const Case& c : runs) {
        SCOPED_TRACE(c.what);
        wj::test::ScreenClerk clerk;
        QList<Answer> answers;
        const QMetaObject::Connection run = QObject::connect(start, &QPushButton::clicked, window, [&] {
            window->setEnabled(false);
            for (int n = 1; n <= 3; ++n)
                answers << c.ask(n);
            window->setEnabled(true);
        });
        clerk.click(*start);
        EXPECT_TRUE(clerk.waitForBoxes(3));
        QObject::disconnect(run);
        EXPECT_EQ(clerk.answered().size(), 3);
        EXPECT_EQ(clerk.unanswered(), QStringList());
        EXPECT_EQ(answers, QList<Answer>(3, c.answer));
    }
}

} // namespace
} // namespace wj::ui
