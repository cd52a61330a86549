/*
 * Runs condition trees against a small table and compares the ids of the rows that come back, so
 * most cases judge a condition by its effect rather than by its SQL text. A tree names columns by
 * short names; resolve() maps these to real columns with a type, and resolveCondition() or
 * ConditionKeys::resolve() turns the tree into SQL with the values to bind beside it. The refusal
 * tests stop at that result and query nothing. Each test starts from the rows made in SetUp().
 */
#include "platform/db/condition.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::db;

namespace {

// Five rows: letter case, a Null and an empty text, an apostrophe and LIKE's wildcards.
class ConditionTest : public wj::test::DbTest
{
protected:
    // A skip raised in the base set-up returns only from that function, so it has to be asked for
    // here before the database is used.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().createTable(TableDef(u"WA_cond"_s)
                                         .col(ColumnDef::of(u"iId"_s, ColumnType::Int))
                                         .col(ColumnDef::text(u"cName"_s, 20))
                                         .col(ColumnDef::text(u"cNote"_s, 20))))
            << db().lastError().toStdString();
        // The rows work in pairs. 1 and 2 differ only in letter case; 2 and 3 tell a Null note
        // from an empty one; 4 and 5 tell a literal "0%_" from a pattern, which would match '500
        // off' too.
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_cond (iId, cName, cNote) VALUES (1, 'Abc', 'x'), (2, 'abc', NULL),"
                         " (3, 'O''Brien', ''), (4, '50%_off', 'y'), (5, '500 off', 'x')"_s));
    }
    // Only these three short names are known. Any other, even the real name cName, gives nullopt,
    // and the condition using it is refused. The type matters as well: a Number column takes "4"
    // but not "1 OR 1=1".
    static std::optional<ConditionColumn> resolve(const QString& column)
    {
        if (column == u"name"_s)
            return ConditionColumn{u"cName"_s, ConditionColumn::Type::Text};
        if (column == u"note"_s)
            return ConditionColumn{u"cNote"_s, ConditionColumn::Type::Text};
        if (column == u"id"_s)
            return ConditionColumn{u"iId"_s, ConditionColumn::Type::Number};
        return std::nullopt;
    }
    // Returns the matching ids in ascending order, so expected lists must be written that way. A
    // failure also returns an empty list, but the expectation before it has already failed the
    // test by then.
    QList<int> matching(const Condition& c)
    {
        const Result<BoundSql> where = resolveCondition(c, &ConditionTest::resolve);
        EXPECT_TRUE(where.ok()) << where.error().text().toStdString();
        if (!where.ok())
            return {};
        QString sql = u"SELECT iId FROM WA_cond"_s;
        // An empty condition resolves to no SQL; a bare WHERE would be a syntax error, so the
        // clause is left out and every row matches.
        if (!where->isEmpty())
            sql += u" WHERE "_s + where->sql;
        const Result<Rows> rows = db().rows(sql + u" ORDER BY iId"_s, where->values);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        QList<int> out;
        for (const QList<QVariant>& r : rows.valueOr())
            out << r[0].toInt();
        return out;
    }
};

