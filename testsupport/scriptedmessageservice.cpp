/*
 * Stands in for the message service and answers prompts from a queue of expectations instead of
 * showing them. The expect methods append to m_expected; message(), filePrompt() and exec() record
 * the prompt, compare it with the front entry alone, and on a match remove that entry and return
 * its answer. Prompts must therefore come in the order they were scripted. A prompt that does not
 * fit is a test failure and gets a harmless answer, unless a relaxed answer covers it, and
 * verify() reports the entries left over.
 */
#include "testsupport/scriptedmessageservice.h"

#include "platform/ui/windowhold.h"
#include "platform/ui/windowmessages.h"

#include <QDialog>
#include <QMetaObject>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// Sits in the global namespace beside QString, where gtest's argument-dependent lookup finds it;
// the describe() functions and the matcher below call it too.
void PrintTo(const QString& text, std::ostream* os)
{
    // Quoted so that the module's leading and trailing blanks stay visible.
    *os << '"' << text.toStdString() << '"';
}

namespace wj::test {

namespace {

using Kind = ScriptedMessageService::Kind;
using Icon = ui::MessageService::Icon;
using Buttons = ui::MessageService::Buttons;
using Answer = ui::MessageService::Answer;

// The switch has no default, so a compiler can warn about an enumerator without a case; the
// question mark is left for values outside the enumeration.
const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return "Message";
    case Kind::OpenFile:
        return "OpenFile";
    case Kind::SaveFile:
        return "SaveFile";
    case Kind::Directory:
        return "Directory";
    case Kind::Dialog:
        return "Dialog";
    }
    return "?";
}

const char* nameOf(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return "None";
    case Icon::Information:
        return "Information";
    case Icon::Warning:
        return "Warning";
    case Icon::Critical:
        return "Critical";
    case Icon::Question:
        return "Question";
    }
    return "?";
}

const char* nameOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return "Ok";
    case Buttons::OkCancel:
        return "OkCancel";
    case Buttons::YesNo:
        return "YesNo";
    case Buttons::YesNoCancel:
        return "YesNoCancel";
    case Buttons::RetryCancel:
        return "RetryCancel";
    case Buttons::AbortRetryIgnore:
        return "AbortRetryIgnore";
    case Buttons::OkHelp:
        return "OkHelp";
    }
    return "?";
}

const char* nameOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return "Ok";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Retry:
        return "Retry";
    case Answer::Abort:
        return "Abort";
    case Answer::Ignore:
        return "Ignore";
    case Answer::Help:
        return "Help";
    }
    return "?";
}

// Icon and buttons are printed for messages alone, since file prompts and dialogs are recorded
// with fixed fillers there.
std::string describe(const ScriptedMessageService::Record& record)
{
    std::ostringstream os;
    os << nameOf(record.kind);
    if (record.kind == Kind::Message)
        os << " [" << nameOf(record.icon) << ", " << nameOf(record.buttons) << ']';
    os << " title ";
    PrintTo(record.title, &os);
    os << " text ";
    PrintTo(record.text, &os);
    return os.str();
}

// Prints just the conditions that were set, so an absent title, icon or button set reads as
// "anything goes". A dialog is told by its name and returns early.
std::string describe(const ScriptedMessageService::Expectation& expected)
{
    std::ostringstream os;
    os << nameOf(expected.kind);
    if (expected.kind == Kind::Dialog) {
        os << " named ";
        PrintTo(expected.dialogName, &os);
        return os.str();
    }
    if (expected.kind == Kind::Message) {
        os << " whose text ";
        expected.text.DescribeTo(&os);
    }
    if (expected.title) {
        os << ", title ";
        expected.title->DescribeTo(&os);
    }
    if (expected.icon)
        os << ", icon " << nameOf(*expected.icon);
    if (expected.buttons)
        os << ", buttons " << nameOf(*expected.buttons);
    return os.str();
}

// Accepts the object name, the full class name or its last part: a dialog of class
// a::b::MonthDialog fits both "a::b::MonthDialog" and "MonthDialog". An empty object name is
// passed over, so it cannot match an empty expected name.
bool dialogFits(const QString& name, const QDialog& dialog)
{
    if (!dialog.objectName().isEmpty() && dialog.objectName() == name)
        return true;
    const QString className = QString::fromLatin1(dialog.metaObject()->className());
    return className == name || className.section(u"::"_s, -1) == name;
}

// Matches a case-sensitive substring; an empty part matches every text. Its descriptions end up in
// the failure messages through describe().
class StringContainsMatcher : public ::testing::MatcherInterface<const QString&>
{
public:
    explicit StringContainsMatcher(QString part)
        : m_part(std::move(part))
    {}

