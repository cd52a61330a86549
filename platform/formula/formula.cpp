/*
 * Turns the text of a formula into a checked tree, or into one error with its position.
 * Formula::check tests the length, has the text cut into tokens and runs a recursive-descent
 * parser that resolves names and checks types while it builds the nodes. The nodes lie in one
 * vector and refer to their children by index, a child before its parent. A failure at any depth
 * is thrown as CheckFailure and becomes the formula's error in check. The accessors below read the
 * finished tree and give neutral answers when there is none.
 */
#include "platform/formula/formula.h"

#include "platform/formula/lexer.h"
#include "platform/text/gbktext.h"

#include <algorithm>

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

// Both words are matched exactly and before the items are searched, so an item with one of these
// names cannot be reached from a formula.
const QString DepartmentWord = u"部门"_s;
const QString CategoryWord = u"人员类别"_s;

// One accepted spelling with its smallest and largest number of arguments, both inclusive. The
// argument types are checked in Parser::parseCall, so a new function needs an entry here and a
// case there.
struct FunctionSignature
{
    QStringView name;
    Function function;
    int minArgs;
    int maxArgs;
};

// iif is the SQL spelling of iff; both reach the same function.
constexpr FunctionSignature Functions[] = {
    {u"abs", Function::Abs, 1, 1},       {u"day", Function::Day, 0, 1},     {u"exp", Function::Exp, 1, 1},
    {u"iff", Function::Iff, 3, 3},       {u"iif", Function::Iff, 3, 3},     {u"int", Function::Int, 1, 1},
    {u"len", Function::Len, 1, 1},       {u"lower", Function::Lower, 1, 1}, {u"month", Function::Month, 0, 1},
    {u"round", Function::Round, 1, 2},   {u"sqr", Function::Sqr, 1, 1},     {u"str", Function::Str, 1, 1},
    {u"substr", Function::Substr, 3, 3}, {u"trim", Function::Trim, 1, 1},   {u"upper", Function::Upper, 1, 1},
    {u"val", Function::Val, 1, 1},       {u"year", Function::Year, 0, 1},   {u"lssj", Function::Lssj, 6, 6},
};

