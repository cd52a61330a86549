/*
 * Lets the operator walk through folders and returns the accepted one in cRefAccPath, which also
 * names the starting folder. Construction only builds the widgets; the first show calls load,
 * which finds the volume of the start folder and lists it. After that, activating a list entry or
 * choosing another fixed drive leads to showFolder, which keeps m_folder, the path label and the
 * list in step. OK copies m_folder out, while a rejected dialog empties cRefAccPath.
 */
#include "tax/ui/frmopendir.h"

#include "platform/ui/messageservice.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

frmOpenDir::frmOpenDir(QWidget* parent) : frmOpenDir(mountedVolumes(), parent) {}

frmOpenDir::frmOpenDir(QList<FolderVolume> volumes, QWidget* parent) : QDialog(parent), m_volumes(std::move(volumes))
{
    build();
}

void frmOpenDir::build()
{
    setObjectName(u"frmOpenDir"_s);
    setWindowTitle(u"文件存放路径"_s);
    // No control box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* dirLabel = new QLabel(u"目录列表(&R):"_s, this);
    m_path = new QLabel(this);
    m_path->setObjectName(u"lblPath"_s);
    m_dirs = new QListWidget(this);
    m_dirs->setObjectName(u"lstDirectory"_s);
    dirLabel->setBuddy(m_dirs);
    auto* driveLabel = new QLabel(u"驱动器列表(&D):"_s, this);
    m_drives = new QComboBox(this);
    m_drives->setObjectName(u"lstDriver"_s);
    driveLabel->setBuddy(m_drives);
    // A drive's position in the box is its index in m_volumes; load and driveChanged depend on
    // that, so the box must not be sorted or filtered.
    for (const FolderVolume& v : m_volumes)
        m_drives->addItem(v.label);

    auto* ok = new QPushButton(u"确认(&O)"_s, this);
    ok->setObjectName(u"cmdOk"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"放弃(&C)"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* help = new QPushButton(u"帮助(&H)"_s, this);
    help->setObjectName(u"cmdHelp"_s);
    help->hide();
    connect(ok, &QPushButton::clicked, this, [this] {
        cRefAccPath = m_folder;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(this, &f1);
    });
    // Tied to rejected rather than to the button, so Esc empties the path too.
    connect(this, &QDialog::rejected, this, [this] { cRefAccPath.clear(); });
    // activated reports only the operator's choices, even of the drive already shown, so picking
    // it again goes back to its root.
    connect(m_drives, &QComboBox::activated, this, &frmOpenDir::driveChanged);
    connect(m_dirs, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { enterFolder(item->data(Qt::UserRole).toString()); });

    auto* left = new QVBoxLayout;
    left->addWidget(dirLabel);
    left->addWidget(m_path);
    left->addWidget(m_dirs, 1);
    left->addWidget(driveLabel);
    left->addWidget(m_drives);
    auto* right = new QVBoxLayout;
    right->addWidget(ok);
    right->addWidget(cancel);
    right->addWidget(help);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    resize(380, 300);
}

void frmOpenDir::showEvent(QShowEvent* event)
{
    // A second show keeps the folder reached before, so cRefAccPath has to be set before the first
    // one.
    if (!m_loaded)
        load();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void frmOpenDir::driveError(const QString& label, bool notReady)
{
    MessageService::current().message(notReady ? GetResource(68, label + u"驱动器不可得到。"_s)
                                               : GetResource(0, u"驱动器错误。"_s),
                                      MessageService::Icon::Warning, u"创建账套"_s);
}

void frmOpenDir::selectDrive(int index)
{
    // Remembers the last drive selected, so that driveChanged can put the box back after a
    // refusal.
    m_drive = index;
    const QSignalBlocker block(m_drives);
    m_drives->setCurrentIndex(index);
}

void frmOpenDir::load()
{
    m_loaded = true;
    const QString start = cRefAccPath.isEmpty() ? QDir::currentPath() : cRefAccPath;
    const int v = volumeOf(m_volumes, start);
    // A negative v means no volume was found for the start folder; otherwise the volume is known
    // but not ready. Both fall back to the first volume, and value(0) gives a default one when the
    // list is empty.
    if (v < 0 || !m_volumes[v].ready) {
        driveError(v < 0 ? start : m_volumes[v].label, v >= 0);
        selectDrive(0);
        showFolder(m_volumes.value(0).root);
        return;
    }
    selectDrive(v);
    // A start folder that no longer exists is replaced by the root of its volume.
    showFolder(QFileInfo(start).isDir() ? QDir::cleanPath(start) : m_volumes[v].root);
}

void frmOpenDir::driveChanged(int index)
{
    if (index < 0 || index >= m_volumes.size())
        return;
    const FolderVolume& v = m_volumes[index];
    if (v.kind != FolderVolume::Kind::Fixed) {
        selectDrive(0); // back to "C:"
        return;
    }
    if (!v.ready || !QFileInfo(v.root).isDir()) {
        driveError(v.label, !v.ready);
        selectDrive(m_drive);
        return;
    }
    // Override cursors stack, so a return added before the restore would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    selectDrive(index);
    showFolder(v.root);
    QApplication::restoreOverrideCursor();
}

void frmOpenDir::enterFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        showFolder(QDir::cleanPath(folder));
}

void frmOpenDir::showFolder(const QString& folder)
{
    m_folder = folder;
    m_path->setText(folder);
    m_dirs->clear();
    QDir dir(folder);
    if (!dir.isRoot()) {
        auto* up = new QListWidgetItem(u".."_s, m_dirs);
        // The parent is found by cutting the last name: D:/a/b leads to D:/a. A trailing slash
        // would make the folder its own parent, which is why callers run cleanPath on typed or
        // stored paths.
        up->setData(Qt::UserRole, QFileInfo(folder).absolutePath());
    }
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto* item = new QListWidgetItem(sub.fileName(), m_dirs);
        item->setData(Qt::UserRole, sub.absoluteFilePath());
    }
}

} // namespace wj::tax
