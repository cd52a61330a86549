#include "testsupport/zipfiles.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

namespace wj::test {

ZipParts readZip(const QString& path)
{
    ZipParts parts;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return parts;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        if (zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        parts.append({QString::fromUtf8(st.name), data});
    }
    zip_discard(archive);
    return parts;
}

bool writeZip(const QString& path, const ZipParts& parts)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        zip_source_t* s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s || zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

namespace {

QByteArray documentPart(const QString& path)
{
    for (const auto& [name, data] : readZip(path))
        if (name == QLatin1String("word/document.xml"))
            return data;
    return {};
}

} // namespace

QHash<QString, QString> docxBookmarkTexts(const QString& path)
{
    QHash<QString, QString> out;
    QHash<QString, QString> open; // id -> name
    QXmlStreamReader xml(documentPart(path));
    bool inText = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView n = xml.name();
            if (n == u"bookmarkStart") {
                const QString name = xml.attributes().value(QLatin1String("w:name")).toString();
                open.insert(xml.attributes().value(QLatin1String("w:id")).toString(), name);
                out.insert(name, QString());
            } else if (n == u"bookmarkEnd") {
                open.remove(xml.attributes().value(QLatin1String("w:id")).toString());
            } else if (n == u"tab") {
                for (const QString& name : std::as_const(open))
                    out[name] += u'\t';
            } else if (n == u"t") {
                inText = true;
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"t") {
            inText = false;
        } else if (token == QXmlStreamReader::Characters && inText) {
            for (const QString& name : std::as_const(open))
                out[name] += xml.text();
        }
    }
    return out;
}

QString docxText(const QString& path)
{
    QString out;
    QXmlStreamReader xml(documentPart(path));
    bool inText = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == u"t")
            inText = true;
        else if (token == QXmlStreamReader::EndElement && xml.name() == u"t")
            inText = false;
        else if (token == QXmlStreamReader::StartElement && xml.name() == u"tab")
            out += u'\t';
        else if (token == QXmlStreamReader::EndElement && xml.name() == u"p")
            out += u'\n';
        else if (token == QXmlStreamReader::Characters && inText)
            out += xml.text();
    }
    return out;
}

} // namespace wj::test