// Case does not matter: IFF and iff give the same entry. The result points into the constant
// table, or is null for an unknown name.
const FunctionSignature* findFunction(QStringView name)
{
    for (const FunctionSignature& f : Functions)
        if (name.compare(f.name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Inserting and looking up must both go through this key, otherwise names that differ only in case
// would no longer meet.
QString foldKey(QStringView name)
{
    return name.toString().toCaseFolded();
}

// Carries an error from any depth of the parser to Formula::check, so the parse methods can return
// a plain node index and need no error result.
struct CheckFailure
{
    FormulaError error;
};

[[noreturn]] void fail(ErrorKind kind, qsizetype position, QString name)
{
    throw CheckFailure{FormulaError{kind, position, std::move(name)}};
}

// The operator after swapping the two sides, not its negation: "A" < 部门 becomes 部门 > "A". Equal
// and unequal read the same both ways.
CompareOp mirrored(CompareOp op)
{
    switch (op) {
    case CompareOp::Lt:
        return CompareOp::Gt;
    case CompareOp::Gt:
        return CompareOp::Lt;
    case CompareOp::Le:
        return CompareOp::Ge;
    case CompareOp::Ge:
        return CompareOp::Le;
    default:
        return op;
    }
}

QString opText(CompareOp op)
{
    switch (op) {
    case CompareOp::Eq:
        return u"="_s;
    case CompareOp::Ne:
        return u"<>"_s;
    case CompareOp::Lt:
        return u"<"_s;
    case CompareOp::Gt:
        return u">"_s;
    case CompareOp::Le:
        return u"<="_s;
    case CompareOp::Ge:
        return u">="_s;
    }
    return {};
}

// Inner quotes are doubled, so a"b is written as "a""b".
QString quoted(const QString& value)
{
    QString out = value;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

} // namespace

// ---------------------------------------------------------------------------

FormulaContext::FormulaContext(const QList<ItemDef>& items, const QList<PersonCategory>& categories,
                               const QList<LeafDepartment>& departments)
{
    // findItem hands out pointers into this copy, so they last only as long as the context. When
    // two item names fold to the same key, the later insert replaces the earlier one; categories
    // and departments below keep the first instead.
    m_items.assign(items.begin(), items.end());
    for (qsizetype i = 0; i < qsizetype(m_items.size()); ++i)
        m_itemByName.insert(foldKey(m_items[i].name), i);

    // The calculation replaced a quoted name by the first match in id / code order.
    QList<PersonCategory> byId = categories;
    // With the ids in rising order, the contains test lets the lowest id win: ids 7 and 3 under
    // one name give 3.
    std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (const PersonCategory& c : byId)
        if (!m_categoryByName.contains(foldKey(c.name)))
            m_categoryByName.insert(foldKey(c.name), c.id);
    QList<LeafDepartment> byCode = departments;
    // Codes are compared as text, not as numbers, so "10" comes before "9" when a name occurs
    // twice.
    std::stable_sort(byCode.begin(), byCode.end(),
                     [](const auto& a, const auto& b) { return a.code < b.code; });
    for (const LeafDepartment& d : byCode)
        if (!m_departmentByName.contains(foldKey(d.name)))
            m_departmentByName.insert(foldKey(d.name), d.code);
}

// Null when no item has the name. The pointer belongs to the context and must not be deleted.
const ItemDef* FormulaContext::findItem(QStringView name) const
{
    const auto it = m_itemByName.constFind(foldKey(name));
    return it == m_itemByName.cend() ? nullptr : &m_items[*it];
}

std::optional<int> FormulaContext::findPersonCategory(QStringView name) const
{
    const auto it = m_categoryByName.constFind(foldKey(name));
    return it == m_categoryByName.cend() ? std::nullopt : std::optional<int>(*it);
}

// An unknown name is an ordinary result here: makeComparison goes on with the name itself, while
// an unknown person category ends the check.
std::optional<QString> FormulaContext::findLeafDepartment(QStringView name) const
{
    const auto it = m_departmentByName.constFind(foldKey(name));
    return it == m_departmentByName.cend() ? std::nullopt : std::optional<QString>(*it);
}

// ---------------------------------------------------------------------------

class Parser
{
public:
    // Keeps only a view and references, so the text, the tokens and the resolver must outlive the
    // parser.
    Parser(QStringView text, const std::vector<Token>& tokens, const Resolver& context)
        : m_text(text)
        , m_tokens(tokens)
        , m_context(context)
    {}

    // Returns the index of the root. The whole text must be used up: in "1 2" the second number is
    // left over and is reported as unexpected.
    int parseFormula()
    {
        const int root = parseOr();
        if (peek().kind != TokenKind::End)
            unexpected(peek());
        // A formula must yield a number or a text. A bare 部门 is refused here, and so is a lone
        // comparison such as 1 = 1, which is reported at its operator.
        const Node& n = m_nodes[root];
        if (n.type == ValueType::Context)
            fail(ErrorKind::MisplacedName, n.position, n.text);
        if (n.type == ValueType::Boolean)
            fail(ErrorKind::TypeMismatch, n.position, tokenText(n.position));
        return root;
    }

    // Call it after parseFormula and only once, since it empties the parser. The vector moves as a
    // whole, so the root index still fits.
    std::vector<Node> takeNodes() { return std::move(m_nodes); }

private:
    // One level deeper for as long as it lives: a bracket, a call's arguments, a sign.
    class Level
    {
    public:
        // Bounds the recursion of the parser, and with it the stack that hostile or careless
        // nesting could use up.
        Level(Parser& p, const Token& at)
            : m_parser(p)
        {
            // Exactly MaxNesting levels are accepted. When this throws, the destructor does not
            // run and the count stays raised, which has no effect because the exception ends the
            // parse.
            if (++m_parser.m_depth > MaxNesting)
                fail(ErrorKind::TooDeep, at.position, p.m_text.mid(at.position, at.length).toString());
        }
        ~Level() { --m_parser.m_depth; }
        // A copy would lower the depth a second time when it is destroyed.
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& m_parser;
    };

    // Neither peek nor next checks the range; they count on the End token closing the list.
    const Token& peek() const { return m_tokens[m_pos]; }
    const Token& next() { return m_tokens[m_pos++]; }
    bool accept(TokenKind kind)
    {
        if (peek().kind != kind)
            return false;
        ++m_pos;
        return true;
    }

    // A linear search, used only to word an error. It is empty when no token starts at the
    // position.
    QString tokenText(qsizetype position) const
    {
        for (const Token& t : m_tokens)
            if (t.position == position)
                return m_text.mid(t.position, t.length).toString();
        return {};
    }

    [[noreturn]] void unexpected(const Token& t) const
    {
        if (t.kind == TokenKind::End)
            fail(ErrorKind::UnexpectedEnd, t.position, {});
        fail(ErrorKind::UnexpectedToken, t.position, m_text.mid(t.position, t.length).toString());
    }

    void expect(TokenKind kind)
    {
        if (!accept(kind))
            unexpected(peek());
    }

    // Appends a node and returns its index. The children must have been added before, because
    // their flags are read here: one child that depends on the row makes every node above it
    // depend on the row too.
    int add(Node n)
    {
        for (int c : n.children)
            n.rowIndependent = n.rowIndependent && m_nodes[c].rowIndependent;
        // The vector may move its contents here, so a reference to a node must not be used after a
        // call of add.
        m_nodes.push_back(std::move(n));
        return int(m_nodes.size()) - 1;
    }

    static Node make(NodeKind kind, ValueType type, qsizetype position, std::vector<int> children = {})
    {
        Node n;
        n.kind = kind;
        n.type = type;
        n.position = position;
        n.children = std::move(children);
        return n;
    }

    // A context name has no value of its own. The error points at the name rather than at the
    // operator or function around it.
    void noContext(int i) const
    {
        const Node& n = m_nodes[i];
        if (n.type == ValueType::Context)
            fail(ErrorKind::MisplacedName, n.position, n.text);
    }

    // `at` and `what` say where and with which text a wrong type is reported; a context name is
    // reported first, at its own position.
    void require(int i, ValueType type, qsizetype at, QStringView what) const
    {
        noContext(i);
        if (m_nodes[i].type != type)
            fail(ErrorKind::TypeMismatch, at, what.toString());
    }

    // A condition is a comparison or a number, true when not zero.
    void requireCondition(int i, qsizetype at, QStringView what) const
    {
        noContext(i);
        if (m_nodes[i].type != ValueType::Boolean && m_nodes[i].type != ValueType::Number)
            fail(ErrorKind::TypeMismatch, at, what.toString());
    }

    // The weakest level of the chain or, and, comparison, + and −, × and ÷, sign, primary. The
    // loop groups from the left. Types are checked after both sides are read, so an error inside
    // the right operand is reported before a wrong type on the left.
    int parseOr()
    {
        int left = parseAnd();
        while (peek().kind == TokenKind::Or) {
            const Token& op = next();
            const QStringView what = m_text.mid(op.position, op.length);
            const int right = parseAnd();
            requireCondition(left, op.position, what);
            requireCondition(right, op.position, what);
            left = add(make(NodeKind::Or, ValueType::Boolean, op.position, {left, right}));
        }
        return left;
    }

    // Binds tighter than or: 1 or 0 and 0 becomes 1 or (0 and 0), which is true.
    int parseAnd()
    {
        int left = parseComparison();
        while (peek().kind == TokenKind::And) {
            const Token& op = next();
            const QStringView what = m_text.mid(op.position, op.length);
            const int right = parseComparison();
            requireCondition(left, op.position, what);
            requireCondition(right, op.position, what);
            left = add(make(NodeKind::And, ValueType::Boolean, op.position, {left, right}));
        }
        return left;
    }

    static std::optional<CompareOp> compareOp(TokenKind kind)
    {
        switch (kind) {
        case TokenKind::Eq:
            return CompareOp::Eq;
        case TokenKind::Ne:
            return CompareOp::Ne;
        case TokenKind::Lt:
            return CompareOp::Lt;
        case TokenKind::Gt:
            return CompareOp::Gt;
        case TokenKind::Le:
            return CompareOp::Le;
        case TokenKind::Ge:
            return CompareOp::Ge;
        default:
            return std::nullopt;
        }
    }

    // Takes one comparison at most. In 1 < 2 < 3 the second sign stays unread and is reported as
    // unexpected by the caller that finds it.
    int parseComparison()
    {
        const int left = parseAdditive();
        const auto op = compareOp(peek().kind);
        if (!op)
            return left;
        const Token& opToken = next();
        const int right = parseAdditive();
        return makeComparison(*op, left, right, opToken);
    }

    // A comparison with 部门 or 人员类别 is resolved to a code or an id while checking, and its node has
    // no children. The nodes of the word and of the quoted name stay in the vector without a
    // parent, so a walk over the formula must start at the root and not run through the vector.
    int makeComparison(CompareOp op, int left, int right, const Token& opToken)
    {
        const bool leftContext = m_nodes[left].type == ValueType::Context;
        const bool rightContext = m_nodes[right].type == ValueType::Context;
        if (leftContext || rightContext) {
            // With context names on both sides, the right one counts as the other operand and is
            // refused below, since it is no Text node. A joined text such as "A" + "B" is refused
            // as well, but brackets around a quoted name leave no node and do no harm.
            const int ctx = leftContext ? left : right;
            const int other = leftContext ? right : left;
            // Only a quoted name can be translated into an id or a code.
            if (m_nodes[other].kind != NodeKind::Text)
                fail(ErrorKind::MisplacedName, m_nodes[ctx].position, m_nodes[ctx].text);
            const QString name = m_nodes[other].text;
            const bool department = m_nodes[ctx].id == 0;
            Node n = make(department ? NodeKind::DepartmentCompare : NodeKind::CategoryCompare,
                          ValueType::Boolean, m_nodes[ctx].position);
            // The node reads as if the name stood on the left, whichever way it was written.
            n.op = leftContext ? op : mirrored(op);
            n.text = name;
            // Set by hand, since there are no children from which add could take it.
            n.rowIndependent = false;
            if (department) {
                // A name that is no leaf department stays as it is and so matches no code.
                const auto code = m_context.findLeafDepartment(name);
                n.known = code.has_value();
                n.code = code.value_or(name);
            } else {
                const auto id = m_context.findPersonCategory(name);
                if (!id)
                    fail(ErrorKind::UnknownPersonCategory, m_nodes[other].position, name);
                n.id = *id;
            }
            return add(std::move(n));
        }
        const QStringView what = m_text.mid(opToken.position, opToken.length);
        const ValueType lt = m_nodes[left].type;
        // Both sides must be numbers or both texts; conditions cannot be compared, so (1 = 1) = (2
        // = 2) is a type mismatch.
        if ((lt != ValueType::Number && lt != ValueType::Text) || m_nodes[right].type != lt)
            fail(ErrorKind::TypeMismatch, opToken.position, what.toString());
        Node n = make(NodeKind::Compare, ValueType::Boolean, opToken.position, {left, right});
        n.op = op;
        return add(std::move(n));
    }

    // Groups from the left: 10 - 3 - 2 becomes (10 - 3) - 2, which is 5. Plus joins two texts and
    // adds two numbers; "a" + "b" + 1 fails at the second plus, where a text meets a number.
    int parseAdditive()
    {
        int left = parseMultiplicative();
        for (;;) {
            const TokenKind k = peek().kind;
            if (k != TokenKind::Plus && k != TokenKind::Minus)
                return left;
            const Token& op = next();
            const QStringView what = m_text.mid(op.position, op.length);
            const int right = parseMultiplicative();
            noContext(left);
            noContext(right);
            const ValueType lt = m_nodes[left].type;
            const ValueType rt = m_nodes[right].type;
            if (k == TokenKind::Plus && lt == ValueType::Text && rt == ValueType::Text) {
                left = add(make(NodeKind::Concat, ValueType::Text, op.position, {left, right}));
                continue;
            }
            if (lt != ValueType::Number || rt != ValueType::Number)
                fail(ErrorKind::TypeMismatch, op.position, what.toString());
            left = add(make(k == TokenKind::Plus ? NodeKind::Add : NodeKind::Subtract, ValueType::Number,
                            op.position, {left, right}));
        }
    }

    // Groups from the left like the sums, so 8 / 4 * 2 is (8 / 4) * 2, which is 4. Reading each
    // side with parseUnary is what allows 2 * -3.
    int parseMultiplicative()
    {
        int left = parseUnary();
        for (;;) {
            const TokenKind k = peek().kind;
            if (k != TokenKind::Star && k != TokenKind::Slash)
                return left;
            const Token& op = next();
            const QStringView what = m_text.mid(op.position, op.length);
            const int right = parseUnary();
            require(left, ValueType::Number, op.position, what);
            require(right, ValueType::Number, op.position, what);
            left = add(make(k == TokenKind::Star ? NodeKind::Multiply : NodeKind::Divide, ValueType::Number,
                            op.position, {left, right}));
        }
    }

    int parseUnary()
    {
        const TokenKind k = peek().kind;
        if (k != TokenKind::Minus && k != TokenKind::Plus)
            return parsePrimary();
        const Token& op = next();
        // Signs recurse without any bracket, so they must count as levels too: ----1 takes four.
        const Level level(*this, op);
        const int operand = parseUnary();
        // Checked before a plus is dropped, so +"a" still fails although a plus leaves no node.
        require(operand, ValueType::Number, op.position, m_text.mid(op.position, op.length));
        if (k == TokenKind::Plus)
            return operand;
        return add(make(NodeKind::Negate, ValueType::Number, op.position, {operand}));
    }

    int parsePrimary()
    {
        // This may consume the End token, but the default case then throws, so nothing reads past
        // the list.
        const Token& t = next();
        switch (t.kind) {
        case TokenKind::Number: {
            Node n = make(NodeKind::Number, ValueType::Number, t.position);
            n.number = t.number;
            // The spelling is kept beside the value because canonical writes the number from it.
            n.text = t.text;
            return add(std::move(n));
        }
        case TokenKind::String: {
            Node n = make(NodeKind::Text, ValueType::Text, t.position);
            n.text = t.text;
            return add(std::move(n));
        }
        case TokenKind::LParen: {
            const Level level(*this, t);
            const int inner = parseOr();
            expect(TokenKind::RParen);
            return inner;
        }
        case TokenKind::Name:
            // A name before a bracket is read as a call, even when an item has that name.
            if (peek().kind == TokenKind::LParen)
                return parseCall(t);
            return parseName(t);
        default:
            unexpected(t);
        }
    }

    int parseName(const Token& t)
    {
        if (t.text == DepartmentWord || t.text == CategoryWord) {
            Node n = make(NodeKind::ContextName, ValueType::Context, t.position);
            // makeComparison tells the two words apart by this id: 0 for 部门, 1 for 人员类别.
            n.id = t.text == DepartmentWord ? 0 : 1;
            n.text = t.text;
            n.rowIndependent = false;
            return add(std::move(n));
        }
        const ItemDef* item = m_context.findItem(t.text);
        if (!item)
            fail(ErrorKind::UnknownName, t.position, t.text);
        Node n = make(NodeKind::Item, item->kind == ItemKind::Text ? ValueType::Text : ValueType::Number,
                      t.position);
        n.id = item->id;
        // The item's own spelling replaces the one typed, so canonical does not vary with the case
        // used in the formula.
        n.text = item->name;
        n.rowIndependent = false;
        return add(std::move(n));
    }

    int parseCall(const Token& nameToken)
    {
        const FunctionSignature* signature = findFunction(nameToken.text);
        if (!signature) {
            // An item followed by a bracket is no unknown function; the bracket is reported as the
            // unexpected part.
            if (m_context.findItem(nameToken.text))
                unexpected(peek());
            fail(ErrorKind::UnknownFunction, nameToken.position, nameToken.text);
        }
        const Level level(*this, nameToken);
        expect(TokenKind::LParen);
        std::vector<int> args;
        if (!accept(TokenKind::RParen)) {
            do
                args.push_back(parseOr());
            while (accept(TokenKind::Comma));
            expect(TokenKind::RParen);
        }
        // Counted before any argument is touched by index, which the cases below rely on. Errors
        // inside the arguments have already been reported by then.
        if (int(args.size()) < signature->minArgs || int(args.size()) > signature->maxArgs)
            fail(ErrorKind::WrongArgumentCount, nameToken.position, nameToken.text);

        const QStringView what = nameToken.text;
        // Reports at the argument's node but names the function. For a sum that node's position is
        // its operator, so abs("a" + "b") is reported at the plus.
        auto arg = [&](std::size_t i, ValueType type) {
            const int a = args[i];
            require(a, type, m_nodes[a].position, what);
        };
        ValueType result = ValueType::Number;
        switch (signature->function) {
        case Function::Abs:
        case Function::Int:
        case Function::Sqr:
        case Function::Exp:
            arg(0, ValueType::Number);
            break;
        case Function::Round:
            for (std::size_t i = 0; i < args.size(); ++i)
                arg(i, ValueType::Number);
            break;
        case Function::Str:
            arg(0, ValueType::Number);
            result = ValueType::Text;
            break;
        case Function::Len:
        case Function::Val:
            arg(0, ValueType::Text);
            break;
        case Function::Lower:
        case Function::Upper:
        case Function::Trim:
            arg(0, ValueType::Text);
            result = ValueType::Text;
            break;
        case Function::Substr:
            arg(0, ValueType::Text);
            arg(1, ValueType::Number);
            arg(2, ValueType::Number);
            result = ValueType::Text;
            break;
        case Function::Day:
        case Function::Month:
        case Function::Year:
            // Without an argument the call keeps its row-independent mark although its value
            // changes with the evaluator's `today`: the mark speaks of the row only.
            if (!args.empty())
                arg(0, ValueType::Text);
            break;
        case Function::Iff: {
            // The second argument sets the type of the call and the third must match it: iff(1, 2,
            // "a") fails at "a".
            requireCondition(args[0], m_nodes[args[0]].position, what);
            noContext(args[1]);
            result = m_nodes[args[1]].type;
            if (result != ValueType::Number && result != ValueType::Text)
                fail(ErrorKind::TypeMismatch, m_nodes[args[1]].position, what.toString());
            arg(2, result);
            break;
        }
        case Function::Lssj:
            for (std::size_t i = 0; i < 5; ++i)
                arg(i, ValueType::Number);
            arg(5, ValueType::Text);
            break;
        }
        // The arguments are moved away here, so `arg` must not be called after this line.
        Node n = make(NodeKind::Call, result, nameToken.position, std::move(args));
        n.function = signature->function;
        n.text = nameToken.text;
        // The call looks up the row's person, so it depends on the row even when its arguments are
        // all constants.
        if (signature->function == Function::Lssj)
            n.rowIndependent = false;
        return add(std::move(n));
    }

    QStringView m_text;
    const std::vector<Token>& m_tokens;
    const Resolver& m_context;
    std::size_t m_pos = 0;
    int m_depth = 0;
    // Only ever appended to while parsing, which keeps the indices already handed out valid.
    std::vector<Node> m_nodes;
};

// The text is kept whatever the outcome. The first failure ends the check, in the order length,
// tokens, empty, grammar and types.
Formula Formula::check(const QString& text, const Resolver& context)
{
    Formula f;
    f.m_text = text;
    // Before anything is read: the reader and the evaluator grow with the text.
    if (text::ansiLen(text) >= MaxFormulaBytes) {
        f.m_error = FormulaError{ErrorKind::TooLong, 0, {}};
        return f;
    }
    LexResult lexed = lex(text);
    if (lexed.error) {
        f.m_error = lexed.error;
        return f;
    }
    // Only the End token was found, so there is nothing to parse.
    if (lexed.tokens.size() == 1) {
        f.m_error = FormulaError{ErrorKind::Empty, 0, {}};
        return f;
    }
    Parser parser(text, lexed.tokens, context);
    try {
        auto tree = std::make_shared<Tree>();
        // The root must be parsed before the nodes are taken. The tree reaches the formula only
        // once it is complete, so after a failure the formula holds an error and no tree.
        tree->root = parser.parseFormula();
        tree->nodes = parser.takeNodes();
        f.m_tree = std::move(tree);
    } catch (const CheckFailure& failure) {
        f.m_error = failure.error;
    }
    return f;
}

// Number is also the answer for an invalid formula, so this cannot serve to tell whether the check
// succeeded.
ValueType Formula::type() const
{
    return m_tree ? m_tree->nodes[m_tree->root].type : ValueType::Number;
}

// The static empty vector gives the reference something to refer to when there is no tree.
const std::vector<Node>& Formula::nodes() const
{
    static const std::vector<Node> none;
    return m_tree ? m_tree->nodes : none;
}

// -1 is no index into nodes(); test for it before using the result.
int Formula::root() const
{
    return m_tree ? m_tree->root : -1;
}

// Each id once, in the order of first use: for B + A * B the result is B, A. An item named inside
// a quoted text, as in the last argument of LSSJ, is not listed.
QList<int> Formula::itemsUsed() const
{
    QList<int> ids;
    if (!m_tree)
        return ids;
    // Nodes are stored children first; walk from the root to keep the order of the text.
    std::vector<int> stack{m_tree->root};
    while (!stack.empty()) {
        const Node& n = m_tree->nodes[stack.back()];
        stack.pop_back();
        if (n.kind == NodeKind::Item && !ids.contains(n.id))
            ids.append(n.id);
        // Pushed in reverse, so that the first child is taken from the stack first.
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            stack.push_back(*it);
    }
    return ids;
}

// Writes the tree with a bracket around each operation, so 1+2*3 becomes (1 + (2 * 3)). Formulas
// that differ only in spacing or needless brackets give the same text. Empty without a tree.
QString Formula::canonical() const
{
    if (!m_tree)
        return {};
    const auto& nodes = m_tree->nodes;
    // A lambda cannot name itself, so it receives itself as `self`. The recursion goes as deep as
    // the tree, and a long chain of sums is deep without any nesting; the limit on the text's
    // length bounds it.
    auto render = [&](auto& self, int i) -> QString {
        const Node& n = nodes[i];
        auto child = [&](std::size_t k) {
            return self(self, n.children[k]);
        };
        auto binary = [&](QStringView op) -> QString {
            return u'(' + child(0) + u' ' + op + u' ' + child(1) + u')';
        };
        switch (n.kind) {
        case NodeKind::Number:
            return n.text;
        case NodeKind::Text:
            return quoted(n.text);
        case NodeKind::Item:
        case NodeKind::ContextName:
            return n.text;
        case NodeKind::Negate:
            return u"(-"_s + child(0) + u')';
        case NodeKind::Add:
        case NodeKind::Concat:
            return binary(u"+");
        case NodeKind::Subtract:
            return binary(u"-");
        case NodeKind::Multiply:
            return binary(u"*");
        case NodeKind::Divide:
            return binary(u"/");
        case NodeKind::Compare:
            return binary(opText(n.op));
        case NodeKind::And:
            return binary(u"and");
        case NodeKind::Or:
            return binary(u"or");
        case NodeKind::DepartmentCompare:
            // Built from the node itself, as it has no children. The text is the name as quoted in
            // the formula, not the code found for it.
            return u'(' + DepartmentWord + u' ' + opText(n.op) + u' ' + quoted(n.text) + u')';
        case NodeKind::CategoryCompare:
            return u'(' + CategoryWord + u' ' + opText(n.op) + u' ' + quoted(n.text) + u')';
        case NodeKind::Call: {
            QStringList args;
            for (std::size_t k = 0; k < n.children.size(); ++k)
                args << child(k);
            // The name comes from the table and not from the text, so IIF(…) is written as iff(…).
            return functionName(n.function) + u'(' + args.join(u", "_s) + u')';
        }
        }
        return {};
    };
    return render(render, m_tree->root);
}

// The first entry for the function wins, so iff must stay ahead of iif in the table for the
// canonical text to remain the same.
QString functionName(Function f)
{
    if (f == Function::Lssj)
        return u"LSSJ"_s;
    for (const FunctionSignature& signature : Functions)
        if (signature.function == f)
            return signature.name.toString();
    return {};
}

// Puts together the reason, the quoted name if there is one, and the position: kind UnknownName
// with name foo at 3 gives: unknown name "foo" at 3.
QString FormulaError::describe() const
{
    QString what;
    switch (kind) {
    case ErrorKind::None:
        return u"no error"_s;
    case ErrorKind::Empty:
        what = u"empty formula"_s;
        break;
    case ErrorKind::UnexpectedCharacter:
        what = u"unexpected character"_s;
        break;
    case ErrorKind::UnterminatedString:
        what = u"unterminated string"_s;
        break;
    case ErrorKind::InvalidNumber:
        what = u"invalid number"_s;
        break;
    case ErrorKind::UnexpectedToken:
        what = u"unexpected"_s;
        break;
    case ErrorKind::UnexpectedEnd:
        what = u"unexpected end"_s;
        break;
    case ErrorKind::UnknownName:
        what = u"unknown name"_s;
        break;
    case ErrorKind::UnknownFunction:
        what = u"unknown function"_s;
        break;
    case ErrorKind::WrongArgumentCount:
        what = u"wrong number of arguments to"_s;
        break;
    case ErrorKind::TypeMismatch:
        what = u"type mismatch at"_s;
        break;
    case ErrorKind::MisplacedName:
        what = u"can only be compared with a quoted name:"_s;
        break;
    case ErrorKind::UnknownPersonCategory:
        what = u"no person category named"_s;
        break;
    case ErrorKind::TooLong:
        what = u"formula of "_s + QString::number(MaxFormulaBytes) + u" bytes or more"_s;
        break;
    case ErrorKind::TooDeep:
        what = u"nested more than "_s + QString::number(MaxNesting) + u" levels:"_s;
        break;
    case ErrorKind::DivisionByZero:
        what = u"division by zero"_s;
        break;
    case ErrorKind::InvalidArgument:
        what = u"invalid argument to"_s;
        break;
    case ErrorKind::Overflow:
        what = u"overflow"_s;
        break;
    case ErrorKind::NotAvailable:
        what = u"not available:"_s;
        break;
    }
    QString out = what;
    if (!name.isEmpty())
        out += u" \""_s + name + u'"';
    return out + u" at "_s + QString::number(position);
}

} // namespace wj::formula
