#pragma once
// Running the screen in the host: the formula file, its comment header and the calls.

#include "BrokerApp.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ticksieve {

class MainWindowPort;

inline constexpr const char* kFormulaFileName = "Unnamed.afl";

// The host's formula folder: "Formulas" for host version 4.7 and later, "AFL" before, in the
// folder that holds the program folder. The version is read from its first three characters;
// an empty optional when they do not read as a number.
std::optional<std::filesystem::path> FormulaFolderFor(const std::filesystem::path& programFolder,
                                                      const std::string& version);

// "/* Create date: <today>" CR LF, each grid line followed by a space, "*/" CR LF CR LF.
std::string CommentHeader(const std::string& today, const std::vector<std::string>& gridLines);

// The text as it goes into a file: CR LF line ends throughout.
std::string WithCrLf(const std::string& text);

enum class RunOutcome
{
    NothingToRun, // the formula box is empty
    Ran,          // every call was made
    Stopped,      // a step failed; the steps before it stay done
};

struct RunReport
{
    RunOutcome Outcome = RunOutcome::NothingToRun;
    std::filesystem::path FormulaFile;
    std::string Failure; // what stopped the run (never shown to the user)
};

// Writes the formula file and has the host load and run it. A failing step ends the run silently.
// The formula file goes to the host's formula folder, or, when that cannot be written and the user has
// a folder of their own (perUserFolder), to "Formulas" there.
RunReport RunFormula(BrokerApplication* broker, const std::filesystem::path& programFolder, MainWindowPort& window,
                     const std::filesystem::path& perUserFolder = {});

// A path as UTF-8 text, the program's own text form on every system.
std::string PathText(const std::filesystem::path& path);

// The comment header and the formula, as the Copy command puts them on the clipboard.
std::string CopyText(MainWindowPort& window);

} // namespace ticksieve
