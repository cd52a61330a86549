/*
 * Writes declaration documents from a .docx template, one for each person record. run checks the
 * item rights, reads the records and passes them to exportSingle or exportBatch, which differ in
 * how the target path is found. Both send each person through writeDocument, which tests the
 * target, loads the template and date on first use, fills the bookmarks and writes the file. The
 * loops own the Source pointer and the DocResult and hand both down by reference. A step that
 * fails shows its message, sets the outcome and returns false, which ends the loop; paths already
 * written stay in the result.
 */
#include "tax/ratepayexport.h"

#include "platform/core/log.h"
#include "platform/money/decimal.h"
#include "platform/office/docxtemplate.h"

#include <QDir>
#include <QFileInfo>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// Without a message callback the text is dropped and the export goes on, its outcome still telling
// the caller how it ended.
void tell(const DocPrompts& prompts, const QString& text, DocMessage::Icon icon = DocMessage::Icon::None,
          const QString& title = u"工资管理"_s)
{
    if (prompts.message)
        prompts.message({text, title, icon});
}

// An amount as the report shows a summed cell: two decimals, no separators;
// Null stays empty.
QString amountText(const QVariant& v)
{
    // Null must be caught first so that a missing amount stays blank instead of passing through
    // the conversion. A value that is no decimal is shown as its trimmed text.
    if (v.isNull())
        return {};
    const std::optional<Decimal> d = Decimal::fromVariant(v);
    return d ? d->round(2).toString(2) : v.toString().trimmed();
}

} // namespace

// Kept for one whole run, so every document of a batch carries the same date even if midnight
// passes meanwhile. The header only declares the type, which is enough for the references to its
// unique_ptr there.
struct RatePayExport::Source
{
    office::DocxTemplate document;
    QDate date;
};

