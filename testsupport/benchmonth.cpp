#include "testsupport/benchmonth.h"

#include <map>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

std::map<std::pair<db::Backend, int>, std::unique_ptr<BenchMonth>>& months()
{
    static std::map<std::pair<db::Backend, int>, std::unique_ptr<BenchMonth>> all;
    return all;
}

} // namespace

BenchMonth& benchMonth(db::Backend backend, const std::function<QString(PayrollMonthBuilder&)>& fill)
{
    return benchMonth(backend, 0, fill);
}

BenchMonth& benchMonth(db::Backend backend, int size, const std::function<QString(PayrollMonthBuilder&)>& fill)
{
    auto& m = months()[{backend, size}];
    if (m)
        return *m;
    m = std::make_unique<BenchMonth>();
    m->scratch = std::make_unique<ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    const QString failed = fill(b);
    // The builder's own failure comes first: what fill did after it cannot have worked.
    m->error = b.ok() ? failed : b.error();
    return *m;
}

void releaseBenchMonths()
{
    months().clear();
}

PayrollMonthBuilder& numberedDepartments(PayrollMonthBuilder& b, int n)
{
    for (int d = 1; d <= n; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    return b;
}

} // namespace wj::test
