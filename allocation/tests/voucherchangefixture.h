#pragma once

#include "allocation/tests/voucherfixture.h"
#include "allocation/voucherchange.h"
#include "allocation/voucherquerystore.h"
#include "platform/db/transaction.h"
#include "shell/tests/shelldoubles.h"

#include <QSet>

#include <utility>

namespace wj::allocation::test {

// Deleting and reversing over the voucher fixture: the claim as the portal
// keeps it (numbers "period sign number" that another workstation holds are
// refused), the questions answered as given.
class VoucherChangeTest : public VoucherTest
{
protected:
    VoucherChangeEnv env()
    {
        VoucherChangeEnv e{query, tasks, {}, notifier, {}, 2024, rights};
        e.claim.lock = [this](const suite::VoucherNumber& n) {
            const QString key = name(n);
            claims << u"lock "_s + key;
            if (onLock)
                std::exchange(onLock, {})();
            return !heldElsewhere.contains(key);
        };
        e.claim.unlock = [this](const suite::VoucherNumber& n) { claims << u"unlock "_s + name(n); };
        e.claim.refusal = [] { return u"凭证正被站点“乙”使用"_s; };
        e.confirm = [this](const QString& q) {
            questions << q;
            if (onQuestion)
                onQuestion();
            return answer;
        };
        return e;
    }

    // Another workstation on a connection of its own: its store, task, run
    // ("B", which takes every other run for live) and what it was told. Every
    // question is answered Yes and every red voucher saved.
    struct Workstation
    {
        explicit Workstation(const wj::test::ScratchDatabase& scratch)
        {
            EXPECT_TRUE(scratch.open(db)) << db.lastError().toStdString();
            run.self = {u"B"_s, u"乙"_s, 4343, QDateTime(QDate(2024, 3, 15), QTime(9, 5))};
            run.isLive = [](const QString&) { return true; };
        }
        VoucherChangeEnv env()
        {
            VoucherChangeEnv e{query, tasks, {}, notifier, [](const QString&) { return true; }, 2024,
                               VoucherRights::all()};
            return e;
        }
        VoucherReversal::Outcome reverse(const QString& link, const MakingContext& making)
        {
            VoucherReversal r(env(), ReversalContext::of(making), run, [](voucher::VoucherService& s) {
                EXPECT_EQ(s.save(0).result, voucher::VoucherService::Saved::Done);
            });
            return r.reverse(link);
        }
        // What another run's clean-up does to runs it judges dead.
        void cleanUp(const QStringList& deadRuns)
        {
            VoucherStore links(db);
            EXPECT_OK(db::withTransaction(db, [&] { return links.dropRuns(deadRuns); }));
        }

        db::SuiteDatabase db;
        VoucherQueryStore query{db};
        shell::test::RecordingTaskGate tasks;
        TellingNotifier notifier;
        VoucherRunState run;
    };
    static QString name(const suite::VoucherNumber& n)
    {
        return u"%1 %2 %3"_s.arg(n.period).arg(n.sign).arg(n.number);
    }
    VoucherDeletion::Outcome remove(const QString& link) { return VoucherDeletion(env()).remove(link); }
    VoucherReversal::Outcome reverse(const QString& link,
                                     const std::function<void(voucher::VoucherService&)>& inDialog = {})
    {
        dialogs = 0;
        VoucherReversal r(env(), ReversalContext::of(making()), run, [&](voucher::VoucherService& s) {
            ++dialogs;
            if (inDialog)
                inDialog(s);
        });
        const VoucherReversal::Outcome out = r.reverse(link);
        newLink = r.newLink();
        return out;
    }
    // The link counter as voucher making leaves it after link n.
    void linksUpTo(int n) { exec(u"UPDATE WA_FTLinkSeq SET iLast = ?"_s, {n}); }
    // "link flag money" of the allocation rows in stored order.
    QStringList rows()
    {
        QStringList out;
        const Result<db::Rows> r = db().rows(u"SELECT cPZid, cRedFlag, yJT_money, iMonth, cPsn_Num, cWjItem_id "
                                             "FROM WA_WjFT ORDER BY iId"_s);
        EXPECT_TRUE(r.ok()) << r.error().text().toStdString();
        for (const auto& v : r.valueOr())
            out << u"%1 %2 %3 m%4%5%6"_s.arg(v[0].toString(), v[1].isNull() ? u"-"_s : v[1].toString(),
                                              Decimal::fromVariant(v[2]).value_or(Decimal()).toString(2))
                       .arg(v[3].toInt())
                       .arg(v[4].isNull() ? QString() : u" p"_s + v[4].toString(),
                            v[5].isNull() ? QString() : u" i"_s + v[5].toString());
        return out;
    }
    // "link iflag" of the ledger's entries in stored order.
    QStringList ledger()
    {
        QStringList out;
        const Result<db::Rows> r = db().rows(u"SELECT coutno_id, iflag FROM GL_accvouch ORDER BY i_id"_s);
        EXPECT_TRUE(r.ok()) << r.error().text().toStdString();
        for (const auto& v : r.valueOr())
            out << (v[0].isNull() ? u"-"_s : v[0].toString()) + u' ' + (v[1].isNull() ? u"-"_s : v[1].toString());
        return out;
    }
    QStringList listed(int first = 1, int last = 12)
    {
        QStringList out;
        const Result<QList<QueryVoucher>> v = query.vouchers(u"001"_s, 2024, first, last, rights);
        EXPECT_TRUE(v.ok()) << v.error().text().toStdString();
        for (const QueryVoucher& q : v.valueOr())
            out << q.link + (q.red ? u" red"_s : QString());
        return out;
    }

    VoucherQueryStore query{db()};
    shell::test::RecordingTaskGate tasks;
    QStringList claims;
    QSet<QString> heldElsewhere;
    QStringList questions;
    bool answer = true;
    // The operator's, for the query and every change.
    VoucherRights rights = VoucherRights::all();
    // Runs while the question is open, before it is answered.
    std::function<void()> onQuestion;
    // Runs once, at the next claim, before the portal grants it: what another
    // workstation did while it held the voucher.
    std::function<void()> onLock;
    QString newLink;
};

} // namespace wj::allocation::test
