// The built-in functions of report expressions: their names, how many
// arguments each takes, the types it accepts and returns, and how it
// computes. `if` is the one that evaluates lazily (the evaluator does it).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/expression/expression_node.h"

namespace repex {

struct ExprFunction {
    const char* Name;
    int MinArgs, MaxArgs;
    // The result's type for these arguments; throws ExpressionError at the
    // position of an argument of a type the function does not take.
    ExprType (*Check)(const ExprNode& call);
    // The arguments evaluated; NULL handling is the function's own.
    ExprValue (*Eval)(const std::vector<ExprValue>& args, const ExprValues& values,
                      const ExprNode& call);
};

// Null for a name that is no function (names match ignoring case).
const ExprFunction* FindExprFunction(std::string_view name);
// Every function, by name.
std::span<const ExprFunction> ExprFunctions();
// "abs, contains, ..." for messages.
std::string ExprFunctionList();

// Shared with the evaluator: a value as text (numbers in their shortest
// form, dates yyyy/mm/dd, with the time when there is one).
std::string ExprText(const ExprValue& value);
// Throws ExpressionError at the node's position unless `type` is one of
// the allowed ones (Null always is).
void RequireType(const ExprNode& node, std::initializer_list<ExprType> allowed, const char* what);

} // namespace repex
