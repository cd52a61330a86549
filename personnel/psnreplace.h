#pragma once

#include "personnel/psnreplacestore.h"
#include "setup/extrafieldstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace wj::shell {
class TaskGate;
}

namespace wj::personnel {

// A field both builders of the filter and the replace register: caption, kind
// (0 typed, 1 a department name, 2 a person category name) and the column the
// condition names (PersonStore::filterColumn).
struct BuilderField
{
    QString caption;
    int kind = 0;
    QString column;
};

// 部门, 人员编号, 人员姓名, 人员类别, then the additional fields by number.
QList<BuilderField> builderFields(const QList<setup::ExtraField>& fields);

// An entry of the replace's field list ("将项目：").
struct ReplaceEntry
{
    QString caption;
    ReplaceTarget target = ReplaceTarget::Foreign;
    int extraNo = 0; // the additional field's number, for Extra

    // 部门 and 人员类别 take their value from the picker.
    bool picked() const { return target == ReplaceTarget::Dept || target == ReplaceTarget::Grade; }
};

// 中方人员, 是否计税, 进入日期, the additional fields in list order, 部门, 人员类别, 工资停发.
QList<ReplaceEntry> replaceEntries(const QList<setup::ExtraField>& fields);

struct ReplaceContext
{
    QString category;
    int month = 0; // giMonth
    QDate bizDate; // giBizYear, giBizMonth, giBizDay: the latest entry date accepted
    shell::AuthList depts = shell::AuthList::all();
    int accYear = 0; // giAccYear
};

// 确认 of "数据替换" without its window: the question, the persons the
// condition selects, the value's check and the write under "WA03011".
class PsnReplace
{
public:
    PsnReplace(PsnReplaceStore& store, ReplaceContext context);

    struct Request
    {
        QList<ReplaceEntry> entries; // the field list; empty ends at once
        int entry = 0;               // the one chosen
        QString text;                // the value box
        QString pickedDept;          // the picker's last department code, empty when none
        int pickedGrade = 0;         // the picker's last person category id, 0 when none
        db::Condition condition;     // the builder's
    };

    struct Outcome
    {
        enum class Kind
        {
            Cancelled,    // the question answered Cancel, or no field to replace
            BadCondition, // "输入的筛选条件非法，请修改！"
            NoPerson,     // "查找不到指定条件的数据！"
            BadValue,     // the value refused: message(); the value box gets the focus
            TaskRefused,  // the task gate has said why
            Failed,       // "输入替换数据不正确", the reason on a new line; nothing written
            MonthClosed,  // another workstation closed the month: nothing written
            Replaced,
        };
        Kind kind = Kind::Cancelled;
        QString text;  // the value refusal's message, or the failure's reason
        int count = 0; // the persons written
        QString message() const;
        static QString failedText();
        static QString failureText(const Error& error);
        // "数据接口" for the failure, "数据替换" for the rest.
        QString title() const;
    };

    // confirm asks "数据替换后不可恢复，确认吗！" and answers true for OK.
    Outcome run(const Request& request, const std::function<bool()>& confirm, shell::TaskGate* tasks);

private:
    PsnReplaceStore& m_store;
    ReplaceContext m_context;
};

} // namespace wj::personnel
