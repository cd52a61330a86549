/*
 * Turns the data replace dialog's choices into one write. Two builders supply the field lists for
 * the filter and for the replace, and run takes a request through confirmation, a count of the
 * selected persons, a check that converts the value for its target, and the store's write inside
 * the task gate. The first step that fails ends the run, and its Outcome holds the kind and text
 * from which message and title derive what the user sees.
 */
#include "personnel/psnreplace.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/portal/calendar.h"
#include "setup/datarights.h"
#include "shell/portalports.h"
#include "shell/statustexts.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

// An additional field's column holds at most this many characters.
constexpr int kExtraFieldLength = 200;

} // namespace

QList<BuilderField> builderFields(const QList<setup::ExtraField>& fields)
{
    QList<BuilderField> out{{u"部门"_s, 1, u"cDepName"_s},
                            {u"人员编号"_s, 0, u"WA_Psn.cpsn_num"_s},
                            {u"人员姓名"_s, 0, u"WA_Psn.cpsn_name"_s},
                            {u"人员类别"_s, 2, u"cPsnGrd"_s}};
    // The additional fields in the order of their table, not of the list's columns.
    QList<setup::ExtraField> byNumber = fields;
    // The sort works on a copy, so the caller's list keeps its order: fields numbered 7 and 2 come
    // out as 2, then 7.
    std::sort(byNumber.begin(), byNumber.end(),
              [](const setup::ExtraField& a, const setup::ExtraField& b) { return a.number < b.number; });
    for (const setup::ExtraField& f : byNumber)
        out.append({f.name, 0, u"WA_Psn."_s + db::ident::extraFieldColumn(f.number)});
    return out;
}

// Request::entry indexes this order, so positions after the third shift with the additional
// fields: with two of them, 部门 is 5, 人员类别 6 and 工资停发 7.
QList<ReplaceEntry> replaceEntries(const QList<setup::ExtraField>& fields)
{
    QList<ReplaceEntry> out{{u"中方人员"_s, ReplaceTarget::Foreign},
                            {u"是否计税"_s, ReplaceTarget::Taxed},
                            {u"进入日期"_s, ReplaceTarget::InTime}};
    for (const setup::ExtraField& f : fields)
        out.append({f.name, ReplaceTarget::Extra, f.number});
    out.append({u"部门"_s, ReplaceTarget::Dept});
    out.append({u"人员类别"_s, ReplaceTarget::Grade});
    out.append({u"工资停发"_s, ReplaceTarget::Stopped});
    return out;
}

