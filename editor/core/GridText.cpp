#include "GridText.h"

#include "Formula.h"

namespace ticksieve {

bool IsConnectorLine(const std::string& text)
{
    return text.size() == 3 || text.size() == 4;
}

std::string EditedLineText(const std::string& gridOperator, int line, int leftBrackets, int rightBrackets,
                           const std::string& sentence)
{
    return gridOperator + (line == 0 ? "" : " ") + BracketText(leftBrackets, "L") + sentence +
           BracketText(rightBrackets, "R");
}

std::string WithoutConnector(const std::string& text)
{
    for (const std::string prefix : {"AND ", "OR "})
        if (text.starts_with(prefix))
            return text.substr(prefix.size());
    return text;
}

std::string TrimmedSpaces(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace ticksieve
