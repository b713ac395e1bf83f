// The parsed form of an expression, shared by the parser and the built-in
// functions: a tree whose nodes know their type from the parse on.
#pragma once

#include <memory>
#include <vector>

#include "engine/expression/expression.h"

namespace repex {

struct ExprFunction;

struct ExprNode {
    enum class Op : uint8_t {
        Literal,
        Slot,
        Negate,
        Not,
        Add,
        Subtract,
        Multiply,
        Divide,
        Modulo,
        Concat,
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        And,
        Or,
        Call
    };
    Op Kind = Op::Literal;
    ExprType Type = ExprType::Null;
    int Position = 1; // of the operator, name or literal, in characters from 1
    ExprValue Literal;
    int Slot = 0;
    const ExprFunction* Function = nullptr;
    std::vector<std::unique_ptr<ExprNode>> Args;
};

} // namespace repex
