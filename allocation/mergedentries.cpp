/*
 * Builds the SQL that turns allocation rows of WA_WjFT into voucher entries; nothing is executed
 * here. One helper writes the filter text together with its bound values, and the values leave in
 * the order of their ? marks, so the two have to change together. The merged form classifies both
 * subjects of a row in a common table expression, then draws on it in seven selects joined by
 * UNION ALL; the plain form reads the table directly as part 8. batch chains the two forms, and
 * order sorts by columns they share.
 */
#include "allocation/mergedentries.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

// The subject kinds of Code by its auxiliary flags.
QString noOtherAux(const QString& c)
{
    // A Null flag must count as 0: without COALESCE the test would be Null rather than true or
    // false, and its negation in other() would be Null as well.
    return u"COALESCE(%1.bperson, 0) = 0 AND COALESCE(%1.bcus, 0) = 0 AND COALESCE(%1.bsup, 0) = 0 AND "
           "COALESCE(%1.bitem, 0) = 0"_s.arg(c);
}
QString other(const QString& c)
{
    return u"NOT ("_s + noOtherAux(c) + u')';
}

// The cast gives an unused column a text type, so that the selects of the UNION ALL agree on it.
const QString kNullText = u"CAST(NULL AS varchar(40))"_s;

// "?, ?, …" for n values.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << u"?"_s;
    return m.join(u", "_s);
}

// The filter every select shares, with its values.
db::BoundSql where(const EntryFilter& f)
{
    db::BoundSql w;
    // An empty list would leave "IN ()", which is not portable SQL. The constant false condition
    // has no ? mark, so no values go with it.
    if (f.types.isEmpty() || f.links.isEmpty()) {
        w.sql = u"1 = 0"_s;
        return w;
    }
    w.sql = u"a.cWjGradeNum = ? AND a.iYear = ? AND a.iMonth = ? AND a.yJT_money <> 0 AND a.cRedFlag IS NULL "
            "AND a.iJT_id IN ("_s +
            marks(f.types.size()) + u") AND a.cPZid IN ("_s + marks(f.links.size()) + u')';
    // Bound in the order of the marks above: grade, year, month, the types, then the links. Two
    // types and three links make eight values.
    w.values << f.grade << f.year << f.month;
    for (int t : f.types)
        w.values << t;
    for (const QString& l : f.links)
        w.values << l;
    return w;
}

// A side's subject by its auxiliary accounting; a side without a Code row is
// none of them and yields no entry.
enum class Kind
{
    NoCode = 0,
    Department = 1,
    None = 2,
    Other = 3,
};

QString number(Kind k)
{
    return QString::number(int(k));
}

QString kind(const QString& c)
{
    // The order of the branches decides. A failed LEFT JOIN leaves the flags Null, which would
    // otherwise read as None, so the missing row is tested first. Other comes before Department: a
    // subject with bdept = 1 and bperson = 1 is 3, one with bdept = 1 alone is 1.
    return u"CASE WHEN %1.ccode IS NULL THEN %2 WHEN %3 THEN %4 WHEN COALESCE(%1.bdept, 0) <> 0 THEN %5 ELSE %6 END"_s
        .arg(c, number(Kind::NoCode), other(c), number(Kind::Other), number(Kind::Department), number(Kind::None));
}

QString isKind(const QString& column, std::initializer_list<Kind> kinds)
{
    // One kind gives "a.nDebitKind = 1", two give "a.nCreditKind IN (1, 2)".
    QStringList k;
    for (Kind each : kinds)
        k << number(each);
    if (k.size() == 1)
        return column + u" = "_s + k.first();
    return column + u" IN ("_s + k.join(u", "_s) + u')';
}

// One branch of the merged UNION ALL. groupBy is read only when grouped is set, and must then name
// each column that the select answers from the row itself.
struct Select
{
    const char16_t* label;
    QString condition;
    bool grouped;
    // The department, person and subject columns as the select answers them.
    QString department, person, debit, credit;
    QString groupBy;
};

} // namespace

