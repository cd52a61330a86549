/*
 * Shows a frameless modal wait message and runs a blocking job from behind it. showEvent() starts
 * a 20 ms single-shot timer, and its timeout, t1_Timer(), calls the job handed to the constructor
 * and then closes the dialog. The job also receives the closing function, so it can take the
 * message away early. m_ran ties the whole life of the dialog to one run of the job.
 */
#include "shell/ui/frmmessage.h"

#include "shell/dispatch.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimer>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// The animation, when the module folder has one Qt can play.
QLabel* animationLabel(const QString& appPath, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(u"Animation1"_s);
    label->setFixedSize(48, 48);
    const QString file = QDir(appPath).filePath(u"ZwPlay.gif"_s);
    if (!appPath.isEmpty() && QFile::exists(file)) {
        // The label owns the movie. An unplayable file leaves the label empty at its fixed 48 by
        // 48, so the layout stays the same.
        auto* movie = new QMovie(file, QByteArray(), label);
        if (movie->isValid()) {
            label->setMovie(movie);
            movie->start();
        }
    }
    return label;
}

} // namespace

frmMessage::frmMessage(int giMsgMode, JobRunner runJob, const QString& appPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_mode(giMsgMode), m_runJob(std::move(runJob))
{
    setObjectName(u"frmMessage"_s);
    setModal(true);
    setCursor(Qt::WaitCursor);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    m_animation = animationLabel(appPath, frame);
    row->addWidget(m_animation);
    m_lblMsg = new QLabel(frame);
    m_lblMsg->setObjectName(u"lblMsg"_s);
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setMinimumWidth(260);
    m_lblMsg->setText(messageJobText(m_mode));
    row->addWidget(m_lblMsg, 1);

    m_t1 = new QTimer(this);
    m_t1->setObjectName(u"t1"_s);
    m_t1->setInterval(20);
    m_t1->setSingleShot(true);
    connect(m_t1, &QTimer::timeout, this, &frmMessage::t1_Timer);

    adjustSize();
    const QRect area = (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    move(area.center() - rect().center());
}

void frmMessage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Start the load only once the message has had its chance to paint.
    m_t1->start();
}

void frmMessage::t1_Timer()
{
    m_t1->stop();
    if (m_ran)
        return;
    // Set before the job starts, so a second show or a direct call made while the job runs returns
    // at once.
    m_ran = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool closed = false;
    // The closed flag makes repeated calls harmless: accept() runs once whether the job closes the
    // message or the call after it does. The flag is a local captured by reference, so the job
    // must not keep this function beyond its own return.
    const auto close = [this, &closed] {
        if (closed)
            return;
        closed = true;
        accept();
    };
    if (m_runJob)
        m_runJob(close);
    close();
    QApplication::restoreOverrideCursor();
}

} // namespace wj::shell
