/*
 * Copies persons from another payroll category into the open one for its business month.
 * copyCondition turns the window's four rows into a condition; run fetches the matching persons
 * through PsnCopyStore, reads the open category's state as a CopyTarget and has plan decide person
 * by person what is to be written. plan itself writes nothing to the database, so run can repeat
 * it inside the write's transaction and compare the result with the first. If the two differ, run
 * reads the target again and asks only what has not been answered yet, for up to five rounds.
 */
#include "personnel/psncopy.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "shell/statustexts.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

// Builds from row 3 up to row 0. A row's connector joins it, with everything nested below it, to
// the next complete row above: with A, B (or) and C (and) in rows 0 to 2, C is taken first, then B
// and C, and the result is A or (B and C). Incomplete rows, and rows whose field lies outside the
// list, are passed over.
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
            // A name missing from the list marks the whole condition as matching nobody, whatever
            // the operator or connector. persons() then returns an empty list before it looks at
            // where, so the default code compared below does not reach the database.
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
        // Row 0 has no row above it to be joined to, so its connector is dropped.
        orBelow = k > 0 && row.orConnector;
    }
    out.where = built;
    return out;
}

// The store is held by reference and must outlive this object.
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

// ask and notify are called without a test and have to be set; progress may be empty. A failed
// read, differing number lengths or an empty selection ends the run before the target is read.
PsnCopy::Outcome PsnCopy::run(const CopyCondition& condition, bool overwriteAll,
                              const std::function<CopyFormat(const CopyQuestion&)>& ask,
                              const std::function<void(const QString&)>& notify, const Progress& progress)
{
    Outcome out;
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
    // Where a copied person may land: the open category's leaf departments that the operator may
    // also see. plan leaves out persons of other departments without a message.
    QSet<QString> openDepts;
    for (const auto& d : depts.value())
        if (m_context.openDepts.contains(d.first))
            openDepts.insert(d.first);
    const Result<QList<CopyPerson>> found = m_store.persons(condition, m_context.month, m_context.sourceDepts);
    if (!found.ok())
        return failed(found.error());
    const QList<CopyPerson>& persons = found.value();
    if (persons.isEmpty()) {
        out.kind = Outcome::Kind::NoPerson;
        return out;
    }
    QStringList numbers;
    numbers.reserve(persons.size());
    for (const CopyPerson& p : persons)
        numbers << p.number();
    const int total = static_cast<int>(persons.size());
    // The plan takes the first half of the bar, the write the second.
    const auto planned = [&](int done, int) {
        if (progress)
            progress(done, 2 * total);
    };
    // all counts the distinct persons written and can be smaller than total, so done is scaled:
    // with total 5000 and all 4000, done 2000 gives 5000 + 2000 * 5000 / 4000 = 7500 of 10000. The
    // product is taken in 64 bits so that large counts do not overflow.
    const auto writing = [&](int done, int all) {
        if (progress)
            progress(total + static_cast<int>(qint64(done) * total / qMax(1, all)), 2 * total);
    };
    if (progress)
        progress(0, 2 * total);

    // The operator's answers by person and question: an answer stands while
    // the tables ask the same question of the same person.
    QHash<QString, CopyFormat> answers;
    // Every field of the question is in the key, so a person whose stored name or department
    // changed between two rounds is asked about again. The separator keeps neighbouring fields
    // from running together.
    const auto answerKey = [](qsizetype person, const CopyQuestion& q) {
        return QStringList{QString::number(person), q.number, q.existingName, q.existingDept, q.copiedName,
                           q.copiedDept, q.skipOnly ? u"1"_s : u"0"_s}
            .join(QChar(0x1f));
    };
    // Persons whose bank message was already shown, so that a later round does not repeat it.
    QSet<qsizetype> told;
    const shell::MonthScope scope{m_context.category, m_context.month, m_context.accYear};
    // A plan is written only while the tables still give it; a few rounds are
    // plenty: each needs another workstation's save between the look and the write.
    constexpr int kRounds = 5;
    for (int round = 1;; ++round) {
        const Result<CopyTarget> target = m_store.target(m_context.category, m_context.month, numbers);
        if (!target.ok())
            return failed(target.error());
        // This callback always returns an answer, a new one or one from an earlier round, so the
        // plan is present and can be dereferenced below.
        const std::optional<Plan> decided = plan(
            persons, target.value(), openDepts, overwriteAll,
            [&](qsizetype person, const CopyQuestion& q) {
                const QString key = answerKey(person, q);
                const auto given = answers.constFind(key);
                if (given != answers.cend())
                    return *given;
                const CopyFormat answer = ask(q);
                answers.insert(key, answer);
                return answer;
            },
            [&](qsizetype person) {
                if (!told.contains(person)) {
                    told.insert(person);
                    notify(bankMessage(persons[person]));
                }
            },
            planned);
        // Persons decided before a cancel are still written; with none decided, no transaction is
        // started.
        const Outcome::Kind done = decided->cancelled ? Outcome::Kind::Cancelled : Outcome::Kind::Copied;
        if (decided->writes.isEmpty()) {
            out.kind = done;
            return out;
        }
        const Result<shell::MonthWritten> written =
            m_store.write(scope, persons, decided->writes, writing, [&]() -> Result<bool> {
                // Runs inside the write's transaction, where no window may wait for the operator:
                // the plan is replayed from the stored answers alone. A question without an answer
                // yields no plan, which differs from decided, and write() then reports a
                // RowConflict.
                const Result<CopyTarget> now = m_store.target(m_context.category, m_context.month, numbers);
                if (!now.ok())
                    return now.error();
                const std::optional<Plan> again = plan(
                    persons, now.value(), openDepts, overwriteAll,
                    [&](qsizetype person, const CopyQuestion& q) -> std::optional<CopyFormat> {
                        const auto given = answers.constFind(answerKey(person, q));
                        if (given == answers.cend())
                            return std::nullopt;
                        return *given;
                    },
                    {}, {});
                return again == decided;
            });
        // A conflict in the fifth round is not retried and ends as a failure below.
        if (written.is(ErrorKind::RowConflict) && round < kRounds)
            continue;
        if (!written.ok())
            return failed(written.error());
        if (written->monthClosed) {
            out.kind = Outcome::Kind::MonthClosed;
            return out;
        }
        out.kind = done;
        // Counts the plan's writes: a person the source gives twice counts twice, although write()
        // merges him into one row.
        out.copied = static_cast<int>(decided->writes.size());
        return out;
    }
}

