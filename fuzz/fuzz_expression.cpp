// Fuzzes the report expressions: the input is compiled against a few names
// of every type (BALANCE a number, NAME a text, DUE a date, PAID a truth
// value, NOTE always NULL) and, when it compiles, evaluated once. Any input
// either works or fails with an ExpressionError; the bounds on size, depth
// and text keep every run short.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/data/field_value_parser.h"
#include "engine/expression/expression.h"

namespace {

using namespace repex;

struct Names : ExprNames {
    std::optional<ExprSymbol> Resolve(std::string_view name) override {
        static const std::pair<const char*, ExprType> kNames[] = {
            {"BALANCE", ExprType::Number}, {"NAME", ExprType::Text}, {"DUE", ExprType::Date},
            {"PAID", ExprType::Boolean},   {"NOTE", ExprType::Null}, {"pageNo", ExprType::Number},
        };
        for (int i = 0; i < 6; ++i)
            if (name == kNames[i].first) return ExprSymbol{kNames[i].second, i};
        return std::nullopt;
    }
};

struct Values : ExprValues {
    ExprValue Value(int slot) const override {
        switch (slot) {
        case 0:
            return -1234.5;
        case 1:
            return std::string("Kälte Technik KG");
        case 2:
            return MakeDateTime(2026, 3, 3, 0, 0, 0, 0);
        case 3:
            return true;
        case 5:
            return 2.0;
        default:
            return std::monostate{};
        }
    }
    DateTimeValue Today() const override { return MakeDateTime(2026, 4, 1, 0, 0, 0, 0); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Names names;
    try {
        Expression e = Expression::Compile(text, names);
        e.Evaluate(Values{});
    } catch (const ExpressionError&) {
    }
    return 0;
}
