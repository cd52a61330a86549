#pragma once

#include <QString>
#include <QTemporaryDir>

namespace wj::test {

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir
{
public:
    TempDir() : m_dir(QStringLiteral("/tmp/wjtest-XXXXXX")) {}
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Path of a file in a test folder's data/ directory (WJ_SOURCE_DIR/<folder>/tests/data/<name>).
QString testData(const QString& folder, const QString& name);

} // namespace wj::test
