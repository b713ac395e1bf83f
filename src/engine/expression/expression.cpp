// Report expressions: a recursive-descent parser over a small grammar
// (docs/template-format.md, "Expressions"), a type check at parse time and a
// tree-walking evaluator. Positions are kept in bytes while parsing and
// reported in characters.
#include "engine/expression/expression.h"

#include <charconv>
#include <cmath>

#include "engine/expression/expression_functions.h"
#include "engine/expression/expression_node.h"
#include "platform/ascii.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

using Op = ExprNode::Op;

// Words such as and, or, not, mod and true have no kind of their own. They arrive as Name, and the
// grammar tells them apart where it expects them.
enum class Tok : uint8_t { End, Number, String, Name, Punct };

// The parser looks at one token at a time. A Number keeps its source text beside its value, so an
// error can quote it as written.
struct Token {
    Tok Kind = Tok::End;
    std::string Text; // name, punctuation, the string's value
    double Number = 0;
    size_t Offset = 0;
};

// Turns a byte offset into a position counted from 1. UTF-8 continuation bytes (10xxxxxx) are
// skipped, so in "é+" the plus at byte offset 2 is reported at position 2.
int CharPosition(std::string_view text, size_t offset) {
    int pos = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++pos;
    return pos;
}

// Bytes from 0x80 up count as letters, so a name with accented letters needs no brackets. The
// parameter is unsigned because a plain char may be negative there, and the test against 0x80
// would fail.
bool NameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool NameChar(unsigned char c) {
    return NameStart(c) || (c >= '0' && c <= '9');
}

// One method per precedence level, loosest first: Or, And, Not, Compare, Concat, Sum, Product,
// Unary, Primary. Each takes its operands from the next level and returns with tok_ on the first
// token it did not use. Nodes get their types as they are built, so a parent can rely on the types
// of its children.
class Parser {
public:
    // Loads the first token, since the grammar methods expect tok_ to be filled. A bad first token
    // therefore throws from the constructor.
    Parser(std::string_view text, ExprNames& names) : text_(text), names_(names) { Advance(); }

    std::unique_ptr<ExprNode> Parse() {
        if (tok_.Kind == Tok::End) Fail(0, "the expression is empty");
        auto root = Or();
        // The grammar stops at the first token that cannot continue the expression, so leftovers
        // are refused here: "1 2" fails at position 3.
        if (tok_.Kind != Tok::End) Fail(tok_.Offset, "unexpected " + QuotedExcerpt(tok_.Text));
        return root;
    }

private:
    [[noreturn]] void Fail(size_t offset, const std::string& what) const {
        throw ExpressionError(CharPosition(text_, offset), what);
    }

