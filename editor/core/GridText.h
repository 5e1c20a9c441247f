#pragma once

#include <string>

namespace ticksieve {

// A line appended by AND or OR that waits for its condition: "AND " or "OR ".
bool IsConnectorLine(const std::string& text);

// The text of a line being edited: connector, a blank after it except on the
// first line, then the condition with its brackets.
std::string EditedLineText(const std::string& gridOperator, int line, int leftBrackets, int rightBrackets,
                           const std::string& sentence);

// The line without its leading "AND " or "OR " (for a condition that became the first).
std::string WithoutConnector(const std::string& text);

// The text without leading and trailing spaces.
std::string TrimmedSpaces(const std::string& text);

} // namespace ticksieve
