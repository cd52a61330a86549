#pragma once

#include "personnel/personfilestore.h"
#include "shell/authlist.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::personnel {

// What the text file needs of the run.
struct FileContext
{
    QString category;
    int accYear = 0;  // giAccYear
    int month = 0;    // giMonth
    int period = 0;   // giPeriod
    QDate bizDate;    // giBizYear, giBizMonth, giBizDay
    int psnLen = 0;   // gGrade.iPsn_len
    shell::AuthList depts = shell::AuthList::all();
    // The accounting period of a date (the portal's calendar).
    std::function<int(const QDate&)> periodOfDate;
    QList<int> extraFields; // the additional fields' numbers by iOrder
};

// A line the import did not take: its number in the file (the first line is 1,
// empty lines count) and why.
struct ReportLine
{
    int line = 0;
    QString text;
    friend bool operator==(const ReportLine&, const ReportLine&) = default;
};

struct ExportOutcome
{
    enum class Kind
    {
        Empty,   // "人员档案没有记录无法完成导出！"
        Written,
        Failed,  // error holds the description; no file was left
    };
    Kind kind = Kind::Failed;
    int count = 0;
    QString error;
};

struct ImportOutcome
{
    enum class Kind
    {
        Refused, // the whole file: text holds the message, nothing was read further
        Done,    // "人员档案导入过程完毕"; report holds the refused and skipped lines
        Failed,  // reading or writing failed: text holds the reason, nothing was written
    };
    Kind kind = Kind::Failed;
    QString text;
    QList<ReportLine> report;
    int added = 0;
    int updated = 0;
};

// The personnel text file: one person a line, fields joined by ",", GBK with CR LF,
// the business date on the first line. The import judges every line in memory
// against tables read once, counting the lines it accepted before as written,
// asks its questions in file order and writes all accepted lines in one transaction.
class PersonFile
{
public:
    PersonFile(PersonFileStore& store, FileContext context);

    // Fields 0 to 14 and the additional fields.
    static constexpr int kFixedFields = 15;
    int fieldCount() const { return kFixedFields + static_cast<int>(m_context.extraFields.size()); }

    // A value as the file holds it: a comma becomes the full-width "，" so that the
    // line splits back into its fields, and line breaks are removed.
    static QString fileValue(const QString& value);
    static QString exportLine(const FilePerson& person);
    // A date of the file: "yyyy-M-d", "yyyy-MM-dd" or "yyyy/M/d".
    static QDate readDate(const QString& text);
    // The import takes names ending in TXT or DAT, in any letter case.
    static bool acceptedName(const QString& path);
    // The report as a text file: one line each, "<line number><TAB><text>", CR LF at the end,
    // the text's own line breaks made blanks.
    static QString reportText(const QList<ReportLine>& lines);

    // progress(done, total): total comes first with done 0, then once per chunk.
    using Progress = std::function<void(int done, int total)>;
    ExportOutcome exportTo(const QString& path, const Progress& progress = {});

    // askOverwrite(question) answers the update question: true on Yes.
    using Ask = std::function<bool(const QString& question)>;
    ImportOutcome importFile(const QString& path, const Ask& askOverwrite, const Progress& progress = {});
    ImportOutcome importBytes(const QString& path, const QByteArray& bytes, const Ask& askOverwrite,
                              const Progress& progress = {});

private:
    FileScope scope() const;

    PersonFileStore& m_store;
    FileContext m_context;
};

} // namespace wj::personnel
