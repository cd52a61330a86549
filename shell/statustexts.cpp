#include "shell/statustexts.h"

#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

QString accountPanelText(const QString& accId, const QString& accName, const Grade* openCategory)
{
    QString text = u"账套：("_s + accId + u')' + accName;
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
    return u"业务日期： %1-%2-%3"_s.arg(login.giBizYear)
        .arg(login.giBizMonth, 2, 10, QChar(u'0'))
        .arg(login.giBizDay, 2, 10, QChar(u'0'));
}

QString rowHeldElsewhereText()
{
    return u"数据正被其他工作站使用，请稍后再试。"_s;
}

} // namespace wj::shell
