#include "personnel/psncopy.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "shell/statustexts.h"

#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <utility>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

CopyCondition copyCondition(const QString& sourceEntry, const QList<CopyField>& fields,
                            const std::array<CopyRow, 4>& rows, const QHash<QString, QString>& deptCodes,
                            const QHash<QString, int>& gradeIds)
{
    CopyCondition out;
    out.source = sourceEntry.left(3);
    db::Condition built;
    bool orBelow = false; // the connector of the nearest complete row below
    for (int k = 3; k >= 0; --k) {
        const CopyRow& row = rows[k];
        if (!row.complete() || row.field >= fields.size())
            continue;
        const CopyField& field = fields[row.field];
        const db::CompareOp op = row.op == u"<>"_s ? db::CompareOp::NotEqual : db::CompareOp::Equal;
        db::Condition term;
        if (field.kind == 1) {
            if (!deptCodes.contains(row.value))
                out.matchesNone = true;
            term = db::Condition::compare(u"WA_psn.cDept_num"_s, op, deptCodes.value(row.value));
        } else if (field.kind == 2) {
            if (!gradeIds.contains(row.value))
                out.matchesNone = true;
            term = db::Condition::compare(u"WA_psn.iPsnGrd_id"_s, op, gradeIds.value(row.value));
        } else {
            const QString column = u"WA_psn."_s + db::ident::extraFieldColumn(field.extraNo);
            term = db::Condition::compare(column, op, row.value);
            // An additional field that is empty or Null also differs from the value.
            if (op == db::CompareOp::NotEqual)
                term = db::Condition::any({term, db::Condition::compare(column, db::CompareOp::IsEmpty, {})});
        }
        // The row's term encloses the terms of the complete rows below it.
        if (!built.isEmpty())
            term = orBelow ? db::Condition::any({term, built}) : db::Condition::all({term, built});
        built = term;
        orBelow = k > 0 && row.orConnector;
    }
    out.where = built;
    return out;
}

