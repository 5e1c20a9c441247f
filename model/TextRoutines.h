#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// The pieces of a text between separators (";" unless told), untrimmed; "" gives one empty piece.
std::vector<std::string> SplitFields(std::string_view text, char separator = ';');

// Every apostrophe doubled, for names placed inside AFL text literals of the filter term.
std::string DoubleApostrophes(std::string_view text);

// The text without leading and trailing spaces (tabs and line ends are kept).
std::string TrimSpaces(std::string_view text);

// The text with CR LF line ends throughout, as the program's files hold text: each LF, CR or CR LF
// becomes CR LF.
std::string WithCrLfLineEnds(std::string_view text);

} // namespace ticksieve
