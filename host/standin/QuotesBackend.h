#pragma once
// What the stand-in host needs from a quotes database and a formula engine. The host
// works without one (it then shows the formula and settings only); the engine plugs in here.

#include <QString>
#include <QStringList>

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
    QString CurrentSymbol; // the symbol selected in the host; the first symbol when empty
};

// One line of the host's symbol list: the ticker, its full name and the names of its categories.
struct SymbolEntry
{
    QString Ticker;
    QString Name;
    QString Market;
    QString Group;
    QString Sector;
    QString Industry;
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

    // The symbols of the open database in ticker order (none without a database).
    virtual std::vector<SymbolEntry> Symbols() { return {}; }
    // Watchlists: names by number ("" for a free number) and members. The edits return an error text, empty when
    // done; `changed` receives the new list's number, or how many members were added or removed.
    virtual bool HasWatchLists() const { return false; }
    virtual QStringList WatchListNames() { return {}; }
    virtual QStringList WatchListMembers(int /*list*/) { return {}; }
    virtual QString CreateWatchList(const QString& /*name*/, int* /*number*/) { return NoDatabase(); }
    virtual QString RenameWatchList(int /*list*/, const QString& /*name*/) { return NoDatabase(); }
    virtual QString DeleteWatchList(int /*list*/) { return NoDatabase(); }
    virtual QString ChangeWatchList(int /*list*/, const QStringList& /*tickers*/, bool /*add*/, int* /*changed*/)
    {
        return NoDatabase();
    }
    // Adds the tickers of a file (one a line) to the list of that name, creating it; `report` says what was done.
    virtual QString ImportWatchList(const QString& /*name*/, const QString& /*file*/, QString* /*report*/)
    {
        return NoDatabase();
    }

    // A price chart for the host's window (null when the backend has none) and the symbol it shows.
    virtual QWidget* CreateChart(QWidget* /*parent*/) { return nullptr; }
    virtual void ShowChart(QWidget* /*chart*/, const QString& /*ticker*/) {}

protected:
    static QString NoDatabase() { return QStringLiteral("No quotes database is open."); }
};

// The formula engine's backend when the host is built with it, else one without a database.
std::unique_ptr<QuotesBackend> CreateQuotesBackend();

} // namespace ticksieve::standin