    bool MatchAndExplain(const QString& text, ::testing::MatchResultListener*) const override
    {
        return text.contains(m_part);
    }
    void DescribeTo(std::ostream* os) const override
    {
        *os << "contains ";
        PrintTo(m_part, os);
    }
    void DescribeNegationTo(std::ostream* os) const override
    {
        *os << "does not contain ";
        PrintTo(m_part, os);
    }

private:
    QString m_part;
};

} // namespace

::testing::Matcher<const QString&> containsText(const QString& part)
{
    // MakeMatcher takes ownership of the new object, so nothing here deletes it.
    return ::testing::MakeMatcher(new StringContainsMatcher(part));
}

// Like the other setters, returns the expectation itself so that calls can be chained. It refers
// to the entry in the queue, which is gone once a prompt has met it, so set conditions before the
// prompt comes.
ScriptedMessageService::Expectation& ScriptedMessageService::Expectation::withTitle(TextMatcher matcher)
{
    title = std::move(matcher);
    return *this;
}

ScriptedMessageService::Expectation& ScriptedMessageService::Expectation::withIcon(Icon expected)
{
    icon = expected;
    return *this;
}

ScriptedMessageService::Expectation& ScriptedMessageService::Expectation::withButtons(Buttons expected)
{
    buttons = expected;
    return *this;
}

// The step runs in message() and filePrompt() after the prompt has matched and before its answer
// is returned, while the window hold is in place.
ScriptedMessageService::Expectation& ScriptedMessageService::Expectation::whileShown(std::function<void()> step)
{
    meanwhile = std::move(step);
    return *this;
}

// The initializer reads the current service before the body replaces it, so m_previous is the one
// to put back.
ScriptedMessageService::ScriptedMessageService()
    : m_previous(&MessageService::current())
{
    MessageService::setCurrent(this);
}

// Leftover expectations fail the test here even when it never called verify() itself.
ScriptedMessageService::~ScriptedMessageService()
{
    verify();
    // Another service installed after this one and still current owns the slot now.
    if (&MessageService::current() == this)
        MessageService::setCurrent(m_previous);
}

// The location is kept so that later failures point at the line that scripted the prompt rather
// than at this code.
ScriptedMessageService::Expectation& ScriptedMessageService::expect(TextMatcher text, Answer answer,
                                                                    std::source_location where)
{
    Expectation& added = m_expected.emplace_back();
    added.kind = Kind::Message;
    added.text = std::move(text);
    added.answer = answer;
    added.where = where;
    return added;
}

ScriptedMessageService::Expectation& ScriptedMessageService::expectFile(Kind kind, const QString& answer,
                                                                        std::source_location where)
{
    Expectation& added = m_expected.emplace_back();
    added.kind = kind;
    added.fileAnswer = answer;
    added.where = where;
    // A wrong kind is reported at once, but the entry stays queued and is still returned, so
    // chained setters have something to work on.
    if (kind == Kind::Message || kind == Kind::Dialog)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "expectFile() takes OpenFile, SaveFile or Directory, not " << nameOf(kind);
    return added;
}

ScriptedMessageService::Expectation& ScriptedMessageService::expectDialog(const QString& name, Filler filler,
                                                                          std::source_location where)
{
    Expectation& added = m_expected.emplace_back();
    added.kind = Kind::Dialog;
    added.dialogName = name;
    added.filler = std::move(filler);
    added.where = where;
    return added;
}

// Applies to message boxes that do not fit the front expectation; file prompts and dialogs still
// fail. A fitting expectation goes first.
void ScriptedMessageService::allowUnexpectedMessages(Answer answer)
{
    m_relaxedAnswer = answer;
}

// Clears the queue after reporting, so a second call, such as the destructor's, does not report
// the same entries again. The result is taken before the clearing.
bool ScriptedMessageService::verify()
{
    const bool allMet = m_expected.empty();
    for (const Expectation& unmet : m_expected) {
        ADD_FAILURE_AT(unmet.where.file_name(), static_cast<int>(unmet.where.line()))
            << "expected prompt never came: " << describe(unmet);
    }
    m_expected.clear();
    return allMet;
}

// For a file prompt this is the starting folder, and for a dialog its object or class name,
// because those are recorded as the text.
QString ScriptedMessageService::lastText() const
{
    return m_records.isEmpty() ? QString() : m_records.constLast().text;
}

// Conditions left unset accept anything. The text is compared for messages only; a dialog's name
// is checked separately by dialogFits(), which needs the dialog itself.
bool ScriptedMessageService::fits(const Expectation& expectation, const Record& record) const
{
    if (expectation.kind != record.kind)
        return false;
    if (record.kind == Kind::Message && !expectation.text.Matches(record.text))
        return false;
    if (expectation.title && !expectation.title->Matches(record.title))
        return false;
    if (expectation.icon && *expectation.icon != record.icon)
        return false;
    return !expectation.buttons || *expectation.buttons == record.buttons;
}

