#pragma once

#include "shell/systeminfo.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace wj::shell {

// "关于": the product line, the platform and database lines, the legal notice,
// and the way to the system information.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // backend: the database in use ("SQLite", "PostgreSQL"); source: what the
    // system-information dialog shows.
    frmAbout(const QString& backend, SystemInfoSource source, QWidget* parent = nullptr);

    // Shows our own system-information dialog, or says that nothing could be read.
    void StartSysInfo();

private:
    SystemInfoSource m_source;
};

// "系统信息": what the machine and the run tell about themselves.
class frmSysInfo : public QDialog
{
    Q_OBJECT

public:
    explicit frmSysInfo(const QList<SystemInfoLine>& lines, QWidget* parent = nullptr);
};

} // namespace wj::shell
