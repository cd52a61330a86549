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
            Cancelled,    // no message; the persons decided before the 取消 are written
            MonthClosed,  // another workstation closed the month: nothing was written
            Failed,
        };
        Kind kind = Kind::Copied;
        int copied = 0;
        QString reason;
        QString message() const;
    };

    // ask answers a question window; notify shows a left-out person's bank
    // message; progress(done, total) runs once per chunk of persons. Every
    // person is decided against the open category read in a few statements,
    // asked about in turn, and the persons decided are written in one
    // transaction, which decides them again under the month's marks: a person
    // another workstation changed meanwhile is asked about again (or left out),
    // a question answered stands while the tables still ask it, and nothing is
    // written on a decision that no longer holds.
    using Progress = std::function<void(int done, int total)>;
    Outcome run(const CopyCondition& condition, bool overwriteAll,
                const std::function<CopyFormat(const CopyQuestion&)>& ask,
                const std::function<void(const QString&)>& notify, const Progress& progress = {});

    static QString bankMessage(const CopyPerson& p);

private:
    // What the copy writes of the source persons as the open category stands,
    // in the source's order, and whether a 取消 stopped it.
    struct Plan
    {
        QList<CopyWrite> writes;
        bool cancelled = false;
        bool operator==(const Plan&) const = default;
    };
    // answer(person, question): the operator's answer, none where there is none to
    // be had (the plan is then none); told(person): his bank account is another's.
    using Answer = std::function<std::optional<CopyFormat>(qsizetype person, const CopyQuestion&)>;
    std::optional<Plan> plan(const QList<CopyPerson>& persons, CopyTarget target, const QSet<QString>& openDepts,
                             bool overwriteAll, const Answer& answer, const std::function<void(qsizetype)>& told,
                             const Progress& progress) const;

    PsnCopyStore& m_store;
    CopyContext m_context;
};

} // namespace wj::personnel