    // Replaces tok_ with the next token and leaves pos_ just behind it. Callers must copy what
    // they need from tok_ first.
    void Advance() {
        size_t& i = pos_;
        while (i < text_.size() &&
               (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r' || text_[i] == '\n'))
            ++i;
        tok_ = Token{};
        // Set before the end test, so the End token has an offset too and an expression that stops
        // short is reported just past its last character.
        tok_.Offset = i;
        if (i >= text_.size()) return;
        unsigned char c = static_cast<unsigned char>(text_[i]);
        if ((c >= '0' && c <= '9') ||
            (c == '.' && i + 1 < text_.size() && text_[i + 1] >= '0' && text_[i + 1] <= '9')) {
            size_t start = i;
            // Takes every dot in the run, so "1.2.3" is refused as one bad number and not split
            // into 1.2 and .3.
            while (i < text_.size() && ((text_[i] >= '0' && text_[i] <= '9') || text_[i] == '.'))
                ++i;
            if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
                // The exponent is taken only when a digit follows the e and its optional sign.
                // "2e3" is one number, while "2em" gives the number 2 and then the name em.
                size_t e = i + 1;
                if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
                if (e < text_.size() && text_[e] >= '0' && text_[e] <= '9') {
                    i = e;
                    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9')
                        ++i;
                }
            }
            // from_chars ignores the locale, so the decimal sign is a dot on every machine. It
            // must use up the whole run, and a value too large for a double, such as 1e999, is
            // refused too.
            auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + i, tok_.Number);
            if (ec != std::errc() || end != text_.data() + i || !std::isfinite(tok_.Number))
                Fail(start,
                     "\"" + std::string(text_.substr(start, i - start)) + "\" is not a number");
            tok_.Kind = Tok::Number;
            tok_.Text = std::string(text_.substr(start, i - start));
            return;
        }
        // Either quote opens a text and the same one closes it. Doubled inside, it stands for
        // itself: 'it''s' gives it's. The other quote and the backslash are ordinary characters.
        if (c == '"' || c == '\'') {
            size_t start = i++;
            std::string value;
            while (true) {
                // Reported at the opening quote, as the end of the expression would not show which
                // text was left open.
                if (i >= text_.size()) Fail(start, "the text is not closed");
                if (text_[i] == static_cast<char>(c)) {
                    if (i + 1 < text_.size() && text_[i + 1] == static_cast<char>(c)) {
                        value.push_back(static_cast<char>(c));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value.push_back(text_[i++]);
            }
            tok_.Kind = Tok::String;
            tok_.Text = std::move(value);
            return;
        }
        if (NameStart(c) || c == '[') {
            // A name, PIPELINE.FIELD, or [a name with blanks].
            size_t start = i;
            std::string name;
            // Each pass reads one part, plain or bracketed, and a dot leads to the next.
            // ORDERS.[Net amount] becomes the name "ORDERS.Net amount", without its brackets. A
            // bracketed part runs to the first closing bracket, so it cannot contain one.
            while (true) {
                if (i < text_.size() && text_[i] == '[') {
                    size_t close = text_.find(']', i);
                    if (close == std::string_view::npos) Fail(i, "the [name] is not closed");
                    name += text_.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    while (i < text_.size() && NameChar(static_cast<unsigned char>(text_[i])))
                        name.push_back(text_[i++]);
                }
                // The dot joins the name only if another part can start behind it. Otherwise it is
                // left for the next token.
                if (i + 1 < text_.size() && text_[i] == '.' &&
                    (NameStart(static_cast<unsigned char>(text_[i + 1])) || text_[i + 1] == '[')) {
                    name.push_back('.');
                    ++i;
                    continue;
                }
                break;
            }
            if (name.empty()) Fail(start, "a name is empty");
            tok_.Kind = Tok::Name;
            tok_.Text = std::move(name);
            return;
        }
        // Tried before the single characters, or "<=" would be read as "<" followed by "=". At the
        // last byte substr gives one character, which matches none of these.
        static const char* const kTwo[] = {"<>", "<=", ">=", "!=", "==", "&&", "||"};
        for (const char* two : kTwo)
            if (text_.substr(i, 2) == two) {
                tok_.Kind = Tok::Punct;
                tok_.Text = two;
                i += 2;
                return;
            }
        if (std::string_view("+-*/%&=<>(),!").find(static_cast<char>(c)) !=
            std::string_view::npos) {
            tok_.Kind = Tok::Punct;
            tok_.Text = std::string(1, static_cast<char>(c));
            ++i;
            return;
        }
        size_t len = 1;
        while (i + len < text_.size() &&
               (static_cast<unsigned char>(text_[i + len]) & 0xC0) == 0x80)
            ++len;
        Fail(i, "unexpected " + QuotedExcerpt(text_.substr(i, len)));
    }

    // Ignores case, so AND and and are the same. A quoted "and" is a String token and does not
    // match.
    bool IsWord(const char* word) const {
        return tok_.Kind == Tok::Name && EqualsIgnoringCase(tok_.Text, word);
    }
    bool IsPunct(std::string_view p) const { return tok_.Kind == Tok::Punct && tok_.Text == p; }

    // Counts the open brackets, calls, nots and signs, which are what make the parser recurse.
    // Each caller lowers depth_ again once its part is parsed; after a throw the parser is
    // abandoned, so nothing needs restoring. A chain such as 1+1+1 is not counted although its
    // tree deepens to the left: the limit on the expression's length bounds that.
    void Enter(size_t offset) {
        if (++depth_ > kMaxExpressionDepth)
            Fail(offset, "the expression is nested too deeply (at most " +
                             std::to_string(kMaxExpressionDepth) + " levels)");
    }

    std::unique_ptr<ExprNode> Node(Op op, size_t offset) {
        auto n = std::make_unique<ExprNode>();
        n->Kind = op;
        n->Position = CharPosition(text_, offset);
        return n;
    }

    // The node's position is the operator's, so both a type mismatch and a later failure such as
    // division by zero point at the operator.
    std::unique_ptr<ExprNode> Binary(Op op, size_t offset, std::unique_ptr<ExprNode> a,
                                     std::unique_ptr<ExprNode> b) {
        auto n = Node(op, offset);
        n->Args.push_back(std::move(a));
        n->Args.push_back(std::move(b));
        TypeBinary(*n);
        return n;
    }

    std::unique_ptr<ExprNode> Or() {
        auto a = And();
        while (IsWord("or") || IsPunct("||")) {
            // Saved before Advance overwrites tok_; the other levels do the same.
            size_t at = tok_.Offset;
            Advance();
            a = Binary(Op::Or, at, std::move(a), And());
        }
        return a;
    }
    std::unique_ptr<ExprNode> And() {
        auto a = Not();
        while (IsWord("and") || IsPunct("&&")) {
            size_t at = tok_.Offset;
            Advance();
            a = Binary(Op::And, at, std::move(a), Not());
        }
        return a;
    }
    // Binds looser than the comparisons, so "not a = b" means not (a = b). It calls itself for its
    // operand, which allows "not not a".
    std::unique_ptr<ExprNode> Not() {
        if (IsWord("not") || IsPunct("!")) {
            size_t at = tok_.Offset;
            Enter(at);
            Advance();
            auto n = Node(Op::Not, at);
            n->Args.push_back(Not());
            RequireType(*n->Args[0], {ExprType::Boolean}, "not");
            n->Type = ExprType::Boolean;
            --depth_;
            return n;
        }
        return Compare();
    }
    // Takes at most one comparison, as there is no loop. In "1 < 2 < 3" the second "<" is left
    // over and Parse refuses it at position 7.
    std::unique_ptr<ExprNode> Compare() {
        auto a = Concat();
        static const std::pair<const char*, Op> kOps[] = {
            {"=", Op::Equal},     {"==", Op::Equal},       {"<>", Op::NotEqual},
            {"!=", Op::NotEqual}, {"<", Op::Less},         {"<=", Op::LessEqual},
            {">", Op::Greater},   {">=", Op::GreaterEqual}};
        for (const auto& [p, op] : kOps)
            if (IsPunct(p)) {
                size_t at = tok_.Offset;
                Advance();
                return Binary(op, at, std::move(a), Concat());
            }
        return a;
    }
    // Binds looser than + and -, so in "No. " & 1 + 2 the sum is formed before the texts are
    // joined.
    std::unique_ptr<ExprNode> Concat() {
        auto a = Sum();
        while (IsPunct("&")) {
            size_t at = tok_.Offset;
            Advance();
            a = Binary(Op::Concat, at, std::move(a), Sum());
        }
        return a;
    }
    // The loop hangs each result under the next operator as its left side, so 10 - 4 - 3 is (10 -
    // 4) - 3 = 3.
    std::unique_ptr<ExprNode> Sum() {
        auto a = Product();
        while (IsPunct("+") || IsPunct("-")) {
            Op op = tok_.Text == "+" ? Op::Add : Op::Subtract;
            size_t at = tok_.Offset;
            Advance();
            a = Binary(op, at, std::move(a), Product());
        }
        return a;
    }
    std::unique_ptr<ExprNode> Product() {
        auto a = Unary();
        while (IsPunct("*") || IsPunct("/") || IsPunct("%") || IsWord("mod")) {
            // The loop condition leaves only "%" and mod for the last case, so the two are the
            // same operator.
            Op op = tok_.Text == "*" ? Op::Multiply : tok_.Text == "/" ? Op::Divide : Op::Modulo;
            size_t at = tok_.Offset;
            Advance();
            a = Binary(op, at, std::move(a), Unary());
        }
        return a;
    }
    // A sign binds tighter than *, so -2 * 3 is (-2) * 3. Signs may repeat, and each one counts as
    // a level of nesting.
    std::unique_ptr<ExprNode> Unary() {
        if (IsPunct("-") || IsPunct("+")) {
            size_t at = tok_.Offset;
            bool minus = tok_.Text == "-";
            Enter(at);
            Advance();
            auto operand = Unary();
            --depth_;
            RequireType(*operand, {ExprType::Number}, minus ? "-" : "+");
            // A plus is checked for its operand's type but leaves no node in the tree.
            if (!minus) return operand;
            auto n = Node(Op::Negate, at);
            // Must be read before the next line moves operand away.
            n->Type = operand->Type;
            n->Args.push_back(std::move(operand));
            return n;
        }
        return Primary();
    }
    // Reads a single value: a literal, a bracketed expression, a call or a name. Fail does not
    // return, so the cases that end in it do not fall through.
    std::unique_ptr<ExprNode> Primary() {
        size_t at = tok_.Offset;
        switch (tok_.Kind) {
        case Tok::End:
            Fail(at, "the expression ends where a value is expected");
        case Tok::Number: {
            auto n = Node(Op::Literal, at);
            n->Literal = tok_.Number;
            n->Type = ExprType::Number;
            Advance();
            return n;
        }
        case Tok::String: {
            auto n = Node(Op::Literal, at);
            n->Literal = tok_.Text;
            n->Type = ExprType::Text;
            Advance();
            return n;
        }
        case Tok::Punct:
            if (IsPunct("(")) {
                Enter(at);
                Advance();
                auto inner = Or();
                if (!IsPunct(")")) Fail(tok_.Offset, "a \")\" is missing");
                Advance();
                --depth_;
                // Brackets need no node, as the shape of the tree already holds the grouping.
                return inner;
            }
            Fail(at, "unexpected " + QuotedExcerpt(tok_.Text));
        case Tok::Name:
            break;
        }
        // Copied because Advance, needed to see whether a "(" follows, replaces the token.
        std::string name = tok_.Text;
        Advance();
        // The bracket alone makes it a call, so a field may share its name with a function.
        if (IsPunct("(")) return Call(name, at);
        // Tested before the names are resolved, so a field called true, false or null is not found
        // by its bare name.
        if (EqualsIgnoringCase(name, "true") || EqualsIgnoringCase(name, "false")) {
            auto n = Node(Op::Literal, at);
            n->Literal = EqualsIgnoringCase(name, "true");
            n->Type = ExprType::Boolean;
            return n;
        }
        if (EqualsIgnoringCase(name, "null")) return Node(Op::Literal, at);
        // Names are looked up here only. Evaluation asks for the value by slot number, without the
        // name.
        std::optional<ExprSymbol> symbol = names_.Resolve(name);
        if (!symbol) Fail(at, "unknown name \"" + name + "\" (a field, calculation or variable)");
        auto n = Node(Op::Slot, at);
        n->Slot = symbol->Slot;
        n->Type = symbol->Type;
        return n;
    }

    // Expects tok_ on the opening bracket. The function is looked up before the arguments are
    // parsed, so an unknown one is reported at its name and not at some fault inside the brackets.
    std::unique_ptr<ExprNode> Call(const std::string& name, size_t at) {
        const ExprFunction* f = FindExprFunction(name);
        if (!f)
            Fail(at, "unknown function \"" + name + "\" (the functions are " + ExprFunctionList() +
                         ")");
        Enter(at);
        Advance(); // (
        auto n = Node(Op::Call, at);
        n->Function = f;
        if (!IsPunct(")")) {
            while (true) {
                // An argument is a full expression. After a comma one must follow, so a call
                // ending in ",)" fails in Primary.
                n->Args.push_back(Or());
                if (IsPunct(",")) {
                    Advance();
                    continue;
                }
                break;
            }
        }
        if (!IsPunct(")")) Fail(tok_.Offset, "a \")\" or \",\" is missing");
        Advance();
        --depth_;
        int count = static_cast<int>(n->Args.size());
        if (count < f->MinArgs || count > f->MaxArgs) {
            std::string want = f->MinArgs == f->MaxArgs ? std::to_string(f->MinArgs)
                                                        : std::to_string(f->MinArgs) + " to " +
                                                              std::to_string(f->MaxArgs);
            Fail(at, std::string(f->Name) + "() takes " + want + " argument" +
                         (f->MaxArgs == 1 ? "" : "s") + ", not " + std::to_string(count));
        }
        // Runs after the count is checked, so Check can rely on at least MinArgs arguments being
        // there, each with its type set.
        n->Type = f->Check(*n);
        return n;
    }

    // Sets the type of a binary node from its operands or throws. An operand of type Null goes
    // with any type in the comparisons and with any but a truth value in arithmetic. Eval depends
    // on these rules: it reads the operands by type without checking again.
    static void TypeBinary(ExprNode& n) {
        ExprType a = n.Args[0]->Type, b = n.Args[1]->Type;
        auto mismatch = [&](const char* op) {
            throw ExpressionError(n.Position, std::string("\"") + op + "\" cannot take " +
                                                  ExprTypeName(a) + " and " + ExprTypeName(b));
        };
        auto either = [&](ExprType t) { return a == t || b == t; };
        // The type of the side that has one; Null if neither has.
        auto known = [&](ExprType t, ExprType u) { return t == ExprType::Null ? u : t; };
        switch (n.Kind) {
        case Op::Add:
            // The result takes the other side's type: null + 3 is a number, and null plus a date
            // is a date. A truth value is refused, and as mismatch throws, the Null after the
            // comma only gives the expression its type.
            if (a == ExprType::Null || b == ExprType::Null)
                n.Type = known(a, b) == ExprType::Boolean ? (mismatch("+"), ExprType::Null)
                                                          : known(a, b);
            else if (a == ExprType::Number && b == ExprType::Number)
                n.Type = ExprType::Number;
            else if (a == ExprType::Text && b == ExprType::Text)
                n.Type = ExprType::Text;
            else if ((a == ExprType::Date && b == ExprType::Number) ||
                     (a == ExprType::Number && b == ExprType::Date))
                n.Type = ExprType::Date;
            else
                mismatch("+");
            break;
        // A date less a number is a date, but a number less a date is refused. With null on the
        // left of a date the result is typed as a number, like the days between two dates.
        case Op::Subtract:
            if (a == ExprType::Date && b == ExprType::Date)
                n.Type = ExprType::Number; // days between
            else if (a == ExprType::Date && (b == ExprType::Number || b == ExprType::Null))
                n.Type = ExprType::Date;
            else if ((a == ExprType::Number || a == ExprType::Null) &&
                     (b == ExprType::Number || b == ExprType::Null))
                n.Type = ExprType::Number;
            else if (a == ExprType::Null && b == ExprType::Date)
                n.Type = ExprType::Number;
            else
                mismatch("-");
            break;
        case Op::Multiply:
        case Op::Divide:
        case Op::Modulo: {
            const char* op = n.Kind == Op::Multiply ? "*" : n.Kind == Op::Divide ? "/" : "mod";
            for (ExprType t : {a, b})
                if (t != ExprType::Number && t != ExprType::Null) mismatch(op);
            n.Type = ExprType::Number;
            break;
        }
        // Joins operands of any type, since evaluation turns each into text first.
        case Op::Concat:
            n.Type = ExprType::Text;
            break;
        case Op::And:
        case Op::Or:
            RequireType(*n.Args[0], {ExprType::Boolean}, n.Kind == Op::And ? "and" : "or");
            RequireType(*n.Args[1], {ExprType::Boolean}, n.Kind == Op::And ? "and" : "or");
            n.Type = ExprType::Boolean;
            break;
        // CompareExpr relies on this test, because it reads the second value with the type of the
        // first.
        default: // comparisons
            if (a != b && a != ExprType::Null && b != ExprType::Null) mismatch("compare");
            (void)either;
            n.Type = ExprType::Boolean;
            break;
        }
    }

    std::string_view text_;
    ExprNames& names_;
    size_t pos_ = 0;
    Token tok_;
    int depth_ = 0;
};

// Negative, zero or positive, like a three-way compare. Both values must hold the same type, or
// std::get throws; Eval has dealt with nulls before. Texts compare byte by byte, so case matters
// and "Z" comes before "a". False comes before true.
int CompareExpr(const ExprValue& a, const ExprValue& b) {
    if (auto* x = std::get_if<double>(&a)) {
        double y = std::get<double>(b);
        return *x < y ? -1 : *x > y ? 1 : 0;
    }
    if (auto* x = std::get_if<std::string>(&a)) return x->compare(std::get<std::string>(b));
    if (auto* x = std::get_if<bool>(&a)) return int(*x) - int(std::get<bool>(b));
    if (auto* x = std::get_if<DateTimeValue>(&a)) {
        auto y = std::get<DateTimeValue>(b);
        return x->Milliseconds < y.Milliseconds ? -1 : x->Milliseconds > y.Milliseconds ? 1 : 0;
    }
    return 0;
}

constexpr double kMsPerDay = 86400000.0;
constexpr double kMaxMs = 2.9e14; // about the year 11,000 either side

// The finite test is needed for NaN, which would pass the comparison with the limit. The limit
// also keeps the rounded value well inside int64_t.
DateTimeValue DateFromMs(double ms, int position) {
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs)
        throw ExpressionError(position, "the date is out of range");
    return DateTimeValue{static_cast<int64_t>(std::llround(ms))};
}

// The first switch handles the nodes that decide for themselves which operands to evaluate or what
// a null means. The remaining binary operators share the code below it, which evaluates both sides
// and returns null if either is null.
ExprValue Eval(const ExprNode& n, const ExprValues& values) {
    switch (n.Kind) {
    case Op::Literal:
        return n.Literal;
    case Op::Slot:
        return values.Value(n.Slot);
    case Op::Call: {
        // Handled here and not through the function table, because only the chosen branch may run:
        // if(q = 0, 0, p / q) must not divide when q is 0. A null condition takes the third
        // argument.
        if (std::string_view(n.Function->Name) == "if") {
            ExprValue c = Eval(*n.Args[0], values);
            return Eval(*n.Args[ExprTruth(c) ? 1 : 2], values);
        }
        std::vector<ExprValue> args;
        args.reserve(n.Args.size());
        for (const auto& a : n.Args)
            args.push_back(Eval(*a, values));
        return n.Function->Eval(args, values, n);
    }
    // The right side runs only if the left is true, so "q <> 0 and p / q > 1" does not divide by
    // zero. A null counts as false, and the result is true or false, not null.
    case Op::And: {
        if (!ExprTruth(Eval(*n.Args[0], values))) return false;
        return ExprTruth(Eval(*n.Args[1], values));
    }
    case Op::Or: {
        if (ExprTruth(Eval(*n.Args[0], values))) return true;
        return ExprTruth(Eval(*n.Args[1], values));
    }
    case Op::Not: {
        ExprValue v = Eval(*n.Args[0], values);
        // Null stays null here, unlike in and and or. So "not null" is null, while "not (null and
        // true)" is true.
        if (std::holds_alternative<std::monostate>(v)) return v;
        return !std::get<bool>(v);
    }
    case Op::Negate: {
        ExprValue v = Eval(*n.Args[0], values);
        if (auto* d = std::get_if<double>(&v)) return -*d;
        return v;
    }
    // Returns before the shared null rule, so a null on one side does not make the whole text
    // null.
    case Op::Concat: {
        std::string s = ExprText(Eval(*n.Args[0], values));
        s += ExprText(Eval(*n.Args[1], values));
        if (s.size() > kMaxExpressionText)
            throw ExpressionError(n.Position, "the text grows past " +
                                                  std::to_string(kMaxExpressionText) + " bytes");
        return s;
    }
    default:
        break;
    }
    // Both sides run before the null test, so null + 1 / 0 still fails with division by zero.
    ExprValue a = Eval(*n.Args[0], values);
    ExprValue b = Eval(*n.Args[1], values);
    // Holds for the comparisons too: null = null is null, not true, and a condition built on it
    // does not hold.
    if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<std::monostate>(b))
        return std::monostate{};
    switch (n.Kind) {
    case Op::Add:
        if (auto* s = std::get_if<std::string>(&a)) {
            std::string r = *s + std::get<std::string>(b);
            if (r.size() > kMaxExpressionText)
                throw ExpressionError(n.Position, "the text grows past " +
                                                      std::to_string(kMaxExpressionText) +
                                                      " bytes");
            return r;
        }
        // Numbers added to a date are days, and fractions count: 0.5 adds 43,200,000 ms, which is
        // twelve hours. The date may stand on either side.
        if (auto* d = std::get_if<DateTimeValue>(&a))
            return DateFromMs(double(d->Milliseconds) + std::get<double>(b) * kMsPerDay,
                              n.Position);
        if (auto* d = std::get_if<DateTimeValue>(&b))
            return DateFromMs(double(d->Milliseconds) + std::get<double>(a) * kMsPerDay,
                              n.Position);
        return std::get<double>(a) + std::get<double>(b);
    case Op::Subtract:
        if (auto* d = std::get_if<DateTimeValue>(&a)) {
            // Days between the two with their fraction: 36 hours apart gives 1.5, and the result
            // is negative if the first date is the earlier one.
            if (auto* e = std::get_if<DateTimeValue>(&b))
                return double(d->Milliseconds - e->Milliseconds) / kMsPerDay;
            return DateFromMs(double(d->Milliseconds) - std::get<double>(b) * kMsPerDay,
                              n.Position);
        }
        return std::get<double>(a) - std::get<double>(b);
    case Op::Multiply:
        return std::get<double>(a) * std::get<double>(b);
    case Op::Divide:
    case Op::Modulo: {
        double y = std::get<double>(b);
        if (y == 0) throw ExpressionError(n.Position, "division by zero");
        double x = std::get<double>(a);
        // fmod takes the sign of the left side, so -7 mod 3 is -1 and not 2.
        return n.Kind == Op::Divide ? x / y : std::fmod(x, y);
    }
    case Op::Equal:
        return CompareExpr(a, b) == 0;
    case Op::NotEqual:
        return CompareExpr(a, b) != 0;
    case Op::Less:
        return CompareExpr(a, b) < 0;
    case Op::LessEqual:
        return CompareExpr(a, b) <= 0;
    case Op::Greater:
        return CompareExpr(a, b) > 0;
    case Op::GreaterEqual:
        return CompareExpr(a, b) >= 0;
    default:
        return std::monostate{};
    }
}

} // namespace

