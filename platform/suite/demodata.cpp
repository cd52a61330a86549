#include "platform/suite/demodata.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"

#include <QDate>

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Dept
{
    const char16_t* code;
    const char16_t* name;
    int grade;
    bool leaf;
};

const Dept departments[] = {
    {u"01", u"总经理办公室", 1, true}, {u"02", u"财务部", 1, true},     {u"03", u"生产部", 1, false},
    {u"0301", u"一车间", 2, true},     {u"0302", u"二车间", 2, true},   {u"04", u"销售部", 1, false},
    {u"0401", u"华东销售处", 2, true}, {u"0402", u"华北销售处", 2, true}, {u"05", u"技术部", 1, true},
};

const char16_t* const surnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴", u"徐", u"孙"};
const char16_t* const givenNames[] = {u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"军", u"洋",
                                      u"勇", u"艳", u"杰", u"娟", u"涛", u"明", u"超", u"秀英"};

} // namespace

Status createDemoAccount(db::SuiteDatabase& db, int year)
{
    if (Status made = createAccountTables(db); !made.ok())
        return made;
    return db::withTransaction(db, [&]() -> Status {
        Status failed;
        const auto run = [&](const QString& sql, const QVariantList& params = {}) {
            const db::ExecResult r = db.execute(sql, params);
            if (!r.ok)
                failed = r.failure();
            return r.ok;
        };

        if (!run(u"INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault) VALUES "
                 "('WA', 'dWAStartDate', '工资启用日期', ?, NULL), ('AS', 'cDepLevel', '部门编码级次', '22', '22')"_s,
                 {QDate(year, 1, 1).toString(Qt::ISODate)}))
            return failed;
        for (const Dept& d : departments)
            if (!run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES (?, ?, ?, ?)"_s,
                     {QString::fromUtf16(d.code), QString::fromUtf16(d.name), d.grade, d.leaf ? 1 : 0}))
                return failed;
        if (!run(u"INSERT INTO foreigncurrency (i_id, cexch_name, cexch_code, iotherused, bcal, nrate) VALUES "
                 "(1, '人民币', 'RMB', -1, 1, 1), (2, '美元', 'USD', 0, 1, 7.1)"_s))
            return failed;
        for (int p = 1; p <= 12; ++p)
            if (!run(u"INSERT INTO GL_mend (iperiod) VALUES (?)"_s, {p}) ||
                !run(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('美元', 2, ?, ?)"_s,
                     {p, 7.1 + p / 100.0}))
                return failed;

        QStringList leafDepts;
        for (const Dept& d : departments)
            if (d.leaf)
                leafDepts << QString::fromUtf16(d.code);
        const int surnameCount = int(std::size(surnames));
        const int givenCount = int(std::size(givenNames));
        for (int i = 0; i < 36; ++i) {
            const QString name = QString::fromUtf16(surnames[i % surnameCount])
                                 + QString::fromUtf16(givenNames[(i * 7) % givenCount]);
            if (!run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode, cPersonPhone) VALUES (?, ?, ?, ?)"_s,
                     {u"%1"_s.arg(i + 1, 4, 10, QChar(u'0')), name, leafDepts[i % leafDepts.size()],
                      u"0571-8800%1"_s.arg(i + 1, 4, 10, QChar(u'0'))}))
                return failed;
        }

        for (int t = 1; t <= 40; ++t)
            if (!run(u"INSERT INTO printex (csystemname, ntablenum, ititleres, cpapertype, borientation, ileftmargin, "
                     "irightmargin, iTopmargin, iBottommargin) VALUES ('WA', ?, 2, '9', '0', 20, 20, 20, 20)"_s,
                     {t}))
                return failed;
        if (!run(u"INSERT INTO Print (cSystemName, nTableNum, CResPathTail) VALUES ('WA', 18, NULL)"_s))
            return failed;
        return {};
    });
}

} // namespace wj::suite