// Row 2 has a Null note, which separates NotContains (2, 3, 4) from NotEqual (3, 4). The last case
// checks grouping: note 'x' holds for 1 and 5, and the inner OR leaves 5. Without parentheses
// around the OR, row 2 would come back as well.
TEST_P(ConditionTest, MatchesTheSameRowsOnEveryBackend)
{
    using C = Condition;
    struct Case
    {
        const char* what;
        Condition condition;
        QList<int> rows;
    } cases[] = {
        {"empty: every row", C{}, {1, 2, 3, 4, 5}},
        {"exact text", C::compare(u"name"_s, CompareOp::Equal, u"abc"_s), {2}},
        {"letter case ignored", C::compare(u"name"_s, CompareOp::Equal, u"ABC"_s, true), {1, 2}},
        {"an apostrophe is data", C::compare(u"name"_s, CompareOp::Equal, u"o'brien"_s, true), {3}},
        {"wildcards taken literally", C::compare(u"name"_s, CompareOp::Contains, u"0%_"_s), {4}},
        {"contains ignores case", C::compare(u"name"_s, CompareOp::Contains, u"BC"_s), {1, 2}},
        {"not contains takes Null and empty",
         C::compare(u"note"_s, CompareOp::NotContains, u"x"_s),
         {2, 3, 4}},
        {"<> leaves Null out", C::compare(u"note"_s, CompareOp::NotEqual, u"x"_s), {3, 4}},
        {"is empty: Null or ''", C::compare(u"note"_s, CompareOp::IsEmpty, {}), {2, 3}},
        {"number compared as a number", C::compare(u"id"_s, CompareOp::GreaterOrEqual, u"4"_s), {4, 5}},
        {"AND binds inside OR",
         C::any({C::all({C::compare(u"note"_s, CompareOp::Equal, u"x"_s),
                         C::compare(u"id"_s, CompareOp::Less, 5)}),
                 C::compare(u"id"_s, CompareOp::Equal, 3)}),
         {1, 3}},
        {"OR nested in AND",
         C::all(
             {C::compare(u"note"_s, CompareOp::Equal, u"x"_s),
              C::any({C::compare(u"id"_s, CompareOp::Equal, 5), C::compare(u"id"_s, CompareOp::Equal, 2)})}),
         {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matching(c.condition), c.rows) << c.what;
}

TEST_P(ConditionTest, RefusesWhatItCannotBind)
{
    const ColumnResolver r = &ConditionTest::resolve;
    // A column the store does not know, anywhere in the tree, gives no SQL at all.
    const Condition unknown = Condition::all({Condition::compare(u"name"_s, CompareOp::Equal, u"a"_s),
                                              Condition::compare(u"cName; DROP"_s, CompareOp::Equal, 1)});
    EXPECT_TRUE(resolveCondition(unknown, r).is(ErrorKind::Invalid));
    EXPECT_TRUE(resolveCondition(Condition::compare(u"id"_s, CompareOp::Equal, u"1 OR 1=1"_s), r)
                    .is(ErrorKind::Invalid));
    // The value is a valid number here; it is the text operator on a Number column that is
    // refused.
    EXPECT_TRUE(
        resolveCondition(Condition::compare(u"id"_s, CompareOp::Contains, u"1"_s), r).is(ErrorKind::Invalid));
    // Joining drops empty parts and flattens a single one.
    EXPECT_EQ(Condition::all({Condition{}, Condition::compare(u"id"_s, CompareOp::Equal, 1)}),
              Condition::compare(u"id"_s, CompareOp::Equal, 1));
    // Joining nothing but empty parts stays empty, which means no restriction. An empty membership
    // list is the opposite and matches no row.
    EXPECT_TRUE(Condition::any({Condition{}, Condition{}}).isEmpty());
}

// Membership and code prefixes: inline lists and, past the limit, a key table
// of the connection that goes with the object.
TEST_P(ConditionTest, MembershipAndPrefixMatchTheSameRowsInlineAndThroughKeyTables)
{
    using C = Condition;
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_cond (iId, cName, cNote) VALUES (6, 'a%', '0102'), (7, 'b', '01'),"
                             " (8, 'c', '0201'), (9, 'd', NULL)"_s));
    // None of these 500 names is in the table, so they only push the list past the limit. The
    // exact "abc" added below finds row 2 but not 'Abc' in row 1.
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << u"nobody"_s + QString::number(i);
    many << u"abc"_s << u"O'Brien"_s << u"abc"_s; // a repeat goes in once
    // Ids 100 to 399 match nothing. Only 3 and 7 can, the latter given as text to show that it is
    // still compared as a number.
    QVariantList manyIds;
    for (int i = 100; i < 400; ++i)
        manyIds << i;
    manyIds << 3 << u"7"_s;
    // No note starts with 9, so only "01" finds rows, 6 and 7. Taken as a wildcard, "%" would
    // bring in every note that is not Null.
    QStringList manyPrefixes;
    for (int i = 0; i < 30; ++i)
        manyPrefixes << u"9"_s + QString::number(i);
    manyPrefixes << u"01"_s << u"%"_s;
    struct Case
    {
        const char* what;
        Condition condition;
        QList<int> rows;
    } cases[] = {
        {"texts, bound", C::in(u"name"_s, QStringList{u"Abc"_s, u"a%"_s, u"x' OR 1=1"_s}), {1, 6}},
        {"numbers", C::in(u"id"_s, QVariantList{2, u"5"_s, 4.0}), {2, 4, 5}},
        {"an empty list holds no row", C::in(u"id"_s, QVariantList{}), {}},
        {"a long text list", C::in(u"name"_s, many), {2, 3}},
        {"a long number list", C::in(u"id"_s, manyIds), {3, 7}},
        {"a code prefix, wildcards literal", C::startsWith(u"note"_s, u"01"_s), {6, 7}},
        {"a prefix never matches a shorter code", C::startsWith(u"note"_s, u"0102"_s), {6}},
        {"'%' is a character", C::startsWith(u"name"_s, u"a%"_s), {6}},
        {"prefix ignoring case", C::compare(u"name"_s, CompareOp::StartsWith, u"AB"_s, true), {1, 2}},
        {"one of several prefixes", C::startsWithAny(u"note"_s, {u"0102"_s, u"02"_s, u"0102"_s}), {6, 8}},
        {"a long prefix list", C::startsWithAny(u"note"_s, manyPrefixes), {6, 7}},
        {"an empty prefix list holds no row", C::startsWithAny(u"note"_s, {}), {}},
        {"combined with AND",
         C::all({C::in(u"name"_s, many), C::compare(u"id"_s, CompareOp::Greater, 2)}),
         {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Inline, every value a placeholder.
        EXPECT_EQ(matching(c.condition), c.rows);
        // Through the connection: lists past the limit become key tables.
        ConditionKeys keys(db(), 10);
        // The SQL may refer to key tables that go with the keys object, so that object has to stay
        // in scope until the query has run.
        const Result<BoundSql> where = keys.resolve(c.condition, &ConditionTest::resolve);
        ASSERT_TRUE(where.ok()) << where.error().text().toStdString();
        QString sql = u"SELECT iId FROM WA_cond"_s;
        if (!where->isEmpty())
            sql += u" WHERE "_s + where->sql;
        QList<int> got;
        for (const QList<QVariant>& r : db().rows(sql + u" ORDER BY iId"_s, where->values).valueOr())
            got << r[0].toInt();
        EXPECT_EQ(got, c.rows);
        // Bound one by one, the 503 names alone would far exceed this bound.
        EXPECT_LE(where->values.size(), 20) << "a long list is not bound value by value";
    }
    // The key tables go with the object.
    QStringList made;
    {
        // With a limit of 1, two ids are already past it and need a key table.
        ConditionKeys keys(db(), 1);
        ASSERT_TRUE(keys.resolve(C::in(u"id"_s, QVariantList{1, 2}), &ConditionTest::resolve).ok());
        // The names are copied out because the object is gone when they are checked again after
        // the block.
        made = keys.tables();
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(db().tableExists(made.first()));
    }
    EXPECT_FALSE(db().tableExists(made.first()));
}

TEST_P(ConditionTest, MembershipAndPrefixRefuseWhatTheyCannotBind)
{
    const ColumnResolver r = &ConditionTest::resolve;
    // One bad member refuses the whole list, although 1 alone would be accepted.
    EXPECT_TRUE(resolveCondition(Condition::in(u"id"_s, QVariantList{1, u"2 OR 1=1"_s}), r).is(ErrorKind::Invalid));
    EXPECT_TRUE(resolveCondition(Condition::startsWith(u"id"_s, u"1"_s), r).is(ErrorKind::Invalid));
    EXPECT_TRUE(resolveCondition(Condition::in(u"cName"_s, QStringList{u"a"_s}), r).is(ErrorKind::Invalid));
    const Result<BoundSql> prefix = resolveCondition(Condition::startsWith(u"note"_s, u"01"_s), r);
    ASSERT_TRUE(prefix.ok());
    // Without LIKE, the characters % and _ in a prefix have no special meaning and need no
    // escaping.
    EXPECT_FALSE(prefix->sql.contains(u"LIKE"_s, Qt::CaseInsensitive));
}

WJ_INSTANTIATE_DB_TEST(ConditionTest);

} // namespace