db::BoundSql MergedEntryBuilder::merged(const EntryFilter& filter)
{
    const db::BoundSql w = where(filter);
    const QString row = u"a.cDept_Num"_s;
    const QString debit = u"a.nDebitKind"_s;
    const QString credit = u"a.nCreditKind"_s;
    // The position here becomes nPart, so reordering changes the entry order. A row can feed two
    // selects: with debit kind 1 and credit kind 3 its debit is summed in the first and its credit
    // stands alone in the fifth. Kind 3 on both sides gives one entry with both subjects, from the
    // third.
    const Select selects[] = {
        {u" -- 借方，部门内合并（部门核算）", isKind(debit, {Kind::Department}), true, row, kNullText,
         u"a.cD_codeName"_s, kNullText, u"a.cDept_Num, a.cD_codeName"_s},
        {u" -- 贷方，部门内合并（部门核算）", isKind(credit, {Kind::Department}), true, row, kNullText, kNullText,
         u"a.cC_codeName"_s, u"a.cDept_Num, a.cC_codeName"_s},
        {u" -- 借方、贷方均不合并（都为 其它核算）", isKind(debit, {Kind::Other}) + u" AND "_s +
         isKind(credit, {Kind::Other}), false, row, u"a.cPsn_Num"_s, u"a.cD_codeName"_s, u"a.cC_codeName"_s, {}},
        {u" -- 借方不合并（其它核算），但贷方已被合并（非 其它核算）", isKind(debit, {Kind::Other}) + u" AND "_s +
         isKind(credit, {Kind::Department, Kind::None}), false, row, u"a.cPsn_Num"_s, u"a.cD_codeName"_s,
         kNullText, {}},
        {u" -- 贷方不合并（其它核算），但借方已被合并（非 其它核算）",
         isKind(debit, {Kind::Department, Kind::None}) + u" AND "_s + isKind(credit, {Kind::Other}), false, row,
         u"a.cPsn_Num"_s, kNullText, u"a.cC_codeName"_s, {}},
        {u" -- 借方跨部门合并（无辅助核算）", isKind(debit, {Kind::None}), true, kNullText, kNullText,
         u"a.cD_codeName"_s, kNullText, u"a.cD_codeName"_s},
        {u" -- 贷方跨部门合并（无辅助核算）", isKind(credit, {Kind::None}), true, kNullText, kNullText, kNullText,
         u"a.cC_codeName"_s, u"a.cC_codeName"_s},
    };
    // Each select reading the month's rows and looking up their subjects
    // itself cost seven reads; the rows with both sides' kinds are read once
    // and each select takes its share of them.
    const QString rows =
        u"WITH merging AS MATERIALIZED (SELECT a.cDept_Num, a.cPsn_Num, a.yWj_sum, a.yJT_money, a.cD_codeName, "
        "a.cC_codeName, a.iJT_id, a.cPZid, a.iId, "_s +
        kind(u"cd"_s) + u" AS nDebitKind, "_s + kind(u"cc"_s) +
        u" AS nCreditKind FROM WA_WjFT a LEFT JOIN Code cd ON cd.ccode = a.cD_codeName LEFT JOIN Code cc ON "
        "cc.ccode = a.cC_codeName WHERE "_s +
        w.sql + u")\n"_s;
    QStringList parts;
    int part = 0;
    for (const Select& s : selects) {
        ++part;
        // The line break after the label ends the SQL comment; without it the SELECT would be
        // commented out.
        QString sql = QString::fromUtf16(s.label) + u"\nSELECT "_s + s.department + u" AS cDept_Num, "_s + s.person +
                      u" AS cPsn_Num, "_s;
        sql += s.grouped ? u"SUM(a.yWj_sum) AS yWj_sum, SUM(a.yJT_money) AS yJT_money, "_s
                         : u"a.yWj_sum, a.yJT_money, "_s;
        sql += s.debit + u" AS cD_codeName, "_s + s.credit + u" AS cC_codeName, a.iJT_id, a.cPZid, "_s +
               QString::number(part) + u" AS nPart, "_s + (s.grouped ? u"MIN(a.iId)"_s : u"a.iId"_s) +
               u" AS nKey FROM merging a WHERE "_s + s.condition;
        if (s.grouped)
            sql += u" GROUP BY a.iJT_id, a.cPZid, "_s + s.groupBy;
        parts << sql;
    }
    return {rows + parts.join(u"\n UNION ALL \n"_s), w.values};
}

db::BoundSql MergedEntryBuilder::plain(const EntryFilter& filter)
{
    // Part 8 lies above the seven merged parts, so within a type these rows sort after merged
    // ones.
    const db::BoundSql w = where(filter);
    db::BoundSql out;
    out.sql = u" -- 未选择合并\nSELECT a.cDept_Num, a.cPsn_Num, a.yWj_sum, a.yJT_money, a.cD_codeName, "
              u"a.cC_codeName, "
              "a.iJT_id, a.cPZid, 8 AS nPart, a.iId AS nKey FROM WA_WjFT a WHERE "_s +
              w.sql;
    out.values = w.values;
    return out;
}

db::BoundSql MergedEntryBuilder::batch(const EntryFilter& mergedTypes, const EntryFilter& plainTypes)
{
    // The merged text has to come first, as it opens with the WITH clause, and the values follow
    // the same order. UNION ALL drops nothing, so a type given in both filters would have its rows
    // answered twice.
    const db::BoundSql m = merged(mergedTypes);
    const db::BoundSql p = plain(plainTypes);
    return {m.sql + u"\n UNION ALL \n"_s + p.sql, m.values + p.values};
}

QString MergedEntryBuilder::order(const QString& alias, const QString& codePointOrder)
{
    // Entries that carry only a credit subject have a Null debit column, so the second COALESCE
    // falls back to the credit code. nKey comes last to settle ties.
    return u"%1.iJT_id, %1.nPart, COALESCE(%1.cDept_Num, '')%2, COALESCE(%1.cD_codeName, %1.cC_codeName, "
           u"'')%2, "
           "%1.nKey"_s.arg(alias, codePointOrder);
}

} // namespace wj::allocation
