#pragma once

#include "tax/foldervolumes.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace wj::tax {

// "文件存放路径": picks the folder the declaration documents are written to,
// on the machine's fixed volumes only.
class frmOpenDir : public QDialog
{
    Q_OBJECT

public:
    explicit frmOpenDir(QWidget* parent = nullptr);
    // With the volumes given (tests).
    frmOpenDir(QList<FolderVolume> volumes, QWidget* parent);

    // In: the folder to start in (empty: the current folder). Out: the chosen
    // folder, empty when the operator gave up.
    QString cRefAccPath;

    // The message text of a number; every message goes through it.
    static QString GetResource(int number, const QString& text) { return text; }

    // Reads cRefAccPath and shows its folder; showing the dialog does it once.
    void load();
    QString currentFolder() const { return m_folder; }
    QComboBox* lstDriver() const { return m_drives; }
    QListWidget* lstDirectory() const { return m_dirs; }

    void driveChanged(int index);
    void enterFolder(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void showFolder(const QString& folder);
    void selectDrive(int index);
    // "…驱动器不可得到。" for a volume that is not ready, "驱动器错误。" otherwise.
    void driveError(const QString& label, bool notReady);

    QList<FolderVolume> m_volumes;
    QComboBox* m_drives = nullptr;
    QListWidget* m_dirs = nullptr;
    QLabel* m_path = nullptr;
    QString m_folder;
    int m_drive = 0;
    bool m_loaded = false;
};

} // namespace wj::tax
