/*
 * Turns a .docx package into filled copies of itself, entirely in memory. Opening copies the file
 * entries into a list and parses the main XML part once, only to reject a broken one. Listing
 * bookmarks and filling parse the stored bytes again, so a fill edits a tree of its own and the
 * template stays reusable. A filled tree is serialised in place of the main part and the entries
 * are zipped into a byte array, which a separate call puts on disk. The libzip helpers pass
 * ownership of sources and archives around, so the order of their cleanup calls matters.
 */
#include "platform/office/docxtemplate.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <memory>
#include <zip.h>

namespace wj::office {

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kDocumentEntry = "word/document.xml";
const QString kMainNamespace = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;

// Discards instead of closing: the archive is opened only for reading, so there is nothing to
// write back, and discarding cannot fail. Held in a unique_ptr, it covers the early returns of
// open.
struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// zip_open reports failure as a bare number because there is no archive yet to ask. The text
// belongs to the temporary error object, so it is copied before zip_error_fini releases it.
QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// QDomDocument::setContent drops text nodes that hold only blanks, and a run of
// the form "<w:t> </w:t>" is exactly that: so the tree is built from the reader
// by hand, keeping every character and the prefixes as written.
bool readTree(const QByteArray& xml, QDomDocument& doc, QString* reason)
{
    QXmlStreamReader reader(xml);
    // Null until the first node: a document's own node exists only once
    // something has been created in it.
    QDomNode current;
    // Before the root element there is no current node, and comments or instructions go on the
    // document itself.
    const auto parent = [&]() { return current.isNull() ? QDomNode(doc) : current; };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // The declaration is rebuilt, not copied. Its encoding is fixed to UTF-8 because fill
        // serialises with toByteArray, which writes UTF-8 whatever the source declared.
        case QXmlStreamReader::StartDocument: {
            QString decl = u"version=\""_s + (reader.documentVersion().isEmpty() ? u"1.0"_s
                                                                              : reader.documentVersion().toString()) +
                           u"\" encoding=\"UTF-8\""_s;
            if (reader.isStandaloneDocument())
                decl += u" standalone=\"yes\""_s;
            doc.appendChild(doc.createProcessingInstruction(u"xml"_s, decl));
            break;
        }
        case QXmlStreamReader::StartElement: {
            QDomElement e = doc.createElement(reader.qualifiedName().toString());
            // The reader reports namespace declarations apart from the attributes. They are put
            // back as plain attributes, since elements are created by qualified name only; without
            // this the prefixes would be undeclared in the output and mainPrefix would find
            // nothing.
            for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
                e.setAttribute(ns.prefix().isEmpty() ? u"xmlns"_s : u"xmlns:"_s + ns.prefix(),
                               ns.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : reader.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            current = parent().appendChild(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root element, such as a line break after the declaration, is
            // dropped, as a document node cannot hold text.
            if (current.isElement())
                current.appendChild(reader.isCDATA() ? QDomNode(doc.createCDATASection(reader.text().toString()))
                                                     : QDomNode(doc.createTextNode(reader.text().toString())));
            break;
        case QXmlStreamReader::Comment: {
            const QDomComment c = doc.createComment(reader.text().toString());
            parent().appendChild(c);
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            const QDomProcessingInstruction pi = doc.createProcessingInstruction(
                reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString());
            parent().appendChild(pi);
            break;
        }
        default:
            break;
        }
    }
    // atEnd is also true after a parse error, so the loop ends the same way for good and broken
    // input; only this test tells them apart.
    if (reader.hasError()) {
        *reason = reader.errorString();
        return false;
    }
    return !doc.documentElement().isNull();
}

// The prefix the document uses for the WordprocessingML namespace ("w" as a rule).
QString mainPrefix(const QDomElement& root)
{
    const QDomNamedNodeMap attrs = root.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        // "xmlns:" is six characters long, so "xmlns:w" yields "w".
        if (a.value() == kMainNamespace && a.name().startsWith(u"xmlns:"_s))
            return a.name().mid(6);
    }
    return u"w"_s;
}

// Line breaks count as control characters too and vanish without a blank: "a\nb" becomes "ab". The
// tab survives because fill turns it into a tab element.
QString cleanText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c == u'\t' || !(c.category() == QChar::Other_Control || c.category() == QChar::Other_Surrogate))
            out += c;
    return out;
}

