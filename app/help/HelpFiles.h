#pragma once

#include <filesystem>

namespace ticksieve {

// Where the help lives in the program folder.
// The read-me page.
inline constexpr const char* ReadmeFile = "Readme.htm";
// The folder of the HTML help pages and its start page.
inline constexpr const char* HelpFolder = "help";
inline constexpr const char* HelpStartPage = "index.html";

inline std::filesystem::path HelpContentsPath(const std::filesystem::path& programFolder)
{
    return programFolder / HelpFolder / HelpStartPage;
}

inline std::filesystem::path ReadmePath(const std::filesystem::path& programFolder)
{
    return programFolder / ReadmeFile;
}

} // namespace ticksieve
