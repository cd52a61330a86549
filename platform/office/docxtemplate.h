#pragma once

#include "platform/core/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace wj::office {

// A word-processor document (.docx) used as a form: its bookmarks are the places
// a program fills. The whole package is read into memory once; every fill makes
// a new document from it and leaves the template as it was.
class DocxTemplate
{
public:
    // Reads the package at path. Fails (Io) when the file is missing or is no
    // zip package, (Invalid) when it has no readable word/document.xml.
    static Result<DocxTemplate> open(const QString& path);

    // The bookmark names of the main document, in document order.
    QStringList bookmarks() const;

    // The document with each named bookmark's content replaced by its text, as
    // a .docx package. Every name must be a bookmark of the template (Invalid
    // otherwise, naming the missing ones). Control characters other than the tab
    // are dropped from the texts, since XML cannot carry them.
    Result<QByteArray> fill(const QHash<QString, QString>& values) const;

    // Writes data to path through a file committed only when fully written:
    // on failure nothing is left at path and an existing file stays as it was.
    static Status write(const QString& path, const QByteArray& data);

private:
    QList<std::pair<QString, QByteArray>> m_entries; // package entries in their order
    qsizetype m_document = -1;                       // index of word/document.xml
};

} // namespace wj::office