// The store is held by reference and must outlive this object; the context is its own copy.
PsnReplace::PsnReplace(PsnReplaceStore& store, ReplaceContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

QString PsnReplace::Outcome::message() const
{
    switch (kind) {
    case Kind::BadCondition:
        return u"输入的筛选条件非法，请修改！"_s;
    case Kind::NoPerson:
        return u"查找不到指定条件的数据！"_s;
    case Kind::BadValue:
    case Kind::MonthClosed:
        return text;
    // An empty text stands for a failure without a reason of its own, such as an additional
    // field's text that is too long.
    case Kind::Failed:
        return text.isEmpty() ? failedText() : text;
    case Kind::Cancelled:
    case Kind::TaskRefused:
    case Kind::Replaced:
        break;
    }
    return {};
}

QString PsnReplace::Outcome::failedText()
{
    return u"输入替换数据不正确"_s;
}

// The reason on a line of its own below failedText(); a row held elsewhere said alone.
QString PsnReplace::Outcome::failureText(const Error& error)
{
    return shell::failureText(lcPersonnel(), error, u"the replace"_s, failedText() + u'\n');
}

QString PsnReplace::Outcome::title() const
{
    return kind == Kind::Failed ? u"数据接口"_s : u"数据替换"_s;
}

PsnReplace::Outcome PsnReplace::run(const Request& request, const std::function<bool()>& confirm,
                                    shell::TaskGate* tasks)
{
    using Kind = Outcome::Kind;
    // 1
    if (!confirm() || request.entries.isEmpty() || request.entry < 0 ||
        request.entry >= request.entries.size())
        return {Kind::Cancelled, {}, 0};
    // The index was checked just above, and the request outlives this reference.
    const ReplaceEntry& entry = request.entries[request.entry];

    // 2, 3
    ListQuery query;
    // The count and the write share this query, so both select by the same category, month,
    // department rights and condition.
    query.category = m_context.category;
    query.month = m_context.month;
    query.depts = m_context.depts;
    query.condition = request.condition;
    const Result<int> found = m_store.count(query);
    if (!found.ok())
        return {Kind::BadCondition, found.error().text(), 0};
    if (found.value() == 0)
        return {Kind::NoPerson, {}, 0};

    // 4
    const QString yesNo = u"替换内容请输入“是”或“否”！"_s;
    QVariant value;
    switch (entry.target) {
    case ReplaceTarget::Foreign:
    case ReplaceTarget::Taxed:
    case ReplaceTarget::Stopped: {
        if (request.text != u"是"_s && request.text != u"否"_s)
            return {Kind::BadValue, yesNo, 0};
        // The match is exact, so past the check anything but "是" is "否". For 工资停发, "是" gives 1.
        const bool yes = request.text == u"是"_s;
        // 中方人员 "是" is a person who is not foreign.
        value = entry.target == ReplaceTarget::Foreign ? (yes ? 0 : 1) : (yes ? 1 : 0);
        break;
    }
    case ReplaceTarget::InTime: {
        const QDate d = portal::parseDateText(request.text);
        // Both ends are included: with a business date of 2024-03-15 that day passes and
        // 2024-03-16 is refused.
        if (!d.isValid() || d < QDate(1900, 1, 1) || d > m_context.bizDate)
            return {Kind::BadValue, u"输入的日期无效！"_s, 0};
        value = d;
        break;
    }
    case ReplaceTarget::Extra:
        // SQLite would store a longer text; refused alike on both backends.
        if (request.text.size() > kExtraFieldLength)
            return {Kind::Failed, {}, 0};
        // Exactly 200 UTF-16 units still pass, and so does an empty text.
        value = request.text;
        break;
    case ReplaceTarget::Dept: {
        // Never an empty department code.
        if (request.pickedDept.isEmpty())
            return {Kind::BadValue, u"必须选中一个部门！"_s, 0};
        // The picker lists only these; the save does not take its word for it.
        const Result<QSet<QString>> depts = m_store.departments(m_context.category, m_context.depts);
        // A failed read is reported as a failure, not as a refusal for lack of rights.
        if (!depts.ok())
            return {Kind::Failed, Outcome::failureText(depts.error()), 0};
        if (!depts.value().contains(request.pickedDept))
            return {Kind::BadValue, setup::DataRights::refusalText(), 0};
        value = request.pickedDept;
        break;
    }
    case ReplaceTarget::Grade:
        if (request.pickedGrade <= 0)
            return {Kind::BadValue, u"必须选中一个人员类别！"_s, 0};
        value = request.pickedGrade;
        break;
    }

    // 5, 6
    if (tasks && !tasks->TaskBegin(u"WA03011"_s))
        return {Kind::TaskRefused, {}, 0};
    const Result<shell::MonthWritten> written =
        m_store.write(query, m_context.accYear, entry.target, entry.extraNo, value);
    // The task ends before the result is looked at, so a failed write or a closed month releases
    // it too.
    if (tasks)
        tasks->TaskEnd(u"WA03011"_s);
    if (!written.ok())
        return {Kind::Failed, Outcome::failureText(written.error())};
    // A closed month arrives as a successful result with a flag, so ok() alone doesn't mean that
    // rows were written.
    if (written->monthClosed)
        return {Kind::MonthClosed, shell::monthAlreadyClosedText(), 0};
    // The count is the one taken before the write, not a number of updated rows.
    return {Kind::Replaced, {}, found.value()};
}

} // namespace wj::personnel
