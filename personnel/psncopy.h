#pragma once

#include "personnel/psncopystore.h"

#include <QSet>

#include <array>
#include <functional>
#include <optional>

namespace wj::personnel {

// returnsql: the terms nest from the bottom; departments and categories are looked up
// by name in the lists the window shows.
CopyCondition copyCondition(const QString& sourceEntry, const QList<CopyField>& fields,
                            const std::array<CopyRow, 4>& rows, const QHash<QString, QString>& deptCodes,
                            const QHash<QString, int>& gradeIds);

struct CopyQuestion
{
    QString number;
    QString existingName;
    QString existingDept;
    QString copiedName;
    QString copiedDept;
    bool skipOnly = false; // another name: 确认 and 全部 hidden
    bool operator==(const CopyQuestion&) const = default;
};

// frmpsncopy.CopyFormat
enum class CopyFormat
{
    Confirm = 0,
    All = 1,
    Skip = 2,
    Cancel = 3
};

struct CopyContext
{
    QString category; // the open one
    int month = 0;    // giMonth
    shell::AuthList openDepts = shell::AuthList::all();
    shell::AuthList sourceDepts = shell::AuthList::all();
    int accYear = 0;  // giAccYear
};

// The run of 确认 without its window.
class PsnCopy
{
public:
    PsnCopy(PsnCopyStore& store, CopyContext context);

    struct Outcome
    {
        enum class Kind
        {
            Copied,       // count + " 条满足条件的数据被复制  "
            NoPerson,     // "  没有满足复制条件的数据"
            LengthDiffers, // "所选工资类别人员编号长度必须与本类别一致"
            Cancelled,    // no message
            MonthClosed,  // another workstation closed the month: the persons before stay
            Failed,
        };
        Kind kind = Kind::Copied;
        int copied = 0;
        QString reason;
        QString message() const;
    };

    // ask answers a question window; notify shows a left-out person's bank message.
    Outcome run(const CopyCondition& condition, bool overwriteAll,
                const std::function<CopyFormat(const CopyQuestion&)>& ask,
                const std::function<void(const QString&)>& notify);

    static QString bankMessage(const CopyPerson& p);

private:
    // What the copy does with one source person, as the tables stand.
    struct Step
    {
        enum class Kind
        {
            Skip,
            Notify, // his bank account is another person's: told and left out
            Ask,
            Write,
        };
        Kind kind = Kind::Skip;
        CopyQuestion question; // Ask
        bool overwrite = false; // Write: he is in the open category already
        bool operator==(const Step&) const = default;
    };
    // answered: the question the operator answered for him with 确认 or 全部,
    // which stands while the tables still ask it.
    Result<Step> decide(const CopyPerson& p, CopyFormat format, const std::optional<CopyQuestion>& answered,
                        const QSet<QString>& openDepts, bool overwriteAll);

    PsnCopyStore& m_store;
    CopyContext m_context;
};

} // namespace wj::personnel