// The names carry their article because they are set into sentences such as "cannot take a number
// and a text".
const char* ExprTypeName(ExprType type) {
    switch (type) {
    case ExprType::Null:
        return "null";
    case ExprType::Number:
        return "a number";
    case ExprType::Text:
        return "a text";
    case ExprType::Boolean:
        return "a truth value";
    case ExprType::Date:
        return "a date";
    }
    return "";
}

// Defaulted here and not in the header, where ExprNode is only declared: unique_ptr needs the
// complete type to delete it.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::Compile(std::string_view text, ExprNames& names) {
    if (text.size() > kMaxExpressionLength)
        throw ExpressionError(1, "the expression is longer than " +
                                     std::to_string(kMaxExpressionLength) + " bytes");
    Expression e;
    e.text_ = std::string(text);
    // The parser keeps a view of e.text_, so the text is copied first and must not change until
    // Parse returns.
    e.root_ = Parser(e.text_, names).Parse();
    return e;
}

ExprType Expression::Type() const {
    return root_ ? root_->Type : ExprType::Null;
}

ExprValue Expression::Evaluate(const ExprValues& values) const {
    // An expression that was default-constructed or moved from has no tree. It gives null, in line
    // with Type.
    if (!root_) return std::monostate{};
    return Eval(*root_, values);
}

