// Report expressions: the small language of computed texts, visibility and
// conditional styles (docs/template-format.md, "Expressions"). An
// expression is parsed and type-checked once, when the template meets its
// data, against the names it may use (fields, calculations, page
// variables); it is then evaluated per record. It reads nothing but the
// values it is handed: no file, process or network access, no loops, and
// its size and nesting are bounded, so its time and memory are too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/data/data_set.h"
#include "platform/errors.h"

namespace repex {

enum class ExprType : uint8_t { Null, Number, Text, Boolean, Date };
const char* ExprTypeName(ExprType type);

// A value: NULL, a number, a text (UTF-8), a truth value or a date-time.
using ExprValue = std::variant<std::monostate, double, std::string, bool, DateTimeValue>;

// An expression that does not parse, names what it may not, mixes types or
// fails on a record (division by zero). Position counts characters of the
// expression from 1.
class ExpressionError : public Error {
public:
    ExpressionError(int position, const std::string& problem)
        : Error("at position " + std::to_string(position) + ": " + problem), position_(position),
          problem_(problem) {}
    int Position() const { return position_; }
    const std::string& Problem() const { return problem_; }

private:
    int position_;
    std::string problem_;
};

// What a name in an expression stands for: its type and the slot the
// evaluation asks its values by.
struct ExprSymbol {
    ExprType Type = ExprType::Null;
    int Slot = 0;
};

// Names the compiler asks for; nullopt for a name that is none of them.
class ExprNames {
public:
    virtual ~ExprNames() = default;
    // `name` as written, "FIELD" or "PIPELINE.FIELD".
    virtual std::optional<ExprSymbol> Resolve(std::string_view name) = 0;
};

// The values of the slots while an expression evaluates.
class ExprValues {
public:
    virtual ~ExprValues() = default;
    virtual ExprValue Value(int slot) const = 0;
    // The print date, for today().
    virtual DateTimeValue Today() const = 0;
};

struct ExprNode;

class Expression {
public:
    // Throws ExpressionError with the position of the fault.
    static Expression Compile(std::string_view text, ExprNames& names);

    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    ExprType Type() const;
    const std::string& Text() const { return text_; }
    // Throws ExpressionError (division by zero, a text grown too long, a
    // date out of range).
    ExprValue Evaluate(const ExprValues& values) const;

private:
    std::string text_;
    std::unique_ptr<ExprNode> root_;
};

// The limits that bound an expression's cost.
inline constexpr size_t kMaxExpressionLength = 4096;
inline constexpr int kMaxExpressionDepth = 64;
inline constexpr size_t kMaxExpressionText = 1 << 20; // bytes of a text value

// True where a condition holds: true, not NULL.
bool ExprTruth(const ExprValue& value);
// The type of a field's values in expressions; Null for those that have
// none (pictures, blobs, nested sets).
ExprType ExprTypeOf(FieldType type);
ExprValue ExprValueOf(const FieldValue& value, FieldType type);
// A value as a field value for printing and its field type.
FieldValue FieldValueOf(const ExprValue& value);
FieldType FieldTypeOf(ExprType type);

} // namespace repex
