#pragma once

#include <QList>
#include <QString>

namespace wj::tax {

// One mounted volume as the folder picker offers it.
struct FolderVolume
{
    enum class Kind
    {
        Fixed,
        Removable,
        Network,
        Other, // pseudo and memory file systems
    };
    QString root;  // mount point
    QString label; // "C:" for the root volume, else the mount point
    Kind kind = Kind::Fixed;
    bool ready = true;
};

// The mounted volumes, the root volume first as "C:".
QList<FolderVolume> mountedVolumes();

// The volume holding path: the one with the longest mount point that contains it.
int volumeOf(const QList<FolderVolume>& volumes, const QString& path);

} // namespace wj::tax