namespace {

// Must agree with the query that fills CopyTarget::accounts (bank not 0, account not Null),
// because plan adds to and removes from that map by this test. An account that is empty but not
// Null counts as held.
bool holdsAccount(const CopyTarget::Entry& e)
{
    return !e.bank.isNull() && e.bank.toInt() != 0 && !e.account.isNull();
}

QPair<int, QString> accountOf(const CopyTarget::Entry& e)
{
    return {e.bank.toInt(), e.account.toString()};
}

// The queries give no order within a number, so sorting makes first() the same row on each read.
// Without it the replayed plan could ask a different question and be taken for a conflict.
template<typename Row>
void sortByNameAndDept(QList<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const int byName = QString::compare(a.name, b.name);
        return byName != 0 ? byName < 0 : QString::compare(a.dept, b.dept) < 0;
    });
}

} // namespace

// Takes target by value because it is changed along the way to show each decision to the persons
// that follow. Returns nullopt as soon as answer has none to give, while a cancel returns the
// writes decided so far.
std::optional<PsnCopy::Plan> PsnCopy::plan(const QList<CopyPerson>& persons, CopyTarget target,
                                           const QSet<QString>& openDepts, bool overwriteAll, const Answer& answer,
                                           const std::function<void(qsizetype)>& told,
                                           const Progress& progress) const
{
    Plan out;
    if (persons.isEmpty())
        return out;
    for (auto& rows : target.entries)
        sortByNameAndDept(rows);
    for (auto& rows : target.monthRows)
        sortByNameAndDept(rows);
    // The source's columns the decision reads, by place: WA_psn's names differ in letter case by backend.
    const QStringList& columns = persons.first().psnColumns;
    // With -1 for a missing column, the QList::value calls below give a Null instead of reading
    // out of range.
    const auto column = [&](const QString& name) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    const qsizetype bankAt = column(u"i_id"_s);
    const qsizetype accountAt = column(u"cAccount"_s);
    const qsizetype deptAt = column(u"cDept_num"_s);
    // A person of the open category the operator may not see is left out like one of a
    // foreign department: neither named in a question nor written over. The write
    // reaches every entry of his number and name, so one entry outside is enough.
    const auto outside = [&](const auto& rows) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const auto& r) { return !m_context.openDepts.contains(r.dept); });
    };

    // The last answer carries over to the next person, but only All has an effect there: it spares
    // the question when number and name both agree. A question about another name is still asked
    // and its answer replaces All, unless overwriteAll restores it for each person.
    CopyFormat format = CopyFormat::Confirm;
    const qsizetype total = persons.size();
    constexpr qsizetype kChunk = 2000;
    for (qsizetype i = 0; i < total; ++i) {
        if (progress && ((i + 1) % kChunk == 0 || i + 1 == total))
            progress(static_cast<int>(i + 1), static_cast<int>(total));
        const CopyPerson& p = persons[i];
        const QString number = p.number();
        if (overwriteAll)
            format = CopyFormat::All;
        const CopyTarget::Entry copied{p.name(), p.psn.value(deptAt).toString(), p.psn.value(bankAt),
                                       p.psn.value(accountAt)};
        // Comes before the department and transfer tests, so the message also appears for a person
        // those would leave out. His own number is no obstacle: with 0007 as the only holder, 0007
        // goes on and 0008 is left out.
        if (holdsAccount(copied)) {
            const QStringList holders = target.accounts.value(accountOf(copied));
            if (std::any_of(holders.cbegin(), holders.cend(), [&](const QString& n) { return n != number; })) {
                if (told)
                    told(i);
                continue;
            }
        }
        const QString key = copyKey(number, p.name());
        if (target.transferred.contains(key) || !openDepts.contains(p.deptCode()))
            continue;
        if (!overwriteAll && target.withPayrollData.contains(key))
            continue;
        // Looked up by number alone, which is how the same number under another name is found.
        // Both references stay valid for this pass, as nothing else is inserted into the two
        // hashes meanwhile.
        QList<CopyTarget::Entry>& entries = target.entries[number];
        QList<CopyTarget::MonthRow>& monthRows = target.monthRows[number];
        const bool found = !entries.isEmpty();
        if (found && (outside(entries) || outside(monthRows)))
            continue;
        if (found) {
            const QString& name = entries.first().name;
            const bool sameName = name == p.name();
            if (!sameName || format != CopyFormat::All) {
                const QString dept = monthRows.isEmpty() ? entries.first().dept : monthRows.first().dept;
                const CopyQuestion question{number, name, target.deptNames.value(dept), p.name(), p.deptName,
                                            !sameName};
                const std::optional<CopyFormat> given = answer(i, question);
                if (!given)
                    return std::nullopt;
                format = *given;
                if (format == CopyFormat::Cancel) {
                    out.cancelled = true;
                    return out;
                }
                // Under another name the person is left out whatever was answered.
                if (question.skipOnly || format == CopyFormat::Skip)
                    continue;
            }
        }
        // A person on file may have no row in this month; he is then written over in WA_psn and
        // added to WA_WjData.
        const bool monthRow = found && std::any_of(monthRows.cbegin(), monthRows.cend(), [&](const auto& r) {
                                  return r.name == p.name();
                              });
        out.writes.append({i, found, monthRow});

        // The tables as the write leaves them, for the persons after him: a new
        // row holds the values that are not Null (the bank 0 where it is Null),
        // an overwritten one takes them.
        const QVariant psnDept = p.psn.value(deptAt);
        // Position 2 of kMonthColumns is cDept_Num; reordering that list would break this.
        const QVariant monthDept = p.month.value(2);
        if (!found) {
            CopyTarget::Entry added = copied;
            if (added.bank.isNull())
                added.bank = 0;
            entries.append(added);
            if (holdsAccount(added))
                target.accounts[accountOf(added)].append(number);
        } else {
            for (CopyTarget::Entry& e : entries) {
                if (e.name != p.name())
                    continue;
                // The old account is released before the new one is taken. If 0007 goes from
                // account 61 to 62 at the same bank, a later person with 61 passes the test above,
                // provided nobody else holds it, and one with 62 is left out.
                if (holdsAccount(e))
                    target.accounts[accountOf(e)].removeOne(number);
                if (!psnDept.isNull())
                    e.dept = copied.dept;
                if (!copied.bank.isNull())
                    e.bank = copied.bank;
                if (!copied.account.isNull())
                    e.account = copied.account;
                if (holdsAccount(e))
                    target.accounts[accountOf(e)].append(number);
            }
        }
        // first() is read again for the next person with this number, so the order is restored
        // after each change.
        sortByNameAndDept(entries);
        if (monthRow) {
            for (CopyTarget::MonthRow& r : monthRows)
                if (r.name == p.name() && !monthDept.isNull())
                    r.dept = monthDept.toString();
        } else {
            monthRows.append({p.name(), monthDept.toString()});
        }
        sortByNameAndDept(monthRows);
    }
    return out;
}

} // namespace wj::personnel
