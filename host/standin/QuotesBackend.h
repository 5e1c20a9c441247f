#pragma once
// What the stand-in host needs from a quotes database and a formula engine. The host
// works without one (it then shows the formula and settings only); the engine plugs in here.

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ticksieve::standin {

struct AnalysisSettings
{
    bool Scan = false; // Explore otherwise
    QString FormulaPath;
    QString FormulaText;
    int ApplyTo = 0;   // 0 all symbols, 1 the current symbol
    int RangeMode = 0; // 0 all bars, 1 last n bars, 2 last n days
    int RangeN = 1;
};

class QuotesBackend
{
public:
    virtual ~QuotesBackend() = default;
    // Opens the database of `folder`; with `createDemo` a folder without one first receives the
    // demo database. Returns an error text, empty on success.
    virtual QString Open(const std::filesystem::path& folder, bool createDemo) = 0;
    // One line about the open database for the host's window.
    virtual QString Summary() = 0;
    // Names of markets (0), groups (1), sectors (2), industries (3) or watchlists (4); empty optional
    // when the backend has no database.
    virtual std::optional<std::vector<std::string>> CategoryNames(int category) = 0;
    // Runs the analysis over the open database; returns a widget showing the result, or null.
    virtual QWidget* RunAnalysis(QWidget* parent, const AnalysisSettings& settings) = 0;
    // Quote files into the open database (a dialog of the backend's own); false when it has none.
    virtual bool CanImport() const { return false; }
    virtual void Import(QWidget* /*parent*/) {}
};

// The formula engine's backend when the host is built with it, else one without a database.
std::unique_ptr<QuotesBackend> CreateQuotesBackend();

} // namespace ticksieve::standin
