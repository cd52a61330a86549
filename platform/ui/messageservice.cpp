#include "platform/ui/messageservice.h"
#include "platform/ui/qtlanguage.h"
#include "platform/ui/windowhold.h"
#include "platform/ui/windowmessages.h"

#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {

namespace {

MessageService* g_current = nullptr;

// What every prompt blocks: the window that asked (the prompt a child of it),
// else the whole application. Window-modal without a parent blocks nothing.
void setModality(QWidget& prompt, QWidget* window)
{
    const bool owned = window && prompt.parentWidget();
    prompt.setWindowModality(owned ? Qt::WindowModal : Qt::ApplicationModal);
}

// What a prompt blocks it holds while it is up: its loop returns into the
// code of what asked, which must still be there.
WindowHold holdOf(const QWidget& prompt)
{
    return WindowHold::ofPrompt(prompt.windowModality() == Qt::WindowModal ? prompt.parentWidget() : nullptr);
}

struct ButtonFace
{
    MessageService::Answer answer;
    QMessageBox::StandardButton button;
    QString text;
};

const QList<ButtonFace>& buttonFaces()
{
    static const QList<ButtonFace> faces = {
        {MessageService::Answer::Ok, QMessageBox::Ok, u"确定"_s},
        {MessageService::Answer::Cancel, QMessageBox::Cancel, u"取消"_s},
        {MessageService::Answer::Yes, QMessageBox::Yes, u"是(&Y)"_s},
        {MessageService::Answer::No, QMessageBox::No, u"否(&N)"_s},
        {MessageService::Answer::Retry, QMessageBox::Retry, u"重试(&R)"_s},
        {MessageService::Answer::Abort, QMessageBox::Abort, u"放弃(&A)"_s},
        {MessageService::Answer::Ignore, QMessageBox::Ignore, u"忽略(&I)"_s},
        {MessageService::Answer::Help, QMessageBox::Help, u"帮助"_s},
    };
    return faces;
}

const ButtonFace& faceOf(MessageService::Answer answer)
{
    for (const ButtonFace& face : buttonFaces()) {
        if (face.answer == answer)
            return face;
    }
    return buttonFaces().front();
}

// A short text makes a narrow box, and the window manager cuts the title
// down to "…": the box is at least as wide as its title in a bold face, with
// room for the frame's icon and buttons. An empty title shows the program's name.
void makeRoomForTitle(QMessageBox& box, const QString& title)
{
    const QString shown = title.isEmpty() ? QCoreApplication::applicationName() : title;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (shown.isEmpty() || !grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int width = metrics.horizontalAdvance(shown) + 8 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QMessageBox::Icon boxIcon(MessageService::Icon icon)
{
    switch (icon) {
    case MessageService::Icon::None:
        return QMessageBox::NoIcon;
    case MessageService::Icon::Information:
        return QMessageBox::Information;
    case MessageService::Icon::Warning:
        return QMessageBox::Warning;
    case MessageService::Icon::Critical:
        return QMessageBox::Critical;
    case MessageService::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageService::~MessageService() = default;

void MessageService::inform(const QString& text, const QString& title)
{
    message(text, Icon::Information, title);
}

void MessageService::warn(const QString& text, const QString& title)
{
    message(text, Icon::Warning, title);
}

void MessageService::error(const QString& text, const QString& title)
{
    message(text, Icon::Critical, title);
}

bool MessageService::ask(const QString& text, const QString& title, Icon icon)
{
    return message(text, icon, title, Buttons::YesNo) == Answer::Yes;
}

bool MessageService::mayReplace(const QString& asked, const QString& written, const QString& title)
{
    return written == asked || !QFileInfo::exists(written) || ask(u"有文件重名，是否替换"_s, title);
}

QList<MessageService::Answer> MessageService::offeredAnswers(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::RetryCancel:
        return {Answer::Retry, Answer::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::OkHelp:
        return {Answer::Ok, Answer::Help};
    }
    return {Answer::Ok};
}

MessageService::Answer MessageService::safeAnswer(Buttons buttons)
{
    const QList<Answer> offered = offeredAnswers(buttons);
    for (Answer preferred : {Answer::Cancel, Answer::No, Answer::Abort}) {
        if (offered.contains(preferred))
            return preferred;
    }
    return offered.front();
}

MessageService& MessageService::current()
{
    if (g_current)
        return *g_current;
    static QtMessageService qtService;
    return qtService;
}

void MessageService::setCurrent(MessageService* service)
{
    g_current = service;
}

namespace {

// The window of the prompt a WindowMessages is raising; one prompt at a time.
QPointer<QWidget> g_promptWindow;

} // namespace

QWidget* takePromptWindow()
{
    QWidget* window = g_promptWindow;
    g_promptWindow = nullptr;
    return window;
}

WindowMessages::WindowMessages(QWidget* window, MessageService& service)
    : m_service(&service)
    , m_window(window)
{
}

template <class Prompt>
auto WindowMessages::forWindow(Prompt&& prompt) const
{
    const WindowHold hold(m_window);
    const QPointer<QWidget> outer = g_promptWindow;
    g_promptWindow = m_window;
    const auto restore = qScopeGuard([outer] { g_promptWindow = outer; });
    return prompt(*m_service);
}

WindowMessages::Answer WindowMessages::message(const QString& text, Icon icon, const QString& title,
                                               Buttons buttons, int defaultButton, bool systemModal) const
{
    return forWindow([&](MessageService& s) {
        return s.message(text, icon, title, buttons, defaultButton, systemModal);
    });
}

void WindowMessages::inform(const QString& text, const QString& title) const
{
    message(text, Icon::Information, title);
}

void WindowMessages::warn(const QString& text, const QString& title) const
{
    message(text, Icon::Warning, title);
}

void WindowMessages::error(const QString& text, const QString& title) const
{
    message(text, Icon::Critical, title);
}

bool WindowMessages::ask(const QString& text, const QString& title, Icon icon) const
{
    return message(text, icon, title, Buttons::YesNo) == Answer::Yes;
}

QString WindowMessages::openFileName(const QString& caption, const QString& dir, const QString& filter) const
{
    return forWindow([&](MessageService& s) { return s.openFileName(caption, dir, filter); });
}

QString WindowMessages::saveFileName(const QString& caption, const QString& dir, const QString& filter) const
{
    return forWindow([&](MessageService& s) { return s.saveFileName(caption, dir, filter); });
}

QString WindowMessages::existingDirectory(const QString& caption, const QString& dir) const
{
    return forWindow([&](MessageService& s) { return s.existingDirectory(caption, dir); });
}

int WindowMessages::exec(QDialog& dialog) const
{
    return forWindow([&](MessageService& s) { return s.exec(dialog); });
}

// A run with nobody at the screen (WJ_UNATTENDED set: checks, screenshots,
// scripted runs) writes each prompt to the error stream and takes the safe answer.
static bool unattended()
{
    return qEnvironmentVariableIsSet("WJ_UNATTENDED");
}

MessageService::Answer QtMessageService::message(const QString& text, Icon icon, const QString& title,
                                                 Buttons buttons, int defaultButton, bool systemModal)
{
    QWidget* const window = takePromptWindow();
    if (unattended()) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        return safeAnswer(buttons);
    }
    std::unique_ptr<QMessageBox> box = createBox(text, icon, title, buttons, defaultButton, systemModal);
    if (window && !systemModal) {
        box->setParent(window, box->windowFlags());
        setModality(*box, window);
    }
    // The window may be deleted while the box is up and take its child with it.
    const QPointer<QMessageBox> alive(box.get());
    const WindowHold hold = holdOf(*box);
    box->exec();
    if (!alive) {
        (void)box.release();
        return safeAnswer(buttons);
    }
    return answerOf(*box, buttons);
}

std::unique_ptr<QMessageBox> QtMessageService::createBox(const QString& text, Icon icon, const QString& title,
                                                         Buttons buttons, int defaultButton,
                                                         bool systemModal) const
{
    // No window yet: message() places the box for the window that asked.
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(boxIcon(icon));
    box->setWindowTitle(title);
    // Rich-text detection would swallow tags and collapse the messages' blanks.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);

    const QList<Answer> answers = offeredAnswers(buttons);
    QMessageBox::StandardButtons standard;
    for (Answer answer : answers)
        standard |= faceOf(answer).button;
    box->setStandardButtons(standard);
    for (Answer answer : answers)
        box->button(faceOf(answer).button)->setText(faceOf(answer).text);
    makeRoomForTitle(*box, title);

    const Answer chosen = answers.value(defaultButton, answers.front());
    box->setDefaultButton(faceOf(chosen).button);
    box->setEscapeButton(box->button(faceOf(safeAnswer(buttons)).button));

    if (systemModal) {
        box->setWindowModality(Qt::ApplicationModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    } else {
        setModality(*box, nullptr);
    }
    return box;
}

MessageService::Answer QtMessageService::answerOf(const QMessageBox& box, Buttons buttons)
{
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (Answer answer : offeredAnswers(buttons)) {
        if (faceOf(answer).button == clicked)
            return answer;
    }
    return safeAnswer(buttons);
}

QString fileDialogStart(const QString& dir)
{
    if (QDir::isAbsolutePath(dir))
        return dir;
    // A documents folder that was never made would send the dialog back to the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool made = !documents.isEmpty() && QFileInfo(documents).isDir();
    const QString start = made ? documents : QDir::homePath();
    return dir.isEmpty() ? start : QDir(start).filePath(dir);
}

bool installQtTranslations()
{
    auto* qt = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qt->load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s, folder)) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

namespace {

// The first extension a filter names ("TXT(定长文件) (*.TXT)" gives "TXT"),
// empty for "(*)". As Qt reads it: the patterns are in its last brackets.
QString filterSuffix(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(u'(');
    const QString patterns = open < 0 ? filter : filter.mid(open + 1).section(u')', 0, 0);
    for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
        const QString suffix = pattern.mid(2);
        if (pattern.startsWith(u"*."_s) && !suffix.isEmpty() && !suffix.contains(u'*') && !suffix.contains(u'?'))
            return suffix;
    }
    return {};
}

// The save dialog. Qt's own, never the desktop's: its "already exists" question
// is asked of the name it returns, which carries the chosen type's extension
// as its default suffix, however the type was chosen.
class SaveDialog final : public QFileDialog
{
public:
    SaveDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
        : QFileDialog(parent, caption, dir, filter)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setDefaultSuffix(filterSuffix(selectedNameFilter()));
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString& chosen) { setDefaultSuffix(filterSuffix(chosen)); });
    }

    void accept() override
    {
        // A type chosen other than by the clerk's hand sends no signal.
        setDefaultSuffix(filterSuffix(selectedNameFilter()));
        QFileDialog::accept();
    }
};

// The file picker of a window: a QFileDialog of its own, so that its
// modality is the service's and not the static helpers' guess.
QString pickFile(QWidget* window, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, const QString& caption,
                 const QString& dir, const QString& filter)
{
    const QString start = fileDialogStart(dir);
    auto* dialog = accept == QFileDialog::AcceptSave ? new SaveDialog(window, caption, start, filter)
                                                     : new QFileDialog(window, caption, start, filter);
    const QPointer<QFileDialog> alive(dialog);
    const auto gone = qScopeGuard([&alive] { delete alive.data(); });
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    setModality(*dialog, window);
    const WindowHold hold = holdOf(*dialog);
    if (dialog->exec() != QDialog::Accepted || !alive)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    return chosen.value(0);
}

} // namespace

QString QtMessageService::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QWidget* const window = takePromptWindow();
    if (unattended())
        return {};
    return pickFile(window, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, dir, filter);
}

QString QtMessageService::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QWidget* const window = takePromptWindow();
    if (unattended())
        return {};
    return pickFile(window, QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, dir, filter);
}

QString QtMessageService::existingDirectory(const QString& caption, const QString& dir)
{
    QWidget* const window = takePromptWindow();
    if (unattended())
        return {};
    return pickFile(window, QFileDialog::Directory, QFileDialog::AcceptOpen, caption, dir, {});
}

int QtMessageService::exec(QDialog& dialog)
{
    QWidget* const window = takePromptWindow();
    if (unattended()) {
        std::fprintf(stderr, "[%s] dialog not shown\n", qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
    setModality(dialog, window);
    // A dialog on the caller's stack dies twice when the window it is a child of closes under it.
    const WindowHold parent(dialog.parentWidget());
    const WindowHold hold = holdOf(dialog);
    return dialog.exec();
}

} // namespace wj::ui
