/*
 * Provides two small progress windows that the calling code drives. frmWait counts steps:
 * StartProgress() sets the caption and the number of steps, StepProgress() advances by one and
 * EndProgress() closes it. frmProgress instead takes a percentage and shows a fixed text picked by
 * its mode. Both set their size and position in the constructor.
 */
#include "shell/ui/frmwait.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

frmWait::frmWait(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(u"frmWait"_s);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    m_lblCaption = new QLabel(frame);
    m_lblCaption->setObjectName(u"lblCaption"_s);
    column->addWidget(m_lblCaption);
    m_bar = new QProgressBar(frame);
    m_bar->setObjectName(u"ProgressBar1"_s);
    // The figure beside the bar says how far the step has come.
    m_bar->setFormat(u"%p%"_s);
    m_bar->setMinimumWidth(300);
    column->addWidget(m_bar);
    adjustSize();
    // Comes after adjustSize(), since the position is worked out from the final width and height.
    center();
}

void frmWait::StartProgress(int count, const QString& caption)
{
    m_lblCaption->setText(caption);
    // The maximum is at least 1, because Qt shows a range of 0 to 0 as a busy indicator without a
    // figure. A count of 0 therefore gives an empty bar at 0%.
    m_bar->setRange(0, qMax(1, count));
    m_bar->setValue(0);
}

void frmWait::StepProgress()
{
    // Extra steps have no effect: after StartProgress(3) the fourth call leaves the value at 3.
    m_bar->setValue(qMin(m_bar->value() + 1, m_bar->maximum()));
}

void frmWait::EndProgress()
{
    // This only hides the window, so the object can be started and shown again.
    close();
}

void frmWait::center()
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    const QRect area = screen->geometry();
    // The window sits slightly above the middle, by a distance that scales with the screen's
    // resolution: at 96 dpi, 500 * 96 / 1440 gives 33 pixels.
    const int above = qRound(500.0 * logicalDpiY() / 1440.0);
    move(area.center().x() - width() / 2, area.center().y() - height() / 2 - above);
}

QString frmWait::caption() const
{
    return m_lblCaption->text();
}

int frmWait::value() const
{
    return m_bar->value();
}

int frmWait::maximum() const
{
    return m_bar->maximum();
}

frmProgress::frmProgress(int giProgressMode, const QString& appPath, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_hold(parent)
{
    setObjectName(u"frmProgress"_s);
    setAutoFillBackground(true);
    // Works on a copy of the palette, so only the window background changes and the other colours
    // stay as inherited.
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    auto* column = new QVBoxLayout(this);
    auto* animation = new QLabel(this);
    animation->setObjectName(u"Animation1"_s);
    animation->setFixedHeight(48);
    const QString file = QDir(appPath).filePath(u"ZwPlay.gif"_s);
    // If the animation is missing or cannot be played, the label keeps its height of 48 and stays
    // blank.
    if (!appPath.isEmpty() && QFile::exists(file)) {
        auto* movie = new QMovie(file, QByteArray(), animation);
        if (movie->isValid()) {
            animation->setMovie(movie);
            movie->start();
        }
    }
    column->addWidget(animation);
    m_label1 = new QLabel(textFor(giProgressMode), this);
    m_label1->setObjectName(u"Label1"_s);
    column->addWidget(m_label1);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"ProgressBar1"_s);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    column->addWidget(m_bar);
    adjustSize();
    const QRect area = (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    move(area.center() - rect().center());
}

// An unknown mode gives an empty text, so the window then shows only the animation and the bar.
QString frmProgress::textFor(int giProgressMode)
{
    switch (giProgressMode) {
    case 0:
        return u"系统调入数据，请等待...  "_s;
    case 1:
        return u"系统格式化数据，请等待...  "_s;
    case 2:
        return u"系统正在将人员信息写入网格，请等待...  "_s;
    default:
        return QString();
    }
}

void frmProgress::setValue(int percent)
{
    // Values outside the range are pulled to its ends, so -5 shows 0 and 130 shows 100.
    // QProgressBar itself would ignore them and keep the old value.
    m_bar->setValue(qBound(0, percent, 100));
}

int frmProgress::value() const
{
    return m_bar->value();
}

QString frmProgress::text() const
{
    return m_label1->text();
}

} // namespace wj::shell
