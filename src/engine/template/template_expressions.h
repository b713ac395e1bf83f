// The checks a template's expressions and conditional styles get when it is
// loaded, for the loader and for the designer's property panel alike, so a
// value the panel takes loads again: the expression's grammar, functions
// and the types of its literals (the names it uses are typed when the
// template meets its data), and the rules between styleWhen and its style.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/template/report_template.h"

namespace repex {

struct ExpressionFault {
    int Position = 1; // in characters of the expression, from 1
    std::string Problem;
};

// nullopt for an expression the loader takes; an empty one is a fault.
std::optional<ExpressionFault> TemplateExpressionFault(std::string_view text);

// The loader's message for a fault of the attribute's expression:
// `visibleWhen "AMOUNT >": at position 9: the expression ends where ...`.
std::string TemplateExpressionMessage(const std::string& attribute, std::string_view text,
                                      const ExpressionFault& fault);

// A condition without a style, or a style without its condition.
std::optional<std::string> ConditionalStyleProblem(const ConditionalStyle& style);

// A DB text or memo takes a field or an expression, not both (fieldGiven:
// the file gives the field, even empty).
std::optional<std::string> FieldAndExpressionProblem(const ComponentTemplate& c,
                                                     bool fieldGiven = false);

} // namespace repex
