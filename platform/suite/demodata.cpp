/*
 * Fills an account database with a small set of sample data: departments, subjects, currencies,
 * monthly rates, persons and print settings. The fixed part comes from the arrays at the top, and
 * loops work out the rest from their counters. createDemoAccount makes the tables first and then
 * inserts all rows in one transaction, stopping at the first failure. It only inserts and empties
 * nothing beforehand.
 */
#include "platform/suite/demodata.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"

#include <QDate>

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

namespace {

// The grade is the number of two-character steps in the code: "03" has grade 1 and "0301" grade 2.
// A department is a leaf when no other code in the array begins with its own.
struct Dept
{
    const char16_t* code;
    const char16_t* name;
    int grade;
    bool leaf;
};

// The codes must fit the scheme '22' that createDemoAccount writes as cDepLevel. When a department
// gets its first child here, its leaf flag must be turned off, or persons will still be placed in
// it.
const Dept departments[] = {
    {u"01", u"总经理办公室", 1, true}, {u"02", u"财务部", 1, true},     {u"03", u"生产部", 1, false},
    {u"0301", u"一车间", 2, true},     {u"0302", u"二车间", 2, true},   {u"04", u"销售部", 1, false},
    {u"0401", u"华东销售处", 2, true}, {u"0402", u"华北销售处", 2, true}, {u"05", u"技术部", 1, true},
};

// The codes have four digits at grade 1 and two more at grade 2. The detail flag is off for a
// subject that has others below it, as 1002 has 100201.
struct Subject
{
    const char16_t* code;
    const char16_t* name;
    const char16_t* mnemonic;
    int grade;
    bool detail;
    int otherUsed;
    // Auxiliary accounting: person, customer, supplier, item, department.
    const char16_t* aux;
};

// Subjects of every kind the allocation meets: plain detail subjects, detail
// subjects kept by department, by person, by customer, supplier or item, one
// controlled by another system, and non-detail parents.
const Subject subjects[] = {
    {u"1001", u"库存现金", u"KCXJ", 1, true, 0, u""},
    {u"1002", u"银行存款", u"YHCK", 1, false, 0, u""},
    {u"100201", u"工行存款", u"GHCK", 2, true, 1, u""},
    {u"1122", u"应收账款", u"YSZK", 1, true, 0, u"c"},
    {u"1221", u"其他应收款", u"QTYSK", 1, false, 0, u""},
    {u"122101", u"职工借款", u"ZGJK", 2, true, 0, u"p"},
    {u"2202", u"应付账款", u"YFZK", 1, true, 0, u"s"},
    {u"2211", u"应付职工薪酬", u"YFZGXC", 1, false, 0, u""},
    {u"221101", u"工资", u"GZ", 2, true, 0, u""},
    {u"221102", u"职工福利", u"ZGFL", 2, true, 0, u""},
    {u"221103", u"社会保险费", u"SHBXF", 2, true, 0, u""},
    {u"221104", u"住房公积金", u"ZFGJJ", 2, true, 0, u""},
    {u"221105", u"工会经费", u"GHJF", 2, true, 0, u""},
    {u"221106", u"职工教育经费", u"ZGJYJF", 2, true, 0, u""},
    {u"5001", u"生产成本", u"SCCB", 1, false, 0, u""},
    {u"500101", u"直接人工", u"ZJRG", 2, true, 0, u"i"},
    {u"5101", u"制造费用", u"ZZFY", 1, false, 0, u""},
    {u"510101", u"工资", u"ZZGZ", 2, true, 0, u"d"},
    {u"6601", u"销售费用", u"XSFY", 1, false, 0, u""},
    {u"660101", u"工资", u"XSGZ", 2, true, 0, u"d"},
    {u"6602", u"管理费用", u"GLFY", 1, false, 0, u""},
    {u"660201", u"工资", u"GLGZ", 2, true, 0, u"d"},
    {u"660202", u"福利费", u"GLFLF", 2, true, 0, u"d"},
};

const char16_t* const surnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴", u"徐", u"孙"};
const char16_t* const givenNames[] = {u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"军", u"洋",
                                      u"勇", u"艳", u"杰", u"娟", u"涛", u"明", u"超", u"秀英"};

} // namespace