// Only a truth value can be true. A number such as 1 or a text such as "true" counts as false, as
// null does.
bool ExprTruth(const ExprValue& value) {
    auto* b = std::get_if<bool>(&value);
    return b && *b;
}

ExprType ExprTypeOf(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
        return ExprType::Text;
    case FieldType::Boolean:
        return ExprType::Boolean;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::SQLDateTime:
        return ExprType::Date;
    case FieldType::Graphic:
    case FieldType::Blob:
    case FieldType::Nested:
        return ExprType::Null;
    // Takes every type not listed above as a number, so a new field type that is not numeric needs
    // its own case.
    default:
        return ExprType::Number;
    }
}

ExprValue ExprValueOf(const FieldValue& value, FieldType type) {
    if (auto* s = std::get_if<std::string>(&value)) {
        // Drops the trailing blanks of a fixed-width field, so "AB  " equals "AB" in a comparison.
        // A value of blanks only becomes an empty text, not null.
        if (type == FieldType::FixedChar) {
            size_t end = s->find_last_not_of(' ');
            return end == std::string::npos ? std::string() : s->substr(0, end + 1);
        }
        return *s;
    }
    // Expressions know only doubles, which hold whole numbers exactly up to 2^53.
    if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* t = std::get_if<DateTimeValue>(&value)) return *t;
    return std::monostate{};
}

FieldValue FieldValueOf(const ExprValue& value) {
    // Works for each alternative of ExprValue by plain conversion, so a type added there must
    // convert to FieldValue or this does not build.
    return std::visit([](const auto& v) -> FieldValue { return v; }, value);
}

FieldType FieldTypeOf(ExprType type) {
    switch (type) {
    case ExprType::Text:
        return FieldType::String;
    case ExprType::Boolean:
        return FieldType::Boolean;
    case ExprType::Date:
        return FieldType::DateTime;
    // Numbers come out as Double even when the field they came from held integers. An expression
    // of type Null lands here too.
    default:
        return FieldType::Double;
    }
}

} // namespace repex
