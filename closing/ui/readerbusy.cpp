/*
 * Shows a small modal window with a cancel button while a source file is read. begin() keeps the
 * caller's stop function, holds the owner and shows the window, and end() undoes this. reject()
 * passes a cancel on to the stop function and leaves the window up until end() is called.
 */
#include "closing/ui/readerbusy.h"

#include "shell/ui/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

frmJkReading::frmJkReading(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_owner(owner)
{
    setObjectName(u"frmJkReading"_s);
    setWindowTitle(u"数据接口"_s);
    setWindowModality(Qt::ApplicationModal);
    m_label = new QLabel(u"正在读取数据文件，请稍候……"_s, this);
    m_label->setObjectName(u"Label1"_s);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &frmJkReading::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void frmJkReading::begin(std::function<void()> stop)
{
    m_stop = std::move(stop);
    m_hold.emplace(m_owner);
    m_cancel->setEnabled(true);
    shell::WaitBegin(m_owner);
    show();
    raise();
}

void frmJkReading::end()
{
    // Cleared first, so that a late cancel finds nothing to stop.
    m_stop = {};
    m_hold.reset();
    hide();
    shell::WaitEnd();
}

// 取消, Escape and the close box all end the reader; the run then reports it stopped.
void frmJkReading::reject()
{
    if (!m_stop)
        return;
    m_cancel->setEnabled(false);
    // Taken out before the call, because stop() may lead to end(), which clears m_stop; a second
    // cancel finds it empty.
    const std::function<void()> stop = std::exchange(m_stop, {});
    stop();
}

} // namespace wj::closing
