#pragma once

#include "platform/ui/messageservice.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <deque>
#include <functional>
#include <gmock/gmock.h>
#include <iosfwd>
#include <optional>
#include <source_location>

// Lets gtest and gmock show QStrings as text in failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace wj::test {

// Matches a QString that contains the given part.
::testing::Matcher<const QString&> containsText(const QString& part);

// Stands in for the user while it lives: installs itself as the current MessageService
// and answers each prompt from a script of expectations, in order. A prompt that does not
// fit the next expectation, or comes when none is left, fails the running test and gets
// the answer that backs out (Cancel/No, an empty file name, a rejected dialog).
class ScriptedMessageService final : public ui::MessageService
{
public:
    enum class Kind
    {
        Message,
        OpenFile,
        SaveFile,
        Directory,
        Dialog
    };

    // One prompt as the code under test raised it. File prompts keep the caption in
    // title and the start folder in text; dialogs their window title and their object
    // name (class name when unnamed).
    struct Record
    {
        Kind kind = Kind::Message;
        Icon icon = Icon::None;
        QString title;
        QString text;
        Buttons buttons = Buttons::Ok;
        QString filter;
        // The window that asked (MessageService::current(window)); null when none did.
        QPointer<QWidget> window;
    };

    using TextMatcher = ::testing::Matcher<const QString&>;
    using Filler = std::function<int(QDialog&)>;

    // A queued prompt; the with…() calls narrow a message expectation further.
    struct Expectation
    {
        Expectation& withTitle(TextMatcher matcher);
        Expectation& withIcon(Icon expected);
        Expectation& withButtons(Buttons expected);
        // Runs while the message is on the screen, before it is answered: another
        // workstation's step taken in the gap a question leaves.
        Expectation& whileShown(std::function<void()> step);

        Kind kind = Kind::Message;
        TextMatcher text = ::testing::_;
        std::optional<TextMatcher> title;
        std::optional<Icon> icon;
        std::optional<Buttons> buttons;
        Answer answer = Answer::Ok;
        QString fileAnswer;
        QString dialogName;
        Filler filler;
        std::function<void()> meanwhile;
        std::source_location where;
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;

    // A QString argument matches the text exactly; any gmock matcher on QString works too.
    Expectation& expect(TextMatcher text, Answer answer,
                        std::source_location where = std::source_location::current());
    Expectation& expectFile(Kind kind, const QString& answer,
                            std::source_location where = std::source_location::current());
    // name is the dialog's object name or its class name, with or without namespaces.
    // The filler sets the dialog's controls and returns the dialog's result; the dialog is
    // never shown.
    Expectation& expectDialog(const QString& name, Filler filler,
                              std::source_location where = std::source_location::current());

    // Messages that fit no expectation get this answer (or the backing-out one when their
    // buttons do not offer it) instead of failing the test.
    void allowUnexpectedMessages(Answer answer);

    // Fails the test for every expectation still queued, and drops them. True when none was.
    bool verify();

    const QList<Record>& records() const { return m_records; }
    QString lastText() const;

    Answer message(const QString& text, Icon icon, const QString& title, Buttons buttons, int defaultButton,
                   bool systemModal) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString existingDirectory(const QString& caption, const QString& dir) override;
    int exec(QDialog& dialog) override;

private:
    QString filePrompt(Kind kind, const QString& caption, const QString& dir, const QString& filter);
    bool fits(const Expectation& expectation, const Record& record) const;
    void reportUnexpected(const Record& record) const;

    ui::MessageService* m_previous = nullptr;
    std::deque<Expectation> m_expected;
    QList<Record> m_records;
    std::optional<Answer> m_relaxedAnswer;
};

} // namespace wj::test
