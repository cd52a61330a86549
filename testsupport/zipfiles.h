#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace wj::test {

using ZipParts = QList<std::pair<QString, QByteArray>>;

// The entries of a zip archive in their stored order; empty when unreadable.
ZipParts readZip(const QString& path);
// Writes a zip archive of the parts, in their order; false on failure.
bool writeZip(const QString& path, const ZipParts& parts);

// The text inside each bookmark of a .docx's main document (its w:t runs, a
// w:tab as a tab), by bookmark name, read with a plain XML reader.
QHash<QString, QString> docxBookmarkTexts(const QString& path);
// The whole text of a .docx's main document (a w:tab as a tab), each paragraph
// ended by a newline.
QString docxText(const QString& path);

} // namespace wj::test
