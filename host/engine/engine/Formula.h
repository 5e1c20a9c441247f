#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve::engine {

// A mistake in a formula, at a 1-based line and column (columns count bytes of the line).
struct FormulaError
{
    int Line = 0;
    int Column = 0;
    std::string Message;
    // "Line 3, column 14: ..."
    std::string Text() const;
};

struct Program; // the parsed statements (engine/Ast.h)

struct ParseResult
{
    std::shared_ptr<const Program> Code; // null when Errors is not empty
    std::vector<FormulaError> Errors;
};

// Parses formula text: statements ending in ";", "//" and "/* */" comments, numbers, strings in double (or
// single) quotes, operators with their precedence, AND/OR/NOT, function calls and assignments. Unknown
// functions and wrong argument counts are reported here, before anything runs.
ParseResult ParseFormula(std::string_view text);

} // namespace ticksieve::engine