// Leaves the queue as it is: the expectation named here can still be met by a later prompt, and
// otherwise verify() reports it as well.
void ScriptedMessageService::reportUnexpected(const Record& record) const
{
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected prompt, no expectation left: " << describe(record);
        return;
    }
    const Expectation& next = m_expected.front();
    ADD_FAILURE_AT(next.where.file_name(), static_cast<int>(next.where.line()))
        << "unexpected prompt: " << describe(record) << "\n  while expecting: " << describe(next);
}

ScriptedMessageService::Answer ScriptedMessageService::message(const QString& text, Icon icon,
                                                               const QString& title, Buttons buttons,
                                                               int /*defaultButton*/, bool /*systemModal*/)
{
    const Record record{Kind::Message, icon, title, text, buttons, {}, ui::takePromptWindow()};
    m_records.append(record);
    // As on the screen: modal to the window that asked, else to the application.
    const ui::WindowHold hold = ui::WindowHold::ofPrompt(record.window);
    const QList<Answer> offered = offeredAnswers(buttons);

    if (!m_expected.empty() && fits(m_expected.front(), record)) {
        // Moved out and removed before the step runs, because the step may raise a prompt of its
        // own, which must be compared with the next entry.
        const Expectation met = std::move(m_expected.front());
        m_expected.pop_front();
        if (met.meanwhile)
            met.meanwhile();
        // A scripted answer must be a button of the box: Yes scripted for an Ok box is a failure,
        // and the caller gets the safe answer instead.
        if (offered.contains(met.answer))
            return met.answer;
        ADD_FAILURE_AT(met.where.file_name(), static_cast<int>(met.where.line()))
            << "scripted answer " << nameOf(met.answer) << " is not a button of " << describe(record);
        return safeAnswer(buttons);
    }
    // Here an answer the box does not offer is replaced without a failure, since one relaxed
    // answer has to serve boxes with different buttons.
    if (m_relaxedAnswer)
        return offered.contains(*m_relaxedAnswer) ? *m_relaxedAnswer : safeAnswer(buttons);
    reportUnexpected(record);
    return safeAnswer(buttons);
}

QString ScriptedMessageService::filePrompt(Kind kind, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    // The caption is recorded as the title and the folder as the text, so withTitle() checks the
    // caption. Icon and buttons are fixed at None and Ok.
    const Record record{kind, Icon::None, caption, dir, Buttons::Ok, filter, ui::takePromptWindow()};
    m_records.append(record);
    const ui::WindowHold hold = ui::WindowHold::ofPrompt(record.window);
    if (!m_expected.empty() && fits(m_expected.front(), record)) {
        const Expectation met = std::move(m_expected.front());
        m_expected.pop_front();
        if (met.meanwhile)
            met.meanwhile();
        return met.fileAnswer;
    }
    // The empty string returned after the report is what Qt's file dialogs give when cancelled.
    reportUnexpected(record);
    return {};
}

QString ScriptedMessageService::openFileName(const QString& caption, const QString& dir,
                                             const QString& filter)
{
    return filePrompt(Kind::OpenFile, caption, dir, filter);
}

QString ScriptedMessageService::saveFileName(const QString& caption, const QString& dir,
                                             const QString& filter)
{
    return filePrompt(Kind::SaveFile, caption, dir, filter);
}

QString ScriptedMessageService::existingDirectory(const QString& caption, const QString& dir)
{
    return filePrompt(Kind::Directory, caption, dir, {});
}

int ScriptedMessageService::exec(QDialog& dialog)
{
    // The object name is preferred because it can tell apart two dialogs of the same class.
    const QString name = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className())
                                                       : dialog.objectName();
    const Record record{Kind::Dialog, Icon::None, dialog.windowTitle(), name, Buttons::Ok, {}, ui::takePromptWindow()};
    m_records.append(record);
    // As on the screen: the window the dialog is a child of stays open while it is up.
    const ui::WindowHold hold(dialog.parentWidget());
    const ui::WindowHold modal = ui::WindowHold::ofPrompt(record.window ? dialog.parentWidget() : nullptr);
    // The empty check must come first, as front() on an empty queue is undefined.
    if (!m_expected.empty() && fits(m_expected.front(), record) &&
        dialogFits(m_expected.front().dialogName, dialog)) {
        const Expectation met = std::move(m_expected.front());
        m_expected.pop_front();
        // The dialog's own loop is not run: the filler works on the dialog directly and its return
        // value becomes the result code. Without a filler the dialog counts as cancelled.
        return met.filler ? met.filler(dialog) : static_cast<int>(QDialog::Rejected);
    }
    reportUnexpected(record);
    return QDialog::Rejected;
}

} // namespace wj::test
