#include "testsupport/xlsxread.h"

#include <QDomDocument>
#include <QFile>

#include <zip.h>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

QByteArray zipEntry(const QString& path, const char* entry)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, entry, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(archive, entry, 0)) {
            data.resize(qsizetype(st.size));
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(archive);
    return data;
}

Sheet readXlsx(const QString& path)
{
    Sheet sheet;
    QDomDocument book;
    if (book.setContent(zipEntry(path, "xl/workbook.xml")))
        sheet.name = book.elementsByTagName(u"sheet"_s).at(0).toElement().attribute(u"name"_s);
    QStringList shared;
    QDomDocument strings;
    if (strings.setContent(zipEntry(path, "xl/sharedStrings.xml"))) {
        const QDomNodeList si = strings.elementsByTagName(u"si"_s);
        for (int i = 0; i < si.size(); ++i)
            shared << si.at(i).toElement().text();
    }
    QDomDocument doc;
    if (!doc.setContent(zipEntry(path, "xl/worksheets/sheet1.xml")))
        return sheet;
    const QDomNodeList cells = doc.elementsByTagName(u"c"_s);
    for (int i = 0; i < cells.size(); ++i) {
        const QDomElement c = cells.at(i).toElement();
        const QString v = c.firstChildElement(u"v"_s).text();
        const QString t = c.attribute(u"t"_s);
        sheet.cells.insert(c.attribute(u"r"_s), t == u"s"_s   ? u"s:"_s + shared.value(v.toInt())
                                                : t == u"b"_s ? u"b:"_s + v
                                                              : u"n:"_s + v);
    }
    const QDomNodeList merges = doc.elementsByTagName(u"mergeCell"_s);
    for (int i = 0; i < merges.size(); ++i)
        sheet.merges << merges.at(i).toElement().attribute(u"ref"_s);
    return sheet;
}

} // namespace wj::test
