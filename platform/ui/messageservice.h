#pragma once

#include <QList>
#include <QString>
#include <memory>

class QDialog;
class QMessageBox;

namespace wj::ui {

// The one way the module talks to the user modally: message boxes, questions, file
// pickers and modal dialogs. Tests swap in a scripted service, so module code must
// always go through MessageService::current() and never open a box itself.
class MessageService
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Critical,
        Question
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel,
        RetryCancel,
        AbortRetryIgnore,
        OkHelp // Help opens a help page; the caller opens it on the answer Help
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No,
        Retry,
        Abort,
        Ignore,
        Help
    };

    MessageService() = default;
    MessageService(const MessageService&) = delete;
    MessageService& operator=(const MessageService&) = delete;
    virtual ~MessageService();

    static QString defaultTitle() { return QStringLiteral("工资管理"); }

    // The text is shown exactly as given: the module's messages rely on their blanks.
    // defaultButton counts the buttons in the order the Buttons name lists them
    // (YesNoCancel: 0 Yes, 1 No, 2 Cancel); out of range means the first.
    // The defaults live here only: overrides must not declare their own.
    virtual Answer message(const QString& text, Icon icon = Icon::Information,
                           const QString& title = defaultTitle(), Buttons buttons = Buttons::Ok,
                           int defaultButton = 0, bool systemModal = false) = 0;

    void inform(const QString& text, const QString& title = defaultTitle());
    void warn(const QString& text, const QString& title = defaultTitle());
    void error(const QString& text, const QString& title = defaultTitle());
    // Yes/No question; true on Yes.
    bool ask(const QString& text, const QString& title = defaultTitle(), Icon icon = Icon::Question);

    // Filters use Qt's syntax ("文本文件 (*.txt);;所有文件 (*)"). An empty result means cancelled.
    // A save dialog returns the name it asked about: one typed bare takes the
    // chosen type's extension before the dialog asks whether to replace it.
    virtual QString openFileName(const QString& caption, const QString& dir = {},
                                 const QString& filter = {}) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir = {},
                                 const QString& filter = {}) = 0;
    virtual QString existingDirectory(const QString& caption, const QString& dir = {}) = 0;
    // Whether a writer that writes `written` where its save dialog returned
    // `asked` may replace what is there: the dialog asked about its own name
    // only, so a file of another name is asked about here.
    bool mayReplace(const QString& asked, const QString& written, const QString& title = defaultTitle());

    // Runs a modal dialog and returns its QDialog result.
    virtual int exec(QDialog& dialog) = 0;

    // The buttons' answers in the order the Buttons name lists them.
    static QList<Answer> offeredAnswers(Buttons buttons);
    // What closing the box without a choice means: Cancel, else No, else Abort, else Ok.
    static Answer safeAnswer(Buttons buttons);

    static MessageService& current();
    // nullptr restores the Qt service. The caller keeps ownership.
    static void setCurrent(MessageService* service);
};

class QtMessageService : public MessageService
{
public:
    Answer message(const QString& text, Icon icon, const QString& title, Buttons buttons, int defaultButton,
                   bool systemModal) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString existingDirectory(const QString& caption, const QString& dir) override;
    int exec(QDialog& dialog) override;

protected:
    // Builds the box message() shows, parented to the active window, without showing it.
    virtual std::unique_ptr<QMessageBox> createBox(const QString& text, Icon icon, const QString& title,
                                                   Buttons buttons, int defaultButton,
                                                   bool systemModal) const;
    // The answer a finished box stands for; safeAnswer() when it was closed without a click.
    static Answer answerOf(const QMessageBox& box, Buttons buttons);
};

} // namespace wj::ui
