/*
 * Holds the built-in functions of report expressions in one constant table and finds them by name.
 * A call is handled in two stages: its Check reads the argument types off the parsed node and
 * gives the result type or throws, and its Eval then computes from the evaluated arguments. The
 * Eval functions index the arguments and unpack them with std::get, so they rely on an argument
 * count within the table's range and on Check having passed. Check lets NULL stand for any type,
 * so handling it falls to each Eval. Nothing here keeps state between calls.
 */
#include "engine/expression/expression_functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/data/display_format.h"
#include "engine/data/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/text_case.h"

namespace repex {

namespace {

using Args = std::vector<ExprValue>;
// A double, so that DaysBetween divides with a fraction to floor; Today casts it back for an
// integer remainder.
constexpr double kMsPerDay = 86400000.0;

bool IsNull(const ExprValue& v) {
    return std::holds_alternative<std::monostate>(v);
}
// The guard for functions where one NULL argument makes the result NULL. It has to run before Num
// or Str, whose std::get throws std::bad_variant_access on a NULL.
bool AnyNull(const Args& a) {
    for (const ExprValue& v : a)
        if (IsNull(v)) return true;
    return false;
}
double Num(const ExprValue& v) {
    return std::get<double>(v);
}
const std::string& Str(const ExprValue& v) {
    return std::get<std::string>(v);
}

// Type checks.
ExprType Numbers(const ExprNode& n) {
    for (const auto& a : n.Args)
        RequireType(*a, {ExprType::Number}, n.Function->Name);
    return ExprType::Number;
}
ExprType TextsToText(const ExprNode& n) {
    for (const auto& a : n.Args)
        RequireType(*a, {ExprType::Text}, n.Function->Name);
    return ExprType::Text;
}
ExprType TextsToBoolean(const ExprNode& n) {
    // Called for its type checks; the Text it returns is dropped and the real result type given
    // below. TextToNumber and NumbersToDate reuse a check the same way.
    TextsToText(n);
    return ExprType::Boolean;
}
ExprType TextToNumber(const ExprNode& n) {
    TextsToText(n);
    return ExprType::Number;
}
// A text, then numbers.
ExprType TextAndNumbers(const ExprNode& n) {
    RequireType(*n.Args[0], {ExprType::Text}, n.Function->Name);
    for (size_t i = 1; i < n.Args.size(); ++i)
        RequireType(*n.Args[i], {ExprType::Number}, n.Function->Name);
    return ExprType::Text;
}
// Checks every argument, not just one, because daysBetween takes two dates through it.
ExprType DateToNumber(const ExprNode& n) {
    for (const auto& a : n.Args)
        RequireType(*a, {ExprType::Date}, n.Function->Name);
    return ExprType::Number;
}
ExprType NumbersToDate(const ExprNode& n) {
    Numbers(n);
    return ExprType::Date;
}
ExprType NoArgsDate(const ExprNode&) {
    return ExprType::Date;
}
ExprType AnyToText(const ExprNode&) {
    return ExprType::Text;
}
ExprType AnyToBoolean(const ExprNode&) {
    return ExprType::Boolean;
}
// Arguments of one type (or NULL); the result has it.
ExprType SameType(const ExprNode& n, size_t from) {
    ExprType t = ExprType::Null;
    // Starting at `from` lets IfCheck leave out the condition. NULL arguments neither set nor
    // break the common type, so (NULL, Number, NULL) gives Number, and arguments that are all NULL
    // give Null.
    for (size_t i = from; i < n.Args.size(); ++i) {
        ExprType a = n.Args[i]->Type;
        if (a == ExprType::Null) continue;
        if (t != ExprType::Null && a != t)
            throw ExpressionError(n.Args[i]->Position,
                                  std::string(n.Function->Name) + "() has " + ExprTypeName(t) +
                                      " and " + ExprTypeName(a) + " where one type is needed");
        t = a;
    }
    return t;
}
ExprType IfCheck(const ExprNode& n) {
    RequireType(*n.Args[0], {ExprType::Boolean}, "if");
    return SameType(n, 1);
}
ExprType AllSame(const ExprNode& n) {
    return SameType(n, 0);
}
ExprType MinMaxCheck(const ExprNode& n) {
    ExprType t = SameType(n, 0);
    // Order has no branch for booleans and would fail on them while the report runs, so they are
    // refused here. Arguments that are all NULL pass, and the result is then NULL.
    if (t == ExprType::Boolean)
        throw ExpressionError(n.Position,
                              std::string(n.Function->Name) + "() takes numbers, texts or dates");
    return t;
}
ExprType FormatCheck(const ExprNode& n) {
    // A format that is itself computed passes with its type alone checked; its text is tested in
    // Format once the value is known.
    RequireType(*n.Args[1], {ExprType::Text}, "format");
    // A literal format is checked now, as a display format is at load.
    if (auto* f = std::get_if<std::string>(&n.Args[1]->Literal))
        if (auto problem = DisplayFormatProblem(*f))
            throw ExpressionError(n.Args[1]->Position, *problem);
    return ExprType::Text;
}

// Characters of UTF-8 text.
std::vector<size_t> CharStarts(const std::string& s) {
    // Byte offsets where characters begin. UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so the two bytes C3 A9 count as one character. A letter followed by a combining
    // mark counts as two.
    std::vector<size_t> at;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
    return at;
}
// Characters [from, from+count) of s, clamped.
std::string Chars(const std::string& s, double from, double count) {
    std::vector<size_t> at = CharStarts(s);
    double n = static_cast<double>(at.size());
    // Works in doubles until both ends are clamped, so that a huge or negative argument never
    // reaches the cast to size_t. With "hello", from 1 and count 3, n is 5, a is 1 and b is 4,
    // giving "ell". The lower bound a on b turns a negative count into an empty text.
    double a = std::clamp(std::floor(from), 0.0, n);
    double b = std::clamp(std::floor(from) + std::floor(count), a, n);
    // `at` has no entry for the position after the last character, so that one maps to the text's
    // size in bytes.
    size_t begin = a >= n ? s.size() : at[static_cast<size_t>(a)];
    size_t end = b >= n ? s.size() : at[static_cast<size_t>(b)];
    return s.substr(begin, end - begin);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Negative digits round left of the
// decimal point: 1234 with -2 is scaled to 12.34, rounded to 12 and scaled back to 1200. Should
// the scaling overflow to infinity, x comes back unchanged.
double RoundHalfAway(double x, double digits) {
    double d = std::clamp(std::floor(digits), -15.0, 15.0);
    double scale = std::pow(10.0, d);
    double r = std::round(x * scale) / scale;
    return std::isfinite(r) ? r : x;
}

ExprValue Abs(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return std::fabs(Num(a[0]));
}
ExprValue Round(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return RoundHalfAway(Num(a[0]), a.size() > 1 ? Num(a[1]) : 0);
}
ExprValue Trunc(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return std::trunc(Num(a[0]));
}
ExprValue Floor(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return std::floor(Num(a[0]));
}
ExprValue Ceiling(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return std::ceil(Num(a[0]));
}
// Negative, zero or positive, like compare(). Both values must be of one type and not NULL, which
// MinMaxCheck and the tests in Min and Max see to. Texts compare byte by byte, so case matters.
int Order(const ExprValue& a, const ExprValue& b) {
    if (auto* x = std::get_if<double>(&a)) return *x < Num(b) ? -1 : *x > Num(b);
    if (auto* x = std::get_if<std::string>(&a)) return x->compare(Str(b));
    auto x = std::get<DateTimeValue>(a), y = std::get<DateTimeValue>(b);
    return x < y ? -1 : x > y;
}
ExprValue Min(const Args& a, const ExprValues&, const ExprNode&) {
    // `best` starts as NULL, so NULL arguments are passed over and the result is NULL only when
    // all of them are. On a tie the earlier argument stays.
    ExprValue best;
    for (const ExprValue& v : a)
        if (!IsNull(v) && (IsNull(best) || Order(v, best) < 0)) best = v;
    return best;
}
ExprValue Max(const Args& a, const ExprValues&, const ExprNode&) {
    ExprValue best;
    for (const ExprValue& v : a)
        if (!IsNull(v) && (IsNull(best) || Order(v, best) > 0)) best = v;
    return best;
}
ExprValue Len(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return static_cast<double>(CharStarts(Str(a[0])).size());
}
ExprValue Upper(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return ToUpperText(Str(a[0]));
}
ExprValue Lower(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return ToLowerText(Str(a[0]));
}
ExprValue Trim(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    const std::string& s = Str(a[0]);
    size_t b = s.find_first_not_of(" \t\r\n");
    // A text of nothing but blanks becomes an empty text, not NULL. Past this point a non-blank
    // character exists, so find_last_not_of below cannot fail.
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
ExprValue Left(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return Chars(Str(a[0]), 0, Num(a[1]));
}
ExprValue Right(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    double n = static_cast<double>(CharStarts(Str(a[0])).size());
    // The count is clamped first, so that asking for more than there is starts at 0 and gives the
    // whole text. For "hello" and 2, n - count is 3 and the result is "lo".
    double count = std::clamp(std::floor(Num(a[1])), 0.0, n);
    return Chars(Str(a[0]), n - count, count);
}
ExprValue Mid(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    double start = Num(a[1]) - 1; // 1 is the first character
    // Without a count, one larger than any text stands in for "to the end".
    double count = a.size() > 2 ? Num(a[2]) : 1e18;
    // Positions before the first character use up the count without giving text. mid("hello", -1,
    // 4) has start -2, so count falls to 2 and the result is "he".
    if (start < 0) {
        count += start;
        start = 0;
    }
    return Chars(Str(a[0]), start, std::max(count, 0.0));
}
ExprValue Contains(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return Str(a[0]).find(Str(a[1])) != std::string::npos;
}
ExprValue StartsWithFn(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    // With a start of 0, rfind tries the first position alone instead of searching the whole text.
    return Str(a[0]).rfind(Str(a[1]), 0) == 0;
}
ExprValue Replace(const Args& a, const ExprValues&, const ExprNode& n) {
    if (AnyNull(a)) return {};
    std::string s = Str(a[0]);
    const std::string& what = Str(a[1]);
    const std::string& with = Str(a[2]);
    // An empty search text matches everywhere without moving `from` forward, so the loop below
    // would not advance.
    if (what.empty()) return s;
    std::string out;
    size_t from = 0;
    // Goes left to right over the source and does not look again at what it inserted:
    // replace("aaa", "aa", "b") gives "ba". The size is tested after each match, so a runaway
    // replacement stops early.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, from)) {
        out.append(s, from, at - from);
        out += with;
        from = at + what.size();
        if (out.size() > kMaxExpressionText)
            throw ExpressionError(n.Position, "the text grows past " +
                                                  std::to_string(kMaxExpressionText) + " bytes");
    }
    out.append(s, from);
    return out;
}
// No NULL guard: ExprText turns NULL into an empty text.
ExprValue Str_(const Args& a, const ExprValues&, const ExprNode&) {
    return ExprText(a[0]);
}
ExprValue Number(const Args& a, const ExprValues&, const ExprNode& n) {
    if (AnyNull(a)) return {};
    std::string s = Str(a[0]);
    size_t b = s.find_first_not_of(' ');
    // A blank text is NULL rather than an error. Only spaces are trimmed, so a tab makes the text
    // invalid.
    if (b == std::string::npos) return {};
    s = s.substr(b, s.find_last_not_of(' ') - b + 1);
    double v = 0;
    // std::from_chars does not accept a leading plus, so one is stepped over.
    const char* p = s.data() + (!s.empty() && s[0] == '+');
    auto [end, ec] = std::from_chars(p, s.data() + s.size(), v);
    // The whole text must be used up, which refuses "12x". The finite test is needed because
    // from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        throw ExpressionError(n.Position, "\"" + s + "\" is not a number");
    return v;
}
ExprValue Format(const Args& a, const ExprValues&, const ExprNode& n) {
    // Unlike the functions that pass NULL on, a NULL value formats as an empty text, and a NULL
    // format falls back to the value's plain text.
    if (IsNull(a[0])) return std::string();
    if (IsNull(a[1])) return ExprText(a[0]);
    // FormatCheck could test literal formats alone, so a computed one is tested here.
    if (auto problem = DisplayFormatProblem(Str(a[1])))
        throw ExpressionError(n.Args[1]->Position, *problem);
    FieldType type = std::holds_alternative<DateTimeValue>(a[0]) ? FieldType::DateTime
                     : std::holds_alternative<bool>(a[0])        ? FieldType::Boolean
                     : std::holds_alternative<double>(a[0])      ? FieldType::Double
                                                                 : FieldType::String;
    return FormatValue(FieldValueOf(a[0]), type, Str(a[1]));
}
ExprValue IsNullFn(const Args& a, const ExprValues&, const ExprNode&) {
    return IsNull(a[0]);
}
ExprValue IfNull(const Args& a, const ExprValues&, const ExprNode&) {
    return IsNull(a[0]) ? a[1] : a[0];
}
ExprValue If(const Args&, const ExprValues&, const ExprNode&) {
    return {}; // evaluated lazily by the evaluator
}
ExprValue Today(const Args&, const ExprValues& v, const ExprNode&) {
    int64_t ms = v.Today().Milliseconds;
    int64_t day = static_cast<int64_t>(kMsPerDay);
    // Goes back to midnight with a remainder that is never negative, since % keeps the sign of ms.
    // For ms = -1 the remainder is 86399999 and the result -86400000, the start of that day; plain
    // % would give 0, the next one.
    return DateTimeValue{ms - ((ms % day) + day) % day};
}
CivilTime Civil(const ExprValue& v) {
    return SplitDateTime(std::get<DateTimeValue>(v));
}
ExprValue Year(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return static_cast<double>(Civil(a[0]).Year);
}
ExprValue Month(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return static_cast<double>(Civil(a[0]).Month);
}
ExprValue Day(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    return static_cast<double>(Civil(a[0]).Day);
}
ExprValue Date(const Args& a, const ExprValues&, const ExprNode& n) {
    if (AnyNull(a)) return {};
    double y = Num(a[0]), m = Num(a[1]), d = Num(a[2]);
    // The ranges are tested before the casts to int below, because converting a double that does
    // not fit is undefined. NaN is refused too, since it differs from its own floor.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || y != std::floor(y) ||
        m != std::floor(m) || d != std::floor(d))
        throw ExpressionError(n.Position, "date() needs a year 1 to 9999, a month 1 to 12 and a "
                                          "day 1 to 31");
    DateTimeValue v = MakeDateTime(int(y), int(m), 1);
    // Days are added to the first of the month, so a day past the month's end runs into the next:
    // date(2023, 2, 30) is 2 March 2023.
    return DateTimeValue{v.Milliseconds + static_cast<int64_t>(d - 1) * 86400000LL};
}
ExprValue DaysBetween(const Args& a, const ExprValues&, const ExprNode&) {
    if (AnyNull(a)) return {};
    // Each side is cut to its day first, so calendar days are counted, not spans of 24 hours:
    // 23:00 to 01:00 the next morning is 1. The result is negative when the second date is
    // earlier.
    auto day = [](const ExprValue& v) {
        return std::floor(double(std::get<DateTimeValue>(v).Milliseconds) / kMsPerDay);
    };
    return day(a[1]) - day(a[0]);
}

// Each row gives name, least and most arguments, Check and Eval. The Evals index up to the least
// count without testing, so lowering it needs a change there too; optional arguments are tested by
// size, as in Round and Mid. Lookup does not depend on the alphabetical order, but
// ExprFunctionList shows it.
constexpr ExprFunction kFunctions[] = {
    {"abs", 1, 1, Numbers, Abs},
    {"ceiling", 1, 1, Numbers, Ceiling},
    {"contains", 2, 2, TextsToBoolean, Contains},
    {"date", 3, 3, NumbersToDate, Date},
    {"day", 1, 1, DateToNumber, Day},
    {"daysBetween", 2, 2, DateToNumber, DaysBetween},
    {"floor", 1, 1, Numbers, Floor},
    {"format", 2, 2, FormatCheck, Format},
    {"if", 3, 3, IfCheck, If},
    {"ifNull", 2, 2, AllSame, IfNull},
    {"isNull", 1, 1, AnyToBoolean, IsNullFn},
    {"left", 2, 2, TextAndNumbers, Left},
    {"len", 1, 1, TextToNumber, Len},
    {"lower", 1, 1, TextsToText, Lower},
    {"max", 2, 8, MinMaxCheck, Max},
    {"mid", 2, 3, TextAndNumbers, Mid},
    {"min", 2, 8, MinMaxCheck, Min},
    {"month", 1, 1, DateToNumber, Month},
    {"number", 1, 1, TextToNumber, Number},
    {"replace", 3, 3, TextsToText, Replace},
    {"right", 2, 2, TextAndNumbers, Right},
    {"round", 1, 2, Numbers, Round},
    {"startsWith", 2, 2, TextsToBoolean, StartsWithFn},
    {"str", 1, 1, AnyToText, Str_},
    {"today", 0, 0, NoArgsDate, Today},
    {"trim", 1, 1, TextsToText, Trim},
    {"trunc", 1, 1, Numbers, Trunc},
    {"upper", 1, 1, TextsToText, Upper},
    {"year", 1, 1, DateToNumber, Year},
};

} // namespace

// Returns a pointer into the constant table, so it stays valid for the whole run and must not be
// freed.
const ExprFunction* FindExprFunction(std::string_view name) {
    for (const ExprFunction& f : kFunctions)
        if (EqualsIgnoringCase(name, f.Name)) return &f;
    return nullptr;
}

std::span<const ExprFunction> ExprFunctions() {
    return kFunctions;
}

std::string ExprFunctionList() {
    std::string s;
    for (const ExprFunction& f : kFunctions)
        s += (s.empty() ? "" : ", ") + std::string(f.Name);
    return s;
}

std::string ExprText(const ExprValue& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* d = std::get_if<double>(&value)) return FormatValue(*d, FieldType::Double, "");
    if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (auto* t = std::get_if<DateTimeValue>(&value)) {
        // A date without a time of day prints without one. The price is that a value of exactly
        // 00:00:00 loses its time as well.
        bool midnight = t->Milliseconds % 86400000 == 0;
        return FormatValue(*t, midnight ? FieldType::Date : FieldType::DateTime, "");
    }
    return {};
}

void RequireType(const ExprNode& node, std::initializer_list<ExprType> allowed, const char* what) {
    // A NULL literal is accepted wherever a value is, so passing this check does not promise a
    // value at run time.
    if (node.Type == ExprType::Null) return;
    for (ExprType t : allowed)
        if (node.Type == t) return;
    std::string want;
    for (ExprType t : allowed)
        want += (want.empty() ? "" : " or ") + std::string(ExprTypeName(t));
    throw ExpressionError(node.Position, std::string(what) + " needs " + want + ", not " +
                                             ExprTypeName(node.Type));
}

} // namespace repex
