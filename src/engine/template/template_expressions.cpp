/*
 * Checks expressions and attribute combinations without any data, handing a problem back as a
 * value so that the caller decides how to report it.
 */
#include "engine/template/template_expressions.h"

#include "engine/expression/expression.h"
#include "platform/quoted_excerpt.h"

namespace repex {

std::optional<ExpressionFault> TemplateExpressionFault(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return ExpressionFault{1, "is empty"};
    // Resolves each name to a default symbol, so an unknown name is not a fault here.
    struct AnyName : ExprNames {
        std::optional<ExprSymbol> Resolve(std::string_view) override { return ExprSymbol{}; }
    } anyName;
    try {
        Expression::Compile(text, anyName);
    } catch (const ExpressionError& fault) {
        return ExpressionFault{fault.Position(), fault.what()};
    }
    return std::nullopt;
}

std::string TemplateExpressionMessage(const std::string& attribute, std::string_view text,
                                      const ExpressionFault& fault) {
    // Matches the wording TemplateExpressionFault gives a blank text; change both together. The
    // excerpt is left out, as there is nothing to quote.
    if (fault.Problem == "is empty") return attribute + " is empty";
    return attribute + " " + QuotedExcerpt(text, 60) + ": " + fault.Problem;
}

std::optional<std::string> ConditionalStyleProblem(const ConditionalStyle& when) {
    const bool style = when.FontColor || when.Color || when.FontStyle;
    if (when.When.empty() && style)
        return "styleFontColor, styleColor and styleFontStyle need the condition styleWhen";
    if (!when.When.empty() && !style)
        return "styleWhen needs a style to give: styleFontColor, styleColor or styleFontStyle";
    return std::nullopt;
}

std::optional<std::string> FieldAndExpressionProblem(const ComponentTemplate& c, bool fieldGiven) {
    // fieldGiven catches field="" beside an expression, which the empty c.Field alone would not
    // show.
    if (!c.Expression.empty() && (fieldGiven || !c.Field.empty()))
        return "give field or expression, not both";
    return std::nullopt;
}

} // namespace repex