// A QDomNodeList is live and follows changes to the tree. Copying it into a plain list gives
// callers a fixed set of elements to walk while they edit.
QList<QDomElement> elementsNamed(const QDomDocument& doc, const QString& name)
{
    QList<QDomElement> out;
    const QDomNodeList list = doc.elementsByTagName(name);
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// Serialised package of the entries, in their order.
Result<QByteArray> zipEntries(const QList<std::pair<QString, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return Error{ErrorKind::Io, {}, QString::fromLocal8Bit(zip_error_strerror(&error))};
    // On success the archive takes over the buffer source; on failure it still belongs to this
    // function, which must free it.
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_source_free(buffer);
        return Error{ErrorKind::Io, {}, why};
    }
    // The extra reference keeps the buffer alive when zip_close or zip_discard drops the archive's
    // own. From here on, each way out has to release it once with zip_source_free.
    zip_source_keep(buffer); // read back after the archive is closed
    for (const auto& [name, data] : entries) {
        // With the last argument 0 libzip neither copies nor frees the bytes. They are read only
        // in zip_close, so the entries must outlive that call.
        zip_source_t* s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // A successful add hands the source to the archive; after a failed one it must be freed
        // here. The error text is fetched before the discard, since it lives in the archive.
        if (!s || zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            const QString why = QString::fromLocal8Bit(zip_strerror(archive));
            zip_discard(archive);
            zip_source_free(buffer);
            return Error{ErrorKind::Io, {}, why};
        }
    }
    // The packing happens here. A failed close leaves the archive open, hence the discard.
    if (zip_close(archive) < 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return Error{ErrorKind::Io, {}, why};
    }
    // The size is found by seeking to the end, then the content is read from the start. A failed
    // open, an empty buffer or a short read all leave the array empty, which is reported once
    // below.
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(qsizetype(size));
            if (zip_source_read(buffer, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (out.isEmpty())
        return Error{ErrorKind::Io, {}, u"the package could not be assembled"_s};
    return out;
}

} // namespace

Result<DocxTemplate> DocxTemplate::open(const QString& path)
{
    if (!QFile::exists(path))
        return Error{ErrorKind::Io, {}, u"no such file: "_s + path};
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return Error{ErrorKind::Io, {}, zipErrorText(code)};
    DocxTemplate t;
    const zip_int64_t n = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name)
            return Error{ErrorKind::Io, {}, QString::fromLocal8Bit(zip_strerror(archive.get()))};
        const QString name = QString::fromUtf8(st.name);
        // Directory entries carry no data and are left out, so they do not appear in filled copies
        // either.
        if (name.endsWith(u'/'))
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        // A short read counts as failure, because the array was not initialised and its tail would
        // hold garbage.
        const bool read = f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
        if (f)
            zip_fclose(f);
        if (!read)
            return Error{ErrorKind::Io, {}, u"unreadable entry "_s + name};
        // Taken before the append, so the present size is the index this entry is about to get.
        if (name == QLatin1String(kDocumentEntry))
            t.m_document = t.m_entries.size();
        t.m_entries.append({name, std::move(data)});
    }
    if (t.m_document < 0)
        return Error::invalid(u"not a word-processor document"_s, path);
    // The tree is thrown away; parsing here makes a broken template fail on opening and not at the
    // first fill.
    QDomDocument doc;
    QString reason;
    if (!readTree(t.m_entries[t.m_document].second, doc, &reason))
        return Error::invalid(u"unreadable document part"_s, reason);
    return t;
}

// A name used by two bookmarks appears twice. An unreadable part gives an empty list, the same as
// a document without bookmarks.
QStringList DocxTemplate::bookmarks() const
{
    QStringList out;
    QDomDocument doc;
    QString reason;
    if (m_document < 0 || !readTree(m_entries[m_document].second, doc, &reason))
        return out;
    const QString w = mainPrefix(doc.documentElement());
    for (const QDomElement& e : elementsNamed(doc, w + u":bookmarkStart"_s))
        out.append(e.attribute(w + u":name"_s));
    return out;
}