PsnCopy::PsnCopy(PsnCopyStore& store, CopyContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

QString PsnCopy::Outcome::message() const
{
    switch (kind) {
    case Kind::Copied:
        return QString::number(copied) + u" 条满足条件的数据被复制  "_s;
    case Kind::NoPerson:
        return u"  没有满足复制条件的数据"_s;
    case Kind::LengthDiffers:
        return u"所选工资类别人员编号长度必须与本类别一致"_s;
    case Kind::Cancelled:
        return {};
    case Kind::MonthClosed:
        return shell::monthAlreadyClosedText();
    case Kind::Failed:
        return reason;
    }
    return {};
}

QString PsnCopy::bankMessage(const CopyPerson& p)
{
    return u"复制人员中编号："_s + p.number() + u" 姓名："_s + p.name() + u'\r'
           + u"与当前类别中同一银行账号重复,将被滤除！！！"_s;
}

PsnCopy::Outcome PsnCopy::run(const CopyCondition& condition, bool overwriteAll,
                              const std::function<CopyFormat(const CopyQuestion&)>& ask,
                              const std::function<void(const QString&)>& notify)
{
    Outcome out;
    const auto analysed = qScopeGuard([&] { m_store.analyse(out.copied); });
    const auto failed = [&](const Error& e) {
        out.kind = Outcome::Kind::Failed;
        out.reason = shell::failureText(lcPersonnel(), e, u"copying persons"_s);
        return out;
    };
    const Result<bool> same = m_store.sameNumberLength(m_context.category, condition.source);
    if (!same.ok())
        return failed(same.error());
    if (!same.value()) {
        out.kind = Outcome::Kind::LengthDiffers;
        return out;
    }
    const Result<QList<QPair<QString, QString>>> depts = m_store.leafDepartments(m_context.category);
    if (!depts.ok())
        return failed(depts.error());
    QSet<QString> openDepts;
    for (const auto& d : depts.value())
        if (m_context.openDepts.contains(d.first))
            openDepts.insert(d.first);
    const Result<QList<CopyPerson>> persons = m_store.persons(condition, m_context.month, m_context.sourceDepts);
    if (!persons.ok())
        return failed(persons.error());
    if (persons.value().isEmpty()) {
        out.kind = Outcome::Kind::NoPerson;
        return out;
    }
    CopyFormat format = CopyFormat::Confirm;
    const shell::MonthScope scope{m_context.category, m_context.month, m_context.accYear};
    // Each person is looked at, asked about and written; the write decides again
    // once the month's marks are held, and a person another workstation changed
    // meanwhile is looked at (and asked about) again. A few rounds are plenty: each
    // needs another workstation's save between the look and the write.
    constexpr int kRounds = 5;
    for (const CopyPerson& p : persons.value()) {
        if (overwriteAll)
            format = CopyFormat::All;
        std::optional<CopyQuestion> answered;
        // What an answer decided: written at once, the write looking again.
        std::optional<Step> decided;
        for (int round = 1;; ++round) {
            Step step;
            if (decided) {
                step = *std::exchange(decided, std::nullopt);
            } else {
                const Result<Step> looked = decide(p, format, answered, openDepts, overwriteAll);
                if (!looked.ok())
                    return failed(looked.error());
                step = *looked;
            }
            if (step.kind == Step::Kind::Notify)
                notify(bankMessage(p));
            if (step.kind == Step::Kind::Notify || step.kind == Step::Kind::Skip)
                break;
            if (step.kind == Step::Kind::Ask) {
                format = ask(step.question);
                if (format == CopyFormat::Cancel) {
                    out.kind = Outcome::Kind::Cancelled;
                    return out;
                }
                if (step.question.skipOnly || format == CopyFormat::Skip)
                    break;
                answered = step.question;
                decided = Step{Step::Kind::Write, {}, true};
                continue;
            }
            const Result<shell::MonthWritten> written =
                m_store.write(scope, p, step.overwrite, [&]() -> Result<bool> {
                    const Result<Step> again = decide(p, format, answered, openDepts, overwriteAll);
                    if (!again.ok())
                        return again.error();
                    return *again == step;
                });
            if (written.is(ErrorKind::RowConflict) && round < kRounds)
                continue;
            if (!written.ok())
                return failed(written.error());
            if (written->monthClosed) {
                out.kind = Outcome::Kind::MonthClosed;
                return out;
            }
            ++out.copied;
            break;
        }
    }
    return out;
}

Result<PsnCopy::Step> PsnCopy::decide(const CopyPerson& p, CopyFormat format,
                                      const std::optional<CopyQuestion>& answered, const QSet<QString>& openDepts,
                                      bool overwriteAll)
{
    const Result<bool> taken = m_store.accountTaken(m_context.category, p);
    if (!taken.ok())
        return taken.error();
    if (taken.value())
        return Step{Step::Kind::Notify, {}, false};
    const Result<bool> gone = m_store.transferredOut(m_context.category, p);
    if (!gone.ok())
        return gone.error();
    if (gone.value() || !openDepts.contains(p.deptCode()))
        return Step{};
    if (!overwriteAll) {
        const Result<bool> data = m_store.hasPayrollData(m_context.category, p);
        if (!data.ok())
            return data.error();
        if (data.value())
            return Step{};
    }
    const Result<CopyExisting> existing = m_store.existing(m_context.category, p.number(), m_context.month);
    if (!existing.ok())
        return existing.error();
    const CopyExisting& e = existing.value();
    // A person of the open category the operator may not see is left out like one of a
    // foreign department: neither named in a question nor written over. The write
    // reaches every entry of his number and name, so one entry outside is enough.
    const auto outside = [&](const QStringList& codes) {
        return std::any_of(codes.cbegin(), codes.cend(),
                           [&](const QString& code) { return !m_context.openDepts.contains(code); });
    };
    if (e.found && (outside(e.deptCodes) || outside(e.monthDeptCodes)))
        return Step{};
    if (e.found) {
        const bool sameName = e.name == p.name();
        if (!sameName || format != CopyFormat::All) {
            const CopyQuestion question{p.number(), e.name, e.deptName, p.name(), p.deptName, !sameName};
            if (answered != question)
                return Step{Step::Kind::Ask, question};
        }
        if (!sameName)
            return Step{};
    }
    return Step{Step::Kind::Write, {}, e.found};
}

} // namespace wj::personnel
