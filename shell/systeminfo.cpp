/*
 * Collects the captions and values of the system-information dialog from Qt and from what the run
 * passes in, and names the database backend and the module version.
 */
#include "shell/systeminfo.h"

#include "platform/db/serverinfo.h"
#include "platform/db/suitedatabase.h"

#include <QSysInfo>
#include <QtGlobal>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

QString backendName(const db::SuiteDatabase* db)
{
    // No database and a closed one both give an empty name, which collectSystemInfo then leaves
    // out.
    if (!db || !db->isOpen())
        return {};
    return db->isSqlite() ? u"SQLite"_s : u"PostgreSQL"_s;
}

QList<SystemInfoLine> collectSystemInfo(const SystemInfoRun& run)
{
    const QList<SystemInfoLine> all = {
        {u"操作系统"_s, QSysInfo::prettyProductName()},
        {u"内核"_s, QSysInfo::kernelType() + u" "_s + QSysInfo::kernelVersion()},
        {u"处理器架构"_s, QSysInfo::currentCpuArchitecture()},
        {u"计算机名"_s, QSysInfo::machineHostName()},
        {u"Qt 版本"_s, QString::fromLatin1(qVersion())},
        {u"数据库"_s, run.backend},
        {u"数据库版本"_s, run.serverVersion},
        {u"数据文件夹"_s, run.dataFolder},
        {u"工资管理版本"_s, run.moduleVersion},
    };
    QList<SystemInfoLine> lines;
    for (const SystemInfoLine& line : all) {
        // Blanks alone count as no value, but a line that is kept keeps its value untrimmed.
        if (!line.value.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

QString moduleVersion()
{
    // The macro comes from the build and has to be a string literal, or QStringLiteral does not
    // compile.
    return QStringLiteral(WJ_MODULE_VERSION);
}

} // namespace wj::shell
