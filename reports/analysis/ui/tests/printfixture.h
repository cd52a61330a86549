#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "platform/text/gbktext.h"
#include "shell/printrun.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/tempdir.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace wj::reports::test {

// A run's print services over an account database: printex seeded, the run's
// temporary database in a folder of its own. ready() is false when they could
// not be made.
struct AnalysisPrint
{
    explicit AnalysisPrint(db::SuiteDatabase& account)
    {
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == QStringLiteral("printex") && !account.createTable(t))
                return;
        if (!shell::PrintStore::seedPrintex(account).ok() || !temp.open(dir.file(QStringLiteral("temp.db"))))
            return;
        run = std::make_unique<shell::PrintRun>(
            account, temp, notes,
            [] { return shell::PrintRunInfo{QStringLiteral("张会计"), QStringLiteral("演示单位")}; },
            [] { return QStringLiteral("demo"); });
        run->service.setHeaderDatabase(dir.file(QStringLiteral("temp.db")));
    }
    bool ready() const { return run != nullptr; }

    wj::test::TempDir dir;
    db::SuiteDatabase temp;
    shell::test::RecordingNotifier notes;
    std::unique_ptr<shell::PrintRun> run;
};

// The lines of an exported CSV file, each line's fields joined by "|" (no field
// of these tables holds a quote); empty when the file cannot be read.
inline QStringList exportedLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (QString line : text::fromGbk(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        line = line.mid(1, line.size() - 2);
        out << line.split(QStringLiteral("\",\"")).join(u'|');
    }
    return out;
}

} // namespace wj::reports::test
