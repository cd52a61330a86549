#pragma once

#include "platform/formula/formula.h"

#include <string>

// One small payroll category shared by the formula tests. 奖金1 sits next to 奖金 for
// the whole-word rule, day is an item as well as a function, and two leaf
// departments are named 办公室.
namespace wj::formula::testdata {

using namespace Qt::Literals::StringLiterals;

inline FormulaContext category()
{
    return FormulaContext(
        {
            {7, u"基本工资"_s, ItemKind::Number, 2},
            {8, u"岗位工资"_s, ItemKind::Number, 2},
            {9, u"奖金"_s, ItemKind::Number, 2},
            {10, u"奖金1"_s, ItemKind::Number, 2},
            {11, u"备注"_s, ItemKind::Text, 0},
            {12, u"入职日期"_s, ItemKind::Text, 0},
            {13, u"扣款"_s, ItemKind::Number, 2},
            {14, u"天数"_s, ItemKind::Number, 0},
            {15, u"编号"_s, ItemKind::Text, 0},
            {16, u"Bonus"_s, ItemKind::Number, 2},
            {17, u"day"_s, ItemKind::Number, 2},
        },
        {{2, u"工人"_s}, {1, u"干部"_s}, {3, u"临时工"_s}},
        {{u"0101"_s, u"销售一部"_s},
         {u"0102"_s, u"销售二部"_s},
         {u"0302"_s, u"办公室"_s},
         {u"0201"_s, u"办公室"_s}});
}

inline std::string str(const QString& s)
{
    return s.toStdString();
}

inline std::string str(const char16_t* s)
{
    return QString::fromUtf16(s).toStdString();
}

} // namespace wj::formula::testdata