RatePayExport::RatePayExport(RatePayExportStore& store, RatePayExportContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

// The month range, threshold and amounts come from the settings, but grade and departments come
// from the context, so the operator's department rights go into every query made here.
Result<QList<RatePayRecord>> RatePayExport::records(const DeclarationSettings& s, const QString& person)
{
    RatePayExportQuery q;
    q.grade = m_context.grade;
    q.beginMonth = s.beginMonth;
    q.endMonth = s.endMonth;
    q.threshold = s.threshold;
    q.taxable = s.taxable;
    q.tax = s.tax;
    q.departments = m_context.departments;
    q.person = person.trimmed();
    return m_store.records(q);
}

DocResult RatePayExport::run(const DeclarationSettings& settings, const QString& person, DocMode mode,
                             const QString& templatePath, const DocPrompts& prompts)
{
    for (const DeclarationAmount* a : {&settings.taxable, &settings.tax}) {
        // An amount marked taxRow is not tied to a payroll item right; any other must name an item
        // in the operator's list. The check comes before the database is read, and the first
        // refused amount ends the run with a single message.
        if (!a->taxRow && !m_context.items.contains(a->itemId)) {
            tell(prompts, kNoItemRightText, DocMessage::Icon::Warning, kDeclarationTitle);
            return {DocOutcome::Refused, {}};
        }
    }
    const Result<QList<RatePayRecord>> found = records(settings, person);
    if (!found.ok()) {
        logged(lcTax(), found.error(), u"reading the declaration's persons"_s);
        tell(prompts, found.error().text(), DocMessage::Icon::Critical);
        return {DocOutcome::Failed, {}};
    }
    if (found->isEmpty()) {
        tell(prompts, kNoExportRecordsText, DocMessage::Icon::Information);
        return {DocOutcome::NoRecords, {}};
    }
    return mode == DocMode::Single ? exportSingle(*found, templatePath, prompts)
                                   : exportBatch(*found, templatePath, prompts);
}

DocResult RatePayExport::exportSingle(const QList<RatePayRecord>& records, const QString& templatePath,
                                      const DocPrompts& prompts)
{
    DocResult result;
    std::unique_ptr<Source> source;
    for (const RatePayRecord& r : records) {
        // A missing callback counts as a cancelled dialog. Cancelling skips only this person, and
        // the outcome stays Written, so the caller must look at the written list to see whether a
        // document was made.
        const QString chosen =
            prompts.saveFileName ? prompts.saveFileName(documentFileName(r.person, r.name)) : QString();
        if (chosen.isEmpty())
            continue; // the Save dialog was cancelled: nothing written for this person
        if (!writeDocument(r, chosen, templatePath, prompts, source, result))
            return result;
    }
    return result;
}

DocResult RatePayExport::exportBatch(const QList<RatePayRecord>& records, const QString& templatePath,
                                     const DocPrompts& prompts)
{
    DocResult result;
    const QString folder = prompts.chooseFolder ? prompts.chooseFolder() : QString();
    // The folder is settled before the template or the date is read, so cancelling costs nothing.
    // Unlike a cancelled Save dialog, this gives the outcome Cancelled.
    if (folder.isEmpty()) {
        result.outcome = DocOutcome::Cancelled;
        return result;
    }
    std::unique_ptr<Source> source;
    const QDir dir(folder);
    for (const RatePayRecord& r : records) {
        // The first failure ends the batch without the success message. If the third of five
        // documents fails, result.written holds the first two paths and the last two persons are
        // not tried.
        if (!writeDocument(r, dir.filePath(documentFileName(r.person, r.name)), templatePath, prompts, source, result))
            return result;
    }
    tell(prompts, kDocsWrittenText);
    return result;
}

bool RatePayExport::loadSource(const QString& templatePath, const DocPrompts& prompts,
                               std::unique_ptr<Source>& source, DocResult& result)
{
    // Later documents of the run reuse what the first one loaded.
    if (source)
        return true;
    Result<office::DocxTemplate> document = office::DocxTemplate::open(templatePath);
    if (!document.ok()) {
        logged(lcTax(), document.error(), u"reading the declaration template"_s);
        tell(prompts, kTemplateBrokenText);
        result.outcome = DocOutcome::TemplateBroken;
        return false;
    }
    const Result<QDate> date = m_store.serverDate();
    if (!date.ok()) {
        logged(lcTax(), date.error(), u"reading the server's date"_s);
        tell(prompts, date.error().text(), DocMessage::Icon::Critical);
        result.outcome = DocOutcome::Failed;
        return false;
    }
    // Set only when both the template and the date were read, so a non-null source is complete.
    source = std::make_unique<Source>(Source{std::move(document).value(), *date});
    return true;
}

bool RatePayExport::writeDocument(const RatePayRecord& record, const QString& path, const QString& templatePath,
                                  const DocPrompts& prompts, std::unique_ptr<Source>& source, DocResult& result)
{
    // Tested before the template is loaded, so a document that is still open is reported first,
    // and nothing has been filled for it.
    if (!isFileFree(path)) {
        tell(prompts, kDocInUseText);
        result.outcome = DocOutcome::InUse;
        return false;
    }
    if (!loadSource(templatePath, prompts, source, result))
        return false;
    const Result<QByteArray> filled = source->document.fill(bookmarkValues(record, source->date));
    if (!filled.ok()) {
        // A template without one of the nine bookmarks is a broken template.
        logged(lcTax(), filled.error(), u"filling the declaration template"_s);
        tell(prompts, kTemplateBrokenText);
        result.outcome = DocOutcome::TemplateBroken;
        return false;
    }
    if (const Status written = office::DocxTemplate::write(path, *filled); !written.ok()) {
        logged(lcTax(), written.error(), u"writing a declaration document"_s);
        tell(prompts, written.error().text(), DocMessage::Icon::Critical);
        result.outcome = DocOutcome::Failed;
        return false;
    }
    // Reached only after a successful write, so the list names no document that failed.
    result.written.append(path);
    return true;
}

QHash<QString, QString> RatePayExport::bookmarkValues(const RatePayRecord& r, const QDate& serverDate)
{
    // Each amount is formatted once and used for two bookmarks, taxable in txt14 and txt17 and tax
    // in txt15 and txt16, so the two places cannot differ.
    const QString taxable = amountText(r.taxable);
    const QString tax = amountText(r.tax);
    return {
        {u"txt2"_s, r.name},
        {u"txt3"_s, r.year.isNull() ? QString() : r.year.toString().trimmed()},
        {u"txt4"_s, QString::number(serverDate.year())},
        {u"txt5"_s, QString::number(serverDate.month())},
        {u"txt6"_s, QString::number(serverDate.day())},
        {u"txt14"_s, taxable},
        {u"txt15"_s, tax},
        {u"txt16"_s, tax},
        {u"txt17"_s, taxable},
    };
}

QString RatePayExport::documentFileName(const QString& person, const QString& name)
{
    QString base;
    // Dropping separators keeps the name inside the chosen folder: person "001" with name "A/B"
    // gives "001AB.docx".
    for (const QChar c : QString(person + name)) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            continue;
        base += c;
    }
    // Runs after the filter because a removed separator can bring a dot to the front: "/.a"
    // becomes ".a" and then "a".
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    // Person and name may be empty or consist only of dropped characters; the document is then
    // called "_.docx".
    if (base.trimmed().isEmpty())
        base = u"_"_s;
    return base + u".docx"_s;
}

// Looks for lock files by name, then at write permissions. For "report.docx" the names are
// ".~lock.report.docx#", "~$report.docx", "~$eport.docx" and "~$port.docx".
bool RatePayExport::isFileFree(const QString& path)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    const QString file = target.fileName();
    // LibreOffice's lock file, and Word's owner file, which drops up to two
    // leading characters of a longer name.
    const QStringList locks{u".~lock."_s + file + u'#', u"~$"_s + file, u"~$"_s + file.mid(1),
                            u"~$"_s + file.mid(2)};
    for (const QString& lock : locks)
        if (QFileInfo::exists(dir.filePath(lock)))
            return false;
    // An existing document needs write access to both itself and its folder. For a new one the
    // folder alone decides, and a folder that does not exist counts as not writable.
    if (target.exists())
        return target.isWritable() && QFileInfo(dir.absolutePath()).isWritable();
    return QFileInfo(dir.absolutePath()).isWritable();
}

} // namespace wj::tax