Result<QByteArray> DocxTemplate::fill(const QHash<QString, QString>& values) const
{
    QDomDocument doc;
    QString reason;
    if (m_document < 0 || !readTree(m_entries[m_document].second, doc, &reason))
        return Error::invalid(u"unreadable document part"_s, reason);
    const QString w = mainPrefix(doc.documentElement());
    const QString runTag = w + u":r"_s;
    const QString startTag = w + u":bookmarkStart"_s;
    const QString endTag = w + u":bookmarkEnd"_s;

    // A list per name, because a template may repeat a bookmark name; all its places receive the
    // text.
    QHash<QString, QList<QDomElement>> starts;
    for (const QDomElement& e : elementsNamed(doc, startTag))
        starts[e.attribute(w + u":name"_s)].append(e);
    QStringList missing;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!starts.contains(it.key()))
            missing.append(it.key());
    // Checked before the tree is touched. The hash has no defined order, so the names are sorted
    // to keep the message stable.
    if (!missing.isEmpty()) {
        missing.sort();
        return Error::invalid(u"bookmarks missing from the template"_s, missing.join(u", "_s));
    }

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        for (QDomElement start : starts.value(it.key())) {
            QDomNode parent = start.parentNode();
            // A run can only be inserted beside the mark when that lies directly in a paragraph.
            // Returning midway is harmless, as only the local tree has been changed.
            if (!parent.isElement() || parent.toElement().tagName() != w + u":p"_s)
                return Error::invalid(u"bookmark outside a paragraph"_s, it.key());
            // End marks are matched by id, which is what ties them to their start mark.
            const QString id = start.attribute(w + u":id"_s);
            // The bookmark's present content: the runs up to its end, or to the
            // paragraph's end when it closes in a later paragraph. Other
            // bookmarks' marks in between stay.
            QDomElement format;
            // Nodes are collected first and removed afterwards: removing one during the walk would
            // cut it off from its next sibling.
            QList<QDomNode> old;
            for (QDomNode n = start.nextSibling(); !n.isNull(); n = n.nextSibling()) {
                const QDomElement e = n.toElement();
                if (e.tagName() == endTag && e.attribute(w + u":id"_s) == id)
                    break;
                if (e.tagName() == startTag || e.tagName() == endTag)
                    continue;
                // The first replaced run that has properties lends its formatting to the new text.
                if (e.tagName() == runTag && format.isNull())
                    format = e.firstChildElement(w + u":rPr"_s);
                old.append(n);
            }
            for (QDomNode& n : old)
                parent.removeChild(n);
            // An empty bookmark has no run to copy from, so the search goes backwards through the
            // paragraph to the nearest run with properties.
            if (format.isNull())
                for (QDomNode n = start.previousSibling(); !n.isNull() && format.isNull(); n = n.previousSibling())
                    if (n.toElement().tagName() == runTag)
                        format = n.firstChildElement(w + u":rPr"_s);

            QDomElement run = doc.createElement(runTag);
            // Cloned because appending a node moves it, which would strip a preceding run of its
            // formatting. It goes in first, as run properties must precede the run's content.
            if (!format.isNull())
                run.appendChild(format.cloneNode(true));
            // "a\tb" becomes text "a", a tab element and text "b". "\tb" has an empty first piece,
            // which adds no text element. An empty value leaves a run without text.
            const QStringList pieces = cleanText(it.value()).split(u'\t');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    run.appendChild(doc.createElement(w + u":tab"_s));
                if (pieces[i].isEmpty())
                    continue;
                QDomElement t = doc.createElement(w + u":t"_s);
                // Without this attribute a word processor may trim blanks at either end of the
                // text.
                t.setAttribute(u"xml:space"_s, u"preserve"_s);
                t.appendChild(doc.createTextNode(pieces[i]));
                run.appendChild(t);
            }
            parent.insertAfter(run, start);
        }
    }

    QList<std::pair<QString, QByteArray>> entries = m_entries;
    // Indent -1 adds no whitespace at all; line breaks or indentation between elements would
    // change the part.
    entries[m_document].second = doc.toByteArray(-1);
    return zipEntries(entries);
}

Status DocxTemplate::write(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{ErrorKind::Io, {}, file.errorString()};
    // The reason is saved before the cleanup can alter it. After cancelWriting, commit discards
    // the temporary file and leaves the target as it was.
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();
        return Error{ErrorKind::Io, {}, why};
    }
    if (!file.commit())
        return Error{ErrorKind::Io, {}, file.errorString()};
    return {};
}

} // namespace wj::office
