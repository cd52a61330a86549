/*
 * Lists the mounted file systems with a kind, a ready flag and a label, and finds which of them
 * holds a path. mountedVolumes builds the list and takes each kind from kindOf; volumeOf compares
 * path text against such a list without touching the disk. Its answer is an index, so it has a
 * meaning only for the list it was given.
 */
#include "tax/foldervolumes.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStorageInfo>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

FolderVolume::Kind kindOf(const QStorageInfo& s)
{
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                                             "afs", "ceph", "glusterfs", "davfs"};
    static const QSet<QByteArray> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                            "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf",
                                            "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "ramfs",
                                            "nsfs", "squashfs"};
    // The file system type is judged before the device, so a network or pseudo mount is settled
    // without a look into /sys/block.
    const QByteArray type = s.fileSystemType();
    if (network.contains(type))
        return FolderVolume::Kind::Network;
    if (pseudo.contains(type))
        return FolderVolume::Kind::Other;
    // A block device the kernel marks removable (USB sticks, card readers, optical drives).
    const QString device = QFile::decodeName(s.device());
    if (device.startsWith(u"/dev/"_s)) {
        QString name = device.mid(5);
        if (name.startsWith(u"sr"_s))
            return FolderVolume::Kind::Removable;
        // Cuts a partition's name back to its disk, since only whole disks stand directly in
        // /sys/block: sdb1 becomes sdb, nvme0n1p2 becomes nvme0n1. A name without a match ends
        // empty and counts as Fixed.
        while (!name.isEmpty() && !QFile::exists(u"/sys/block/"_s + name))
            name.chop(1);
        QFile removable(u"/sys/block/"_s + name + u"/removable"_s);
        if (!name.isEmpty() && removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
            return FolderVolume::Kind::Removable;
    }
    return FolderVolume::Kind::Fixed;
}

} // namespace

QList<FolderVolume> mountedVolumes()
{
    QList<FolderVolume> volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        FolderVolume v;
        v.root = s.rootPath();
        v.kind = kindOf(s);
        v.ready = s.isValid() && s.isReady();
        v.label = v.root == u"/"_s ? u"C:"_s : v.root;
        if (v.root == u"/"_s)
            volumes.prepend(v);
        else
            volumes.append(v);
    }
    return volumes;
}

int volumeOf(const QList<FolderVolume>& volumes, const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        const QString root = volumes[i].root;
        // The added slash keeps /mnt/usb2 out of /mnt/usb. The root volume needs its own test, as
        // its path plus a slash would be "//".
        const bool inside = clean == root || root == u"/"_s || clean.startsWith(root + u'/');
        if (inside && (best < 0 || root.size() > volumes[best].root.size()))
            best = i;
    }
    return best;
}

} // namespace wj::tax
