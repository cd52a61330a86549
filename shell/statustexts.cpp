/*
 * Puts together the texts the shell shows in its status bar and after a failed step. Both forms of
 * failureText log the reason first and then let heldElsewhereOr choose the words, so a busy row
 * reads the same wherever it was met.
 */
#include "shell/statustexts.h"

#include "platform/core/log.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

QString accountPanelText(const QString& accId, const QString& accName, const Grade* openCategory)
{
    QString text = u"账套：("_s + accId + u')' + accName;
    // With account 001 演示 and category 002 一厂 the panel reads "账套：(001)演示---(002)一厂".
    if (openCategory)
        text += u"---("_s + openCategory->cWjGradeNum + u')' + openCategory->cWjGradeName;
    return text;
}

QString operatorPanelText(const QString& operatorName, bool accountSupervisor)
{
    return u"操作员： "_s + operatorName + (accountSupervisor ? u"(账套主管)"_s : QString());
}

QString bizDatePanelText(const Session& login)
{
    // Month and day are padded to two digits in base 10: 2024, 3 and 5 give 2024-03-05.
    return u"业务日期： %1-%2-%3"_s.arg(login.giBizYear)
        .arg(login.giBizMonth, 2, 10, QChar(u'0'))
        .arg(login.giBizDay, 2, 10, QChar(u'0'));
}

QString rowHeldElsewhereText()
{
    return u"数据正被其他工作站使用，请稍后再试。"_s;
}

QString rowChangedElsewhereText()
{
    return u"数据已被其他工作站修改，请重试。"_s;
}

QString heldElsewhereOr(const Error& error, const QString& otherwise)
{
    // The kit gives a lock wait that ran out, a deadlock or a serialization
    // failure this kind, on either backend.
    return error.kind == ErrorKind::Busy ? rowHeldElsewhereText() : otherwise;
}

QString failureText(const QLoggingCategory& category, const Error& error, const QString& doing)
{
    return failureText(category, error, doing, {});
}

QString failureText(const QLoggingCategory& category, const Error& error, const QString& doing,
                    const QString& lead)
{
    logged(category, error, doing);
    // The lead is part of the alternative text, so it disappears together with the error's own
    // words when the row is held.
    return heldElsewhereOr(error, lead + error.text());
}

} // namespace wj::shell
