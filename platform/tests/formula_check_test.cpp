/*
 * Tests the checking of pay formulas: Formula::check() takes a text and a context of known names
 * and gives either a tree of typed nodes or the first error. For valid formulas the tests compare
 * canonical(), a fully bracketed text, or the nodes and items found; for invalid ones the kind,
 * position and name of the error. All but the last test draw on the context of
 * testdata::category(), whose items, departments and person categories decide which names resolve.
 * The last one covers isOneName(), which judges a single name without a context.
 */
#include "platform/formula/formula.h"
#include "platform/formula/lexer.h"
#include "platform/tests/formula_testdata.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::formula;
using testdata::str;

namespace {

// Table entries are char16_t literals, read here up to their terminating zero.
QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

TEST(FormulaCheck, TreeFollowsPrecedenceCaseAndTheWholeWordRule)
{
    const FormulaContext context = testdata::category();
    // Since canonical() brackets each operation, grouping shows in the text alone: 10-4-3 gives
    // ((10 - 4) - 3), a sign binds closer than *, and "and" binds closer than "or". Spelling is
    // normalised too: iif and IFF become iff, a plus used as a sign disappears, strings get double
    // quotes.
    struct Case
    {
        const char16_t* formula;
        const char16_t* tree;
        // Type of the whole formula, read from the root node. An iff has the type of its branches,
        // so two strings make it Text.
        ValueType type;
    } cases[] = {
        {u"1+2*3", u"(1 + (2 * 3))", ValueType::Number},
        {u"(1+2)*3", u"((1 + 2) * 3)", ValueType::Number},
        {u"-基本工资*2", u"((-基本工资) * 2)", ValueType::Number},
        {u"-(基本工资*2)", u"(-(基本工资 * 2))", ValueType::Number},
        {u"10-4-3", u"((10 - 4) - 3)", ValueType::Number},
        {u"100/10/2", u"((100 / 10) / 2)", ValueType::Number},
        {u"--1++基本工资", u"((-(-1)) + 基本工资)", ValueType::Number},
        {u"iff(奖金=1 or 奖金=2 and 奖金=3,1,0)", u"iff(((奖金 = 1) or ((奖金 = 2) and (奖金 = 3))), 1, 0)",
         ValueType::Number},
        {u"iff(基本工资+奖金>=1000 AND 奖金<5 Or 奖金1<>0,1,0)",
         u"iff(((((基本工资 + 奖金) >= 1000) and (奖金 < 5)) or (奖金1 <> 0)), 1, 0)", ValueType::Number},
        {u"IFF(奖金>0,ABS(奖金),Round(奖金,2))", u"iff((奖金 > 0), abs(奖金), round(奖金, 2))",
         ValueType::Number},
        {u"iif(奖金 <= 0, \"a\", \"b\")", u"iff((奖金 <= 0), \"a\", \"b\")", ValueType::Text},
        // Names match without regard to case; a digit continues a word, so 奖金1 is not 奖金.
        {u"bonus*BONUS", u"(Bonus * Bonus)", ValueType::Number},
        {u"奖金1-奖金", u"(奖金1 - 奖金)", ValueType::Number},
        // A name followed by "(" is a call: day the item and day() the function.
        {u"day+day ( )", u"(day + day())", ValueType::Number},
        {u"基本工资\n*\t2", u"(基本工资 * 2)", ValueType::Number},
        // Blanks of any kind separate; the full-width one is no part of a name.
        {u"基本工资\u3000*\u00a02", u"(基本工资 * 2)", ValueType::Number},
        {u".5+5.", u"(.5 + 5.)", ValueType::Number},
        {u"备注+\"!\"", u"(备注 + \"!\")", ValueType::Text},
        {u"'O''Brien \"x\"'", u"\"O'Brien \"\"x\"\"\"", ValueType::Text},
        {u"substr(trim(upper(备注)),1,len(lower(备注)))", u"substr(trim(upper(备注)), 1, len(lower(备注)))",
         ValueType::Text},
        {u"str(int(sqr(exp(val(编号)))))", u"str(int(sqr(exp(val(编号)))))", ValueType::Text},
        {u"year(入职日期)+month()", u"(year(入职日期) + month())", ValueType::Number},
        // Either side may carry 部门 / 人员类别; the tree keeps it on the left.
        {u"iff(\"销售二部\"<部门,1,0)", u"iff((部门 > \"销售二部\"), 1, 0)", ValueType::Number},
        {u"iff(人员类别=\"工人\",200,基本工资*0.1)", u"iff((人员类别 = \"工人\"), 200, (基本工资 * 0.1))",
         ValueType::Number},
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")", u"LSSJ(001, 2005, 002, 1, 3, \"基本工资\")",
         ValueType::Number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        // Ends the test at an invalid formula, because root() is used as an index into nodes()
        // below.
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        EXPECT_EQ(str(f.canonical()), str(c.tree));
        EXPECT_EQ(f.nodes()[f.root()].type, c.type);
        // The canonical text is a formula with the same tree.
        EXPECT_EQ(str(Formula::check(f.canonical(), context).canonical()), str(c.tree));
    }
}

TEST(FormulaCheck, StringsDoubleTheirDelimiterAndAcceptEitherQuote)
{
    const FormulaContext context = testdata::category();
    // Both spell O'Brien "x". Inside double quotes the double quote is written twice and the
    // apostrophe once; inside single quotes it is the other way round.
    for (const char16_t* text : {u"\"O'Brien \"\"x\"\"\"", u"'O''Brien \"x\"'"}) {
        const Formula f = Formula::check(q(text), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        EXPECT_EQ(f.nodes()[f.root()].kind, NodeKind::Text);
        EXPECT_EQ(str(f.nodes()[f.root()].text), str(u"O'Brien \"x\""));
    }
}

TEST(FormulaCheck, ResolvesNamesAgainstTheCategory)
{
    const FormulaContext context = testdata::category();
    const Formula f =
        Formula::check(u"iff(部门=\"办公室\" and 人员类别<>\"工人\", 基本工资, 奖金1+基本工资)"_s, context);
    ASSERT_TRUE(f.isValid()) << str(f.error().describe());
    // 基本工资 occurs twice but is listed once, and the names 部门 and 人员类别 are not items.
    EXPECT_EQ(f.itemsUsed(), (QList<int>{7, 10}));
    const auto& nodes = f.nodes();
    // A comparison with 部门 or 人员类别 becomes a node kind of its own that carries the resolved code
    // or id, so it can be found by kind in the flat node list.
    const auto dept = std::find_if(nodes.begin(), nodes.end(),
                                   [](const Node& n) { return n.kind == NodeKind::DepartmentCompare; });
    const auto grade = std::find_if(nodes.begin(), nodes.end(),
                                    [](const Node& n) { return n.kind == NodeKind::CategoryCompare; });
    ASSERT_NE(dept, nodes.end());
    ASSERT_NE(grade, nodes.end());
    // Of two leaf departments named 办公室 the lowest code is meant, as the calculation always took it.
    EXPECT_EQ(str(dept->code), "0201");
    EXPECT_TRUE(dept->known);
    EXPECT_EQ(grade->id, 2);
    EXPECT_EQ(grade->op, CompareOp::Ne);

    // A name that is no leaf department is kept as it is, so it matches no code.
    const Formula parent = Formula::check(u"iff(部门=\"销售部\",1,0)"_s, context);
    // An unknown department leaves the formula valid with known set to false, whereas an unknown
    // person category is an error, UnknownPersonCategory in the next test.
    ASSERT_TRUE(parent.isValid());
    const auto it = std::find_if(parent.nodes().begin(), parent.nodes().end(),
                                 [](const Node& n) { return n.kind == NodeKind::DepartmentCompare; });
    ASSERT_NE(it, parent.nodes().end());
    EXPECT_FALSE(it->known);
    EXPECT_EQ(str(it->code), str(u"销售部"));
}

TEST(FormulaCheck, ReportsTheFirstErrorWithKindPositionAndName)
{
    const FormulaContext context = testdata::category();
    struct Case
    {
        const char16_t* formula;
        ErrorKind kind;
        // Zero-based index in characters, not bytes: in 基本工资+工资 the second name starts at 5. An
        // operator is reported where it stands, a wrongly typed argument at its own start: in
        // LSSJ(1,2,3,4,5,6) the name and bracket take 0 to 4, five arguments with their commas 5
        // to 14, so the sixth is at 15. An end that comes too early lies at the length of the
        // text.
        qsizetype position;
        // The word as it was typed, so IIF and not iff. For a wrongly typed argument it is the
        // name of the function, and it is empty where the text is empty or ends too early.
        const char16_t* name;
    } cases[] = {
        {u"", ErrorKind::Empty, 0, u""},
        {u"  \n ", ErrorKind::Empty, 0, u""},
        // 工资 is not found inside 基本工资: the neighbour 本 is part of the same word.
        {u"工资+1", ErrorKind::UnknownName, 0, u"工资"},
        {u"基本工资+工资", ErrorKind::UnknownName, 5, u"工资"},
        {u"奖金2*2", ErrorKind::UnknownName, 0, u"奖金2"},
        // A full-width plus is a double-byte character and so part of the word.
        {u"基本工资＋1", ErrorKind::UnknownName, 0, u"基本工资＋1"},
        {u"未知(1)+基本工资", ErrorKind::UnknownFunction, 0, u"未知"},
        {u"1+sum(基本工资)", ErrorKind::UnknownFunction, 2, u"sum"},
        {u"基本工资(1)", ErrorKind::UnexpectedToken, 4, u"("},
        {u"iff(1,2,3,4)", ErrorKind::WrongArgumentCount, 0, u"iff"},
        {u"IIF(1,2)", ErrorKind::WrongArgumentCount, 0, u"IIF"},
        {u"abs()", ErrorKind::WrongArgumentCount, 0, u"abs"},
        {u"substr(\"abc\",1)", ErrorKind::WrongArgumentCount, 0, u"substr"},
        {u"round(1,2,3)", ErrorKind::WrongArgumentCount, 0, u"round"},
        {u"day(\"2024-01-01\",1)", ErrorKind::WrongArgumentCount, 0, u"day"},
        {u"2元", ErrorKind::InvalidNumber, 0, u"2元"},
        {u"1+1e3", ErrorKind::InvalidNumber, 2, u"1e3"},
        // More whole digits than a decimal holds (36).
        {u"1234567890123456789012345678901234567", ErrorKind::InvalidNumber, 0,
         u"1234567890123456789012345678901234567"},
        {u"基本工资 > 1 > 2", ErrorKind::UnexpectedToken, 9, u">"},
        {u"(1", ErrorKind::UnexpectedEnd, 2, u""},
        {u"1)", ErrorKind::UnexpectedToken, 1, u")"},
        {u"iff(,1,2)", ErrorKind::UnexpectedToken, 4, u","},
        {u"and 1", ErrorKind::UnexpectedToken, 0, u"and"},
        {u"1 2", ErrorKind::UnexpectedToken, 2, u"2"},
        {u"\"abc", ErrorKind::UnterminatedString, 0, u"\"abc"},
        {u"'a''", ErrorKind::UnterminatedString, 0, u"'a''"},
        {u"基本_工资", ErrorKind::UnknownName, 0, u"基本_工资"}, // "_" belongs to a name
        {u"基本工资€", ErrorKind::UnexpectedCharacter, 4, u"€"}, // neither a word nor an operator
        {u"基本工资#", ErrorKind::UnexpectedCharacter, 4, u"#"},
        {u"部门+1", ErrorKind::MisplacedName, 0, u"部门"},
        {u"人员类别", ErrorKind::MisplacedName, 0, u"人员类别"},
        {u"iff(部门=备注,1,0)", ErrorKind::MisplacedName, 4, u"部门"},
        {u"iff(人员类别=人员类别,1,0)", ErrorKind::MisplacedName, 4, u"人员类别"},
        {u"iff(人员类别=\"无此类\",1,0)", ErrorKind::UnknownPersonCategory, 9, u"无此类"},
        {u"备注*2", ErrorKind::TypeMismatch, 2, u"*"},
        {u"基本工资+备注", ErrorKind::TypeMismatch, 4, u"+"},
        {u"-备注", ErrorKind::TypeMismatch, 0, u"-"},
        {u"iff(备注>1,1,0)", ErrorKind::TypeMismatch, 6, u">"},
        {u"(1>0)+1", ErrorKind::TypeMismatch, 5, u"+"},
        {u"基本工资>1", ErrorKind::TypeMismatch, 4, u">"},
        {u"len(基本工资)", ErrorKind::TypeMismatch, 4, u"len"},
        {u"iff(1,2,\"x\")", ErrorKind::TypeMismatch, 8, u"iff"},
        {u"iff(备注,1,2)", ErrorKind::TypeMismatch, 4, u"iff"},
        {u"LSSJ(1,2,3,4,5,6)", ErrorKind::TypeMismatch, 15, u"LSSJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        EXPECT_FALSE(f.isValid());
        EXPECT_EQ(f.error().kind, c.kind) << str(f.error().describe());
        EXPECT_EQ(f.error().position, c.position);
        EXPECT_EQ(str(f.error().name), str(c.name));
        // A failed check leaves no partial text that could be taken for a formula.
        EXPECT_TRUE(f.canonical().isEmpty());
    }
}

TEST(FormulaCheck, LengthAndNestingAreLimitedBeforeAnythingDeepIsBuilt)
{
    const FormulaContext context = testdata::category();
    const auto repeated = [](QStringView piece, int n) { return piece.toString().repeated(n); };
    // The length counts bytes, two for each Chinese character here: 79 times 奖金+ is 395, so 奖金1
    // makes 400 and is refused while 奖金 makes 399 and passes. Long is not deep: 200 summands in a
    // row stay within the nesting limit.
    struct Case
    {
        const char* what;
        QString formula;
        ErrorKind kind;
        // For TooDeep this is the index of the first level beyond the limit: brackets 0 to
        // MaxNesting - 1 are allowed, so the next one has index MaxNesting. Calls count as levels
        // too: 60 times abs( fills 240 characters, 40 more brackets reach the limit and the 41st,
        // at 280, is refused.
        qsizetype position;
    } cases[] = {
        // Inputs that overflowed the reader's stack: refused before they are read.
        {"12.5 KB of brackets", repeated(u"(", 6237) + u'1' + repeated(u")", 6237), ErrorKind::TooLong, 0},
        {"100 KB of sums", repeated(u"1+", 50000) + u'1', ErrorKind::TooLong, 0},
        {"400 bytes", repeated(u"1+", 199) + u"11", ErrorKind::TooLong, 0},
        // Bytes, not characters: 奖金 is four.
        {"240 characters, 400 bytes", repeated(u"奖金+", 79) + u"奖金1", ErrorKind::TooLong, 0},
        {"399 bytes", repeated(u"1+", 199) + u'1', ErrorKind::None, -1},
        {"399 bytes of names", repeated(u"奖金+", 79) + u"奖金", ErrorKind::None, -1},
        // Short enough, yet nested too deep: the level beyond the limit is named.
        {"brackets", repeated(u"(", 150) + u'1' + repeated(u")", 150), ErrorKind::TooDeep, MaxNesting},
        {"signs", repeated(u"-", 300) + u'1', ErrorKind::TooDeep, MaxNesting},
        {"calls and brackets", repeated(u"abs(", 60) + repeated(u"(", 41) + u'1' + repeated(u")", 101),
         ErrorKind::TooDeep, 60 * 4 + 40},
        {"as deep as allowed", repeated(u"(", MaxNesting) + u'1' + repeated(u")", MaxNesting), ErrorKind::None,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Formula f = Formula::check(c.formula, context);
        // A valid formula reports the kind None with position -1, so the same checks serve both
        // outcomes.
        EXPECT_EQ(f.error().kind, c.kind) << str(f.error().describe());
        EXPECT_EQ(f.error().position, c.position);
        EXPECT_EQ(f.isValid(), c.kind == ErrorKind::None);
    }
}

TEST(FormulaCheck, EveryNameAndNothingElseReadsAsOneName)
{
    // Function names such as day pass, since a call is told by the bracket after the name; andrew
    // is one word and not the operator "and" with a rest.
    for (const char16_t* name : {u"基本工资", u"奖金_A", u"andrew", u"ORDER", u"day", u"_x", u"奖金（A）"})
        EXPECT_TRUE(isOneName(q(name))) << str(name);
    // The operator words are reserved in upper and lower case alike, a digit may continue a name
    // but not begin it, and a blank of whatever width, even at the ends, breaks it.
    for (const char16_t* name : {u"and", u"oR", u"", u" 奖金", u"奖金 ", u"奖\u3000金", u"奖\u00a0金", u"奖金😀",
                                 u"津贴€", u"2奖金", u"奖金+2", u"A.B", u"\"A\"", u"奖金\t"})
        EXPECT_FALSE(isOneName(q(name))) << str(name);
}

} // namespace
