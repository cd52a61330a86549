#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "tax/declarationsettings.h"
#include "tax/ratepayexportstore.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace wj::tax {

// The open category and the operator's rights, taken when the report opened.
struct RatePayExportContext
{
    QString grade;
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
};

// A message of the export as the window shows it.
struct DocMessage
{
    enum class Icon
    {
        None,
        Information,
        Warning,
        Critical
    };
    QString text;
    QString title;
    Icon icon = Icon::None;
    friend bool operator==(const DocMessage&, const DocMessage&) = default;
};

// What the export asks the operator and tells him; the window answers through
// its message service and folder picker.
struct DocPrompts
{
    std::function<void(const DocMessage&)> message;
    // The Save dialog with the proposed file name; it asks itself before an
    // existing file is replaced. Empty: cancelled.
    std::function<QString(const QString& proposedName)> saveFileName;
    // The folder picker; empty: cancelled.
    std::function<QString()> chooseFolder;
};

enum class DocMode
{
    Single, // the chosen person, through the Save dialog
    Batch   // every listed person into a chosen folder
};

// How an export ended.
enum class DocOutcome
{
    Written,        // every document asked for was written (none when cancelled)
    NoRecords,      // "没有记录可以导出!"
    Refused,        // an amount names an item the operator may not see
    Cancelled,      // the folder picker gave no folder
    InUse,          // "请首先关闭打开的Word文件!"; earlier documents stay
    TemplateBroken, // "申报表样式文件不存在或已损坏！"
    Failed,         // reading the persons or writing a document failed; its reason shown
};

struct DocResult
{
    DocOutcome outcome = DocOutcome::Written;
    QStringList written; // paths of the documents written, in order
};

// The declaration documents: one .docx per person filled from the template's
// bookmarks, for one person through the Save dialog or for every listed person
// into a chosen folder.
class RatePayExport
{
public:
    RatePayExport(RatePayExportStore& store, RatePayExportContext context);

    // RatePayExport: builds the export result (one person's when person is not
    // empty) and writes the documents of mode.
    DocResult run(const DeclarationSettings& settings, const QString& person, DocMode mode,
                  const QString& templatePath, const DocPrompts& prompts);

    // The export result: one row per person over the range and threshold.
    Result<QList<RatePayRecord>> records(const DeclarationSettings& settings, const QString& person = {});

    // ExportDocSingle / ExportDocBatch over a built result.
    DocResult exportSingle(const QList<RatePayRecord>& records, const QString& templatePath,
                           const DocPrompts& prompts);
    DocResult exportBatch(const QList<RatePayRecord>& records, const QString& templatePath,
                          const DocPrompts& prompts);

    // The nine bookmarks of one person's document; the date is the database's.
    static QHash<QString, QString> bookmarkValues(const RatePayRecord& record, const QDate& serverDate);
    // Person number and name as a file name in the chosen folder: without path
    // separators, control characters and leading dots, with ".docx".
    static QString documentFileName(const QString& person, const QString& name);
    // Whether a document may be written at path: no word processor's lock file
    // beside it and write access to it (or, for a new file, to its folder). The
    // file itself is never touched.
    static bool isFileFree(const QString& path);

private:
    struct Source;
    // The template and the server's date, read once per run before the first
    // document; false after the failure's message was shown.
    bool loadSource(const QString& templatePath, const DocPrompts& prompts, std::unique_ptr<Source>& source,
                    DocResult& result);
    // Checks that path is free, then fills and writes one document; false after
    // the failure's message was shown.
    bool writeDocument(const RatePayRecord& record, const QString& path, const QString& templatePath,
                       const DocPrompts& prompts, std::unique_ptr<Source>& source, DocResult& result);

    RatePayExportStore& m_store;
    RatePayExportContext m_context;
};

// The file dialog's filter of the documents.
inline const QString kDocFilter = QStringLiteral("Microsoft Word文档（*.docx） (*.docx)");
inline const QString kChoosePersonText = QStringLiteral("请双击选择某个要申报的人员记录!");
inline const QString kNoExportRecordsText = QStringLiteral("没有记录可以导出!");
inline const QString kDocInUseText = QStringLiteral("请首先关闭打开的Word文件!");
inline const QString kTemplateBrokenText = QStringLiteral("申报表样式文件不存在或已损坏！");
inline const QString kDocsWrittenText = QStringLiteral("纳税所得申报表导出成功！");
// The template's file name in the module folder.
inline const QString kDeclarationTemplateName = QStringLiteral("申报表样式.docx");

} // namespace wj::tax
