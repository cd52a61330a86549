/*
 * Tests filling the bookmarks of a Word document through a template object: open() reads the
 * package, bookmarks() lists the names, fill() returns the content of a new package and write()
 * puts it on disk. A small package built by formXml() and makeTemplate() serves as input, and the
 * result is read back as a zip to compare its parts and texts. Errors are told apart by kind, Io
 * for files that cannot be read or written and Invalid for content that cannot be filled.
 */
#include "platform/office/docxtemplate.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::office::DocxTemplate;
using wj::test::TempDir;

namespace {

const QByteArray kTypes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
// The double blank and the line end could change if this part were parsed and written anew, so
// comparing its bytes shows that it was carried over as it is.
const QByteArray kStyles = "<w:styles xmlns:w=\"x\">  <w:style/>\n</w:styles>";

// A form: an empty bookmark, one holding two formatted runs up to its end, one
// that ends in the next paragraph, a run of a single blank, and text around.
QByteArray formXml(const QByteArray& prefix = "w")
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                   "<w:body>"
                   "<w:p><w:r><w:t>姓名：</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"name\"/>"
                   "<w:bookmarkEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>\n"
                   "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"sum\"/>"
                   "<w:r><w:rPr><w:b/></w:rPr><w:t>old</w:t></w:r><w:r><w:t>er</w:t></w:r>"
                   "<w:bookmarkEnd w:id=\"2\"/><w:r><w:t>元</w:t></w:r></w:p>\n"
                   "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r><w:bookmarkStart w:id=\"3\" w:name=\"long\"/>"
                   "<w:r><w:t>gone</w:t></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r><w:bookmarkEnd w:id=\"3\"/></w:p>"
                   "</w:body></w:document>";
    // The declaration needs a replacement of its own: in xmlns:w= the prefix is followed by an
    // equals sign, not by the colon that the first one looks for.
    if (prefix != "w")
        x.replace("w:", QByteArray(prefix + ":")).replace("xmlns:w=", QByteArray("xmlns:" + prefix + "="));
    return x;
}

class DocxTemplateTest : public ::testing::Test
{
protected:
    QString makeTemplate(const QByteArray& document, const QString& name = u"form.docx"_s)
    {
        const QString path = dir.file(name);
        // EXPECT and not ASSERT, which would need a void function. The order of the parts counts,
        // since they are read back by index: 0 types, 1 document, 2 styles.
        EXPECT_TRUE(wj::test::writeZip(path, {{u"[Content_Types].xml"_s, kTypes},
                                              {u"word/document.xml"_s, document},
                                              {u"word/styles.xml"_s, kStyles}}));
        return path;
    }

    TempDir dir;
};