Status createDemoAccount(db::SuiteDatabase& db, int year)
{
    // Done before the transaction begins, so the tables are not part of it.
    if (Status made = createAccountTables(db); !made.ok())
        return made;
    return db::withTransaction(db, [&]() -> Status {
        // Keeps the error of the statement that failed, while run itself returns a bool so that
        // calls can be joined with ||. After run returns false the step must return failed at
        // once.
        Status failed;
        const auto run = [&](const QString& sql, const QVariantList& params = {}) {
            const db::ExecResult r = db.execute(sql, params);
            if (!r.ok)
                failed = r.failure();
            return r.ok;
        };

        // The start date is 1 January of the given year as ISO text, such as 2025-01-01.
        if (!run(u"INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault) VALUES "
                 "('WA', 'dWAStartDate', '工资启用日期', ?, NULL), ('AS', 'cDepLevel', '部门编码级次', '22', '22')"_s,
                 {QDate(year, 1, 1).toString(Qt::ISODate)}))
            return failed;
        for (const Dept& d : departments)
            if (!run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES (?, ?, ?, ?)"_s,
                     {QString::fromUtf16(d.code), QString::fromUtf16(d.name), d.grade, d.leaf ? 1 : 0}))
                return failed;
        for (const Subject& c : subjects) {
            const QString aux = QString::fromUtf16(c.aux);
            // Turns one letter of aux into a 0 or 1 column: for 1122 with "c" only bcus becomes 1.
            const auto has = [&aux](char16_t kind) { return aux.contains(QChar(kind)) ? 1 : 0; };
            if (!run(u"INSERT INTO Code (ccode, ccode_name, cmnemonic, igrade, bend, iotherused, bperson, bcus, "
                     "bsup, bitem, bdept) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     {QString::fromUtf16(c.code), QString::fromUtf16(c.name), QString::fromUtf16(c.mnemonic), c.grade,
                      c.detail ? 1 : 0, c.otherUsed, has(u'p'), has(u'c'), has(u's'), has(u'i'), has(u'd')}))
                return failed;
        }
        if (Status signs = seedVoucherSigns(db); !signs.ok())
            return signs;
        if (!run(u"INSERT INTO foreigncurrency (i_id, cexch_name, cexch_code, iotherused, bcal, nrate) VALUES "
                 "(1, '人民币', 'RMB', -1, 1, 1), (2, '美元', 'USD', 0, 1, 7.1)"_s))
            return failed;
        // The rate rises by 0.01 a month, from 7.11 in period 1 to 7.22 in period 12. The divisor
        // must stay 100.0, since p / 100 in whole numbers is 0 for each period. The currency name
        // must match the one inserted above.
        for (int p = 1; p <= 12; ++p)
            if (!run(u"INSERT INTO GL_mend (iperiod) VALUES (?)"_s, {p}) ||
                !run(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('美元', 2, ?, ?)"_s,
                     {p, 7.1 + p / 100.0}))
                return failed;

        // Persons are placed in leaf departments only. There are seven, so the 36 persons give the
        // first one six and the others five. At least one leaf is needed, because its count is the
        // divisor below.
        QStringList leafDepts;
        for (const Dept& d : departments)
            if (d.leaf)
                leafDepts << QString::fromUtf16(d.code);
        const int surnameCount = int(std::size(surnames));
        const int givenCount = int(std::size(givenNames));
        for (int i = 0; i < 36; ++i) {
            // With 12 surnames and 18 given names the pairs repeat only after 36 steps, so no two
            // persons share a name. Persons 0, 12 and 24 all take 王, with given names 0, 12 and 6:
            // 王伟, 王杰, 王强. Changing the length of either array or the factor 7 can bring
            // duplicates.
            const QString name = QString::fromUtf16(surnames[i % surnameCount])
                                 + QString::fromUtf16(givenNames[(i * 7) % givenCount]);
            if (!run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode, cPersonPhone) VALUES (?, ?, ?, ?)"_s,
                     {u"%1"_s.arg(i + 1, 4, 10, QChar(u'0')), name, leafDepts[i % leafDepts.size()],
                      u"0571-8800%1"_s.arg(i + 1, 4, 10, QChar(u'0'))}))
                return failed;
        }

        // Forty rows that differ only in ntablenum. Paper '9' is the A4 code and orientation '0'
        // is portrait, as the print control reads them.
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
