#include "FormulaRun.h"

#include "AtomicFile.h"
#include "Cp1252.h"
#include "ShellPorts.h"
#include "TextRoutines.h"
#include "UserFolders.h"

#include <charconv>
#include <system_error>

namespace ticksieve {
namespace {

std::optional<double> LeadingNumber(const std::string& version)
{
    const std::string head = version.substr(0, 3);
    double value = 0;
    const char* end = head.data() + head.size();
    auto [ptr, ec] = std::from_chars(head.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || head.empty())
        return std::nullopt;
    return value;
}

void WriteFormulaFile(const std::filesystem::path& file, const std::string& utf8)
{
    const auto bytes = EncodeCp1252(utf8);
    if (!bytes)
        throw std::runtime_error("The formula holds characters the formula file cannot hold.");
    auto outcome = ReplaceFileAtomically(file, *bytes, "~Unnamed.afl.tmp");
    if (outcome.Ok)
        return;
    // The host's formula folder may not exist yet: create it and write once more.
    std::error_code error;
    if (!std::filesystem::is_directory(file.parent_path(), error)) {
        std::filesystem::create_directories(file.parent_path(), error);
        outcome = ReplaceFileAtomically(file, *bytes, "~Unnamed.afl.tmp");
    }
    if (!outcome.Ok)
        throw std::runtime_error("The formula file cannot be written: " + outcome.Error);
}

} // namespace

std::optional<std::filesystem::path> FormulaFolderFor(const std::filesystem::path& programFolder,
                                                      const std::string& version)
{
    const auto number = LeadingNumber(version);
    if (!number)
        return std::nullopt;
    // The program folder sits inside the host's folder; its parent is the host's folder,
    // whatever the program folder is called.
    std::filesystem::path folder = programFolder;
    if (!folder.has_filename())
        folder = folder.parent_path();
    // Compared in tenths so that 4.7 read from text is never just below 4.7.
    const bool formulas = *number * 10 >= 47 - 1e-9;
    return folder.parent_path() / (formulas ? "Formulas" : "AFL");
}

std::string CommentHeader(const std::string& today, const std::vector<std::string>& gridLines)
{
    std::string header = "/* Create date: " + today + "\r\n";
    for (const auto& line : gridLines)
        header += line + " ";
    header += "*/\r\n\r\n";
    return header;
}

std::string WithCrLf(const std::string& text)
{
    return WithCrLfLineEnds(text);
}

std::string PathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string CopyText(MainWindowPort& window)
{
    return CommentHeader(window.Today(), window.GridLines()) + WithCrLf(window.FormulaText());
}

RunReport RunFormula(BrokerApplication* broker, const std::filesystem::path& programFolder, MainWindowPort& window,
                     const std::filesystem::path& perUserFolder)
{
    RunReport report;
    const std::string formula = window.FormulaText();
    if (formula.empty())
        return report;
    try {
        if (broker == nullptr)
            throw BrokerError(kBrokerNotRunning, "The host's automation object was not created.");
        const auto folder = FormulaFolderFor(programFolder, broker->Version());
        if (!folder)
            throw std::runtime_error("The host's version does not read as a number.");
        report.FormulaFile = *folder / kFormulaFileName;
        if (!perUserFolder.empty()) {
            const FolderChoice chosen = ChooseFormulaFolder(*folder, perUserFolder);
            if (!chosen.Problem.empty())
                throw std::runtime_error(chosen.Problem);
            report.FormulaFile = chosen.Folder / kFormulaFileName;
        }

        std::string text = WithCrLf(formula);
        if (window.IncludeComments())
            text = CommentHeader(window.Today(), window.GridLines()) + text;
        WriteFormulaFile(report.FormulaFile, text);

        BrokerAnalysis& analysis = broker->Analysis();
        analysis.LoadFormula(PathText(report.FormulaFile));
        analysis.ClearFilters();
        // The symbol filter is part of the formula, so the host runs over all tickers then.
        analysis.SetApplyTo(window.SelectedApplyToButton() == 1 ? 1 : 0);
        const auto range = window.SelectedRangeButton();
        if (range == 0) {
            analysis.SetRangeMode(0);
        } else if (range == 1 || range == 2) {
            analysis.SetRangeMode(*range);
            analysis.SetRangeN(window.ScanRangeNumber());
        } else {
            analysis.SetRangeMode(1);
            analysis.SetRangeN(1);
        }
        window.ProcessPendingEvents();
        if (window.MinimiseOnScan())
            window.Minimise();
        if (window.ExploreSelected())
            analysis.Explore();
        else
            analysis.Scan();
        report.Outcome = RunOutcome::Ran;
    } catch (const std::exception& e) {
        report.Outcome = RunOutcome::Stopped;
        report.Failure = e.what();
    }
    return report;
}

} // namespace ticksieve