TEST_F(DocxTemplateTest, FillsBookmarksByNameAndKeepsTheRestOfThePackage)
{
    // A prefix is just a local alias of the XML namespace, so a document using wx must fill like
    // one using w.
    for (const QByteArray& prefix : {QByteArray("w"), QByteArray("wx")}) {
        SCOPED_TRACE(prefix.toStdString());
        const auto tpl = DocxTemplate::open(makeTemplate(formXml(prefix)));
        ASSERT_TRUE(tpl.ok()) << tpl.error().text().toStdString();
        EXPECT_EQ(tpl->bookmarks(), (QStringList{u"name"_s, u"sum"_s, u"long"_s}));

        // The first value carries what needs care in XML: markup characters, a control character
        // that XML 1.0 forbids and a tab.
        const auto filled = tpl->fill({{u"name"_s, u"张<三>&\u0001\t李"_s}, {u"sum"_s, u"1234.50"_s},
                                       {u"long"_s, u"new"_s}});
        ASSERT_TRUE(filled.ok()) << filled.error().text().toStdString();
        const QString out = dir.file(u"out.docx"_s);
        ASSERT_TRUE(DocxTemplate::write(out, *filled).ok());

        const wj::test::ZipParts parts = wj::test::readZip(out);
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0].first, u"[Content_Types].xml"_s);
        EXPECT_EQ(parts[0].second, kTypes);
        EXPECT_EQ(parts[2].second, kStyles);
        if (prefix != "w")
            continue; // the reader below knows the usual prefix only
        const QHash<QString, QString> marks = wj::test::docxBookmarkTexts(out);
        // Markup escaped, the control character dropped, the tab kept as a tab.
        EXPECT_EQ(marks.value(u"name"_s), u"张<三>&\t李"_s);
        // The old content replaced; the new run keeps the first old run's format.
        EXPECT_EQ(marks.value(u"sum"_s), u"1234.50"_s);
        // Searched in the raw XML, because the texts read above carry no format; the bold comes
        // from the run that held "old".
        EXPECT_TRUE(parts[1].second.contains("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">1234.50"));
        // Ending in a later paragraph: the runs after the start in its own
        // paragraph go, the later paragraph stays.
        EXPECT_EQ(marks.value(u"long"_s), u"newnext"_s);
        // The single blank of the template survives the round trip.
        EXPECT_EQ(wj::test::docxText(out), u"姓名：张<三>&\t李 \n1234.50元\nxnew\nnext\n"_s);
        // The template itself is untouched by the fill.
        const auto again = tpl->fill({{u"sum"_s, u"9"_s}});
        // A fill may name fewer bookmarks than the template has; the name bookmark is empty again
        // here, without the text of the first fill.
        ASSERT_TRUE(again.ok());
        ASSERT_TRUE(DocxTemplate::write(out, *again).ok());
        EXPECT_EQ(wj::test::docxBookmarkTexts(out).value(u"name"_s), QString());
    }
}

TEST_F(DocxTemplateTest, RefusesWhatItCannotFill)
{
    const auto tpl = DocxTemplate::open(makeTemplate(formXml()));
    ASSERT_TRUE(tpl.ok());
    // Unknown names refuse the whole fill although sum exists, and the detail lists the unknown
    // ones alone.
    const auto missing = tpl->fill({{u"sum"_s, u"1"_s}, {u"txt15"_s, u"2"_s}, {u"txt9"_s, u"3"_s}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, wj::ErrorKind::Invalid);
    EXPECT_EQ(missing.error().detail, u"txt15, txt9"_s);

    QFile text(dir.file(u"plain.docx"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a package");
    text.close();
    struct Case
    {
        const char* what;
        QString path;
        wj::ErrorKind kind;
    };
    // Without a readable zip the kind is Io; a zip whose word/document.xml is absent or not
    // well-formed is Invalid. The lambda runs while the table is built, so its file exists before
    // the loop starts.
    const Case cases[] = {
        {"missing file", dir.file(u"none.docx"_s), wj::ErrorKind::Io},
        {"not a zip", text.fileName(), wj::ErrorKind::Io},
        {"no main document", [&] {
             const QString p = dir.file(u"nodoc.docx"_s);
             EXPECT_TRUE(wj::test::writeZip(p, {{u"word/styles.xml"_s, kStyles}}));
             return p;
         }(),
         wj::ErrorKind::Invalid},
        {"broken main document", makeTemplate("<w:document><w:body>", u"broken.docx"_s), wj::ErrorKind::Invalid},
    };
    for (const Case& c : cases) {
        const auto opened = DocxTemplate::open(c.path);
        ASSERT_FALSE(opened.ok()) << c.what;
        EXPECT_EQ(opened.error().kind, c.kind) << c.what;
    }
}

TEST_F(DocxTemplateTest, WriteReplacesWholeOrLeavesNothing)
{
    const QString target = dir.file(u"doc.docx"_s);
    // write() takes the bytes as they are and does not ask for a package. The second call must
    // replace the file, not fail on it or append to it.
    ASSERT_TRUE(DocxTemplate::write(target, "first").ok());
    ASSERT_TRUE(DocxTemplate::write(target, "second").ok());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");

    // The parent folder does not exist, and write() does not create it.
    const QString nowhere = dir.file(u"missing/doc.docx"_s);
    const wj::Status failed = DocxTemplate::write(nowhere, "x");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, wj::ErrorKind::Io);
    EXPECT_FALSE(failed.error().detail.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

} // namespace
