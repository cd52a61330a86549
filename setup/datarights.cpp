/*
 * Works out which departments and payroll items one operator may see and change in a category.
 * load() fills the two lists once, asking the account manager question first, then the
 * administrator mark, then the stored codes. GetAuthList, HasItemRight and mayEdit call it before
 * they answer, while IsGradeAdmin and ItemInAuth ask the store afresh on each call.
 */
#include "setup/datarights.h"

#include "platform/core/log.h"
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
    // Set before the reads, so a failed read is not tried again: the object keeps its empty lists
    // and m_error for its life.
    m_loaded = true;
    if (IsAccManager(m_userId)) {
        m_depts = m_items = AuthList::all();
        return;
    }
    const Result<std::optional<bool>> admin = m_store.gradeAdmin(m_grade, m_userId);
    if (!admin.ok()) {
        m_error = logged(lcSetup(), admin.error(), u"reading the operator's data rights"_s).text();
        return;
    }
    // The rights rows count only beside the operator's WA_Auth row, which every save writes.
    if (!admin->has_value())
        return;
    if (**admin) {
        m_depts = m_items = AuthList::all();
        return;
    }
    const Result<QStringList> depts = m_store.authCodes(m_grade, m_userId, AuthKind::Department);
    const Result<QStringList> items = m_store.authCodes(m_grade, m_userId, AuthKind::Item);
    // One failed read discards both lists, so the operator does not end up with departments but no
    // items, or the reverse.
    if (!depts.ok() || !items.ok()) {
        m_error = logged(lcSetup(), (depts.ok() ? items : depts).error(), u"reading the operator's data rights"_s)
                      .text();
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
    // An unknown name gives id 0 and is refused here, whereas an operator with all items has
    // already passed without the name being looked up.
    const int id = itemId(itemName);
    return id != 0 && m_items.contains(id);
}

bool DataRights::IsAccManager(const QString& userId) const
{
    return m_isAccManager && m_isAccManager(userId);
}

bool DataRights::IsGradeAdmin(const QString& userId)
{
    if (IsAccManager(userId))
        return true;
    // The answer has three states: a failed read and a missing row both end as false, and only a
    // stored true makes an administrator.
    const Result<std::optional<bool>> admin = m_store.gradeAdmin(m_grade, userId);
    if (!admin.ok())
        logged(lcSetup(), admin.error(), u"asking whether an operator administers the category"_s);
    return admin.valueOr().value_or(false);
}

int DataRights::itemId(const QString& itemName)
{
    const Result<int> id = m_store.itemIdByName(itemName);
    if (!id.ok())
        logged(lcSetup(), id.error(), u"looking up an item by name"_s);
    return id.valueOr(0);
}

bool DataRights::ItemInAuth(const QString& itemName, const AuthList& list)
{
    const int id = itemId(itemName);
    return id != 0 && list.contains(id);
}

bool DataRights::mayEdit(const QString& deptCode, const QList<int>& itemIds)
{
    load();
    if (!m_depts.contains(deptCode))
        return false;
    // One item outside the list refuses the whole row; with no items the department alone decides.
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
