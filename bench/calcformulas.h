#pragma once

// The formulas of the month the calculation benchmarks measure: kInputs
// entered items, then kFormulaItems computed ones (arithmetic, divisions,
// self-reference, iff over 人员类别 and 部门, chains of items reading the
// ones before), in calculation order.
#include <QList>
#include <QString>

#include <utility>

namespace wj::bench {

inline constexpr int kInputs = 10;
inline constexpr int kFormulaItems = 60;

inline QString calcItem(int n)
{
    using namespace Qt::Literals::StringLiterals;
    return u"项目"_s + QString::number(n);
}

// Item n's formula (n from kInputs + 1): one of six shapes, each reading the
// items just before it.
inline QString formulaOf(int n)
{
    using namespace Qt::Literals::StringLiterals;
    const int j = n - kInputs;
    const QString input = calcItem(1 + j % kInputs);
    switch (j % 6) {
    case 0:
        return calcItem(n - 1) + u"/3+"_s + input;
    case 1:
        return calcItem(n) + u"*1.01+"_s + input;
    case 2:
        return u"iff(人员类别=\"工人\","_s + calcItem(n - 1) + u"*0.5,"_s + calcItem(n - 2) + u"+10)"_s;
    case 3:
        return u"iff(部门=\"部门3\",200,"_s + input + u"/21.75*"_s + calcItem(n - 1) + u"/1000)"_s;
    case 4:
        return u"round("_s + calcItem(n - 1) + u"*0.1,2)+"_s + calcItem(n - 3);
    default:
        return calcItem(n - 1) + u"-"_s + calcItem(n - 2) + u"+"_s + input + u"*2"_s;
    }
}

// The totals' formulas after the items': 应发合计, 扣款合计, 实发合计 by item id.
inline QList<std::pair<int, QString>> totalFormulas()
{
    using namespace Qt::Literals::StringLiterals;
    return {{1, calcItem(kInputs + 1) + u"+"_s + calcItem(kInputs + 2) + u"+"_s + calcItem(kInputs + 3)},
            {2, calcItem(1) + u"+代扣税"_s},
            {3, u"应发合计-扣款合计"_s}};
}

} // namespace wj::bench
