#include "setup/datarights.h"

#include "setup/categoryenv.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;
using shell::AuthList;

DataRights::DataRights(db::SuiteDatabase& db, QString userId, QString gradeNum,
                       AccManagerQuestion isAccManager)
    : m_store(db)
    , m_userId(std::move(userId))
    , m_grade(std::move(gradeNum))
    , m_isAccManager(std::move(isAccManager))
{}

void DataRights::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (IsAccManager(m_userId)) {
        m_depts = m_items = AuthList::all();
        return;
    }
    const std::optional<bool> admin = m_store.gradeAdmin(m_grade, m_userId);
    if (!m_store.lastError().isEmpty()) {
        m_error = m_store.lastError();
        return;
    }
    // The rights rows count only beside the operator's WA_Auth row, which every save writes.
    if (!admin)
        return;
    if (*admin) {
        m_depts = m_items = AuthList::all();
        return;
    }
    const std::optional<QStringList> depts = m_store.authCodes(m_grade, m_userId, AuthKind::Department);
    const std::optional<QStringList> items = m_store.authCodes(m_grade, m_userId, AuthKind::Item);
    if (!depts || !items) {
        m_error = m_store.lastError();
        return;
    }
    m_depts = AuthList::departments(*depts);
    m_items = AuthList::items(itemIdsOfCodes(*items));
}

AuthList DataRights::GetAuthList(bool isDept)
{
    load();
    return isDept ? m_depts : m_items;
}

bool DataRights::HasItemRight(const QString& itemName)
{
    load();
    if (m_items.isAll())
        return true;
    const int id = m_store.itemIdByName(itemName);
    return id != 0 && m_items.contains(id);
}

bool DataRights::IsAccManager(const QString& userId) const
{
    return m_isAccManager && m_isAccManager(userId);
}

bool DataRights::IsGradeAdmin(const QString& userId)
{
    return IsAccManager(userId) || m_store.gradeAdmin(m_grade, userId).value_or(false);
}

bool DataRights::ItemInAuth(const QString& itemName, const AuthList& list)
{
    const int id = m_store.itemIdByName(itemName);
    return id != 0 && list.contains(id);
}

bool DataRights::mayEdit(const QString& deptCode, const QList<int>& itemIds)
{
    load();
    if (!m_depts.contains(deptCode))
        return false;
    for (int id : itemIds)
        if (!m_items.contains(id))
            return false;
    return true;
}

std::shared_ptr<DataRights> loginRights(const CategoryEnv& env)
{
    return std::make_shared<DataRights>(*env.db, env.login ? env.login->gcUserId : QString(),
                      env.grade ? env.grade->cWjGradeNum : QString(), env.isAccManager);
}

QString DataRights::refusalText()
{
    return u"没有该部门或项目的数据权限，不能修改！"_s;
}

} // namespace wj::setup
