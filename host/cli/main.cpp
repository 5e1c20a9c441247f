// broker-standin-cli: runs explorations and scans of the stand-in host from scripts, imports quotes and creates
// the demo database.
#include "engine/AnalysisRunner.h"
#include "engine/AsciiImport.h"
#include "engine/DemoDatabase.h"
#include "engine/WatchLists.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace ticksieve::engine;

namespace {

const char* const kUsage = R"(Usage:
  broker-standin-cli --database DIR --explore FORMULA.afl [options]   print the exploration as CSV
  broker-standin-cli --database DIR --scan FORMULA.afl [options]      print the Buy/Sell signals as CSV
  broker-standin-cli --database DIR --import FILE|FOLDER [import options]
  broker-standin-cli --database DIR --import-symbols FILE             names, markets, groups, sectors, industries
  broker-standin-cli --database DIR --import-watchlist NAME FILE      add the tickers of FILE (one a line) to the
                                                                      watchlist NAME, creating it when there is none
  broker-standin-cli --create-demo DIR                                create the synthetic demo database
  broker-standin-cli --database DIR --list-symbols

Analysis options:
  --apply-to 0|1       0 all symbols (default), 1 the symbol given by --symbol
  --symbol TICKER      the current symbol for --apply-to 1
  --range 0|1|2        0 all quotes (default), 1 the last n bars, 2 the last n days
  --n N                n for --range 1 and 2 (default 1)
  --threads N          worker threads (default: all hardware threads)
Import options:
  --columns LIST       column order of files without a header, e.g. Ticker,Date,Open,High,Low,Close,Volume,OpenInt
                       (Skip for a column to ignore)
  --date-order auto|ymd|dmy|mdy
  --separator ,|;|tab
  --no-adjust          keep the prices as they are in files with an adjusted close (by default open, high, low
                       and close are multiplied by adjusted close / close and the volume divided by it)
)";

int Fail(const std::string& message, int code = 2)
{
    std::cerr << "broker-standin-cli: " << message << "\n";
    return code;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool ParseColumns(const std::string& list, std::vector<ImportColumn>& out)
{
    static const std::map<std::string, ImportColumn> names = {
        {"ticker", ImportColumn::Ticker}, {"date", ImportColumn::BarDate},    {"open", ImportColumn::Open},
        {"high", ImportColumn::High},     {"low", ImportColumn::Low},         {"close", ImportColumn::Close},
        {"volume", ImportColumn::Volume}, {"openint", ImportColumn::OpenInt}, {"skip", ImportColumn::Skip},
    };
    out.clear();
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ',')) {
        for (char& c : item) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        auto it = names.find(item);
        if (it == names.end()) {
            return false;
        }
        out.push_back(it->second);
    }
    return !out.empty();
}

// The command line as "--key value" pairs; --list-symbols and --no-adjust stand alone ("1"), --import-watchlist
// takes a name and a file (the file as --watchlist-file).
class Options
{
public:
    bool Has(const std::string& key) const { return values_.count(key) > 0; }
    // Empty when the option is not given.
    std::string Value(const std::string& key) const
    {
        const auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second;
    }
    void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    // A whole number from 0 to 1,000,000,000, or the fallback when the option is not given; false for anything else.
    bool Integer(const std::string& key, int fallback, int& out) const
    {
        if (!Has(key)) {
            out = fallback;
            return true;
        }
        const std::string text = Value(key);
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (!end || *end || v < 0 || v > 1000000000) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

private:
    std::map<std::string, std::string> values_;
};

int UsageError(const std::string& message)
{
    std::cerr << kUsage;
    return Fail(message);
}

// The exit code when the command line ends the run (--help, or a mistake in it), else nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (key == "--list-symbols" || key == "--no-adjust") {
            options.Set(key, "1");
        } else if (key == "--import-watchlist") {
            if (i + 2 >= argc) {
                return UsageError("--import-watchlist needs a NAME and a FILE");
            }
            options.Set(key, argv[++i]);
            options.Set("--watchlist-file", argv[++i]);
        } else if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
            return UsageError("unexpected argument \"" + key + "\"");
        } else {
            options.Set(key, argv[++i]);
        }
    }
    return std::nullopt;
}

int CreateDemo(const std::string& folder)
{
    if (!CreateDemoDatabase(folder)) {
        return Fail("a quotes database already exists in " + folder, 1);
    }
    std::cerr << "Created the demo database (" << DemoLabel << ") in " << folder << "\n";
    return 0;
}

DateOrder DateOrderNamed(const std::string& name)
{
    return name == "ymd"   ? DateOrder::YMD
           : name == "dmy" ? DateOrder::DMY
           : name == "mdy" ? DateOrder::MDY
                           : DateOrder::Auto;
}

// "tab", or the first character of the text; none (decided per file) for an empty text.
char SeparatorNamed(const std::string& name)
{
    return name == "tab" ? '\t' : name.empty() ? '\0' : name[0];
}

int ImportQuotes(QuotesDatabase& db, const Options& options)
{
    ImportOptions io;
    if (options.Has("--columns") && !ParseColumns(options.Value("--columns"), io.Columns)) {
        return Fail("--columns: unknown column name in \"" + options.Value("--columns") + "\"");
    }
    io.Order = DateOrderNamed(options.Value("--date-order"));
    io.Separator = SeparatorNamed(options.Value("--separator"));
    io.Adjust = !options.Has("--no-adjust");
    const ImportReport report = ImportAscii(db, options.Value("--import"), io);
    std::cerr << FormatImportReport(report);
    return report.Ok() ? 0 : 1;
}

int ImportSymbols(QuotesDatabase& db, const std::string& file)
{
    const ImportReport report = ImportSymbolList(db, file);
    if (!report.Ok()) {
        return Fail(report.Error, 1);
    }
    // The report without its first line, which counts quotes.
    const std::string text = FormatImportReport(report);
    std::cerr << "Updated " << report.Symbols << " symbols.\n" << text.substr(text.find('\n') + 1);
    return 0;
}

int ImportTickers(QuotesDatabase& db, const std::string& name, const std::string& file)
{
    const WatchListImport result = ImportWatchList(db, name, file);
    std::cerr << FormatWatchListImport(result, name);
    return result.Ok() ? 0 : 1;
}

int ListSymbols(QuotesDatabase& db)
{
    for (const auto& s : db.SymbolList()) {
        std::cout << s.Ticker << "\n";
    }
    return 0;
}

bool ReadAnalysisRequest(const Options& options, AnalysisRequest& request)
{
    request.Mode = options.Has("--explore") ? AnalysisMode::Explore : AnalysisMode::Scan;
    int threads = 0;
    if (!options.Integer("--apply-to", 0, request.ApplyTo) || request.ApplyTo > 1 ||
        !options.Integer("--range", 0, request.RangeMode) || request.RangeMode > 2 ||
        !options.Integer("--n", 1, request.RangeN) || !options.Integer("--threads", 0, threads)) {
        return false;
    }
    request.Threads = static_cast<unsigned>(threads);
    request.CurrentSymbol = options.Value("--symbol");
    return true;
}

// The exploration or scan of the formula file: the result as CSV on the output, errors with their positions.
int RunAnalysis(QuotesDatabase& db, const Options& options)
{
    AnalysisRequest request;
    if (!ReadAnalysisRequest(options, request)) {
        return Fail("--apply-to, --range, --n and --threads take small whole numbers");
    }
    std::string formula;
    const std::string path = options.Value(options.Has("--explore") ? "--explore" : "--scan");
    if (!ReadText(path, formula)) {
        return Fail("cannot read the formula file " + path);
    }
    AnalysisRunner runner(db.Snapshot());
    const AnalysisResult result = runner.Run(formula, request);
    if (!result.Ok()) {
        for (const auto& e : result.Errors) {
            std::cerr << path << ": " << e.Text() << "\n";
        }
        return 1;
    }
    std::cout << ResultCsv(result);
    return 0;
}

// The one thing the command line asks for, in this order of precedence.
int RunCommand(const Options& options)
{
    if (options.Has("--create-demo")) {
        return CreateDemo(options.Value("--create-demo"));
    }
    if (!options.Has("--database")) {
        return UsageError("--database DIR is needed");
    }
    auto db = QuotesDatabase::Open(options.Value("--database"));
    if (options.Has("--import")) {
        return ImportQuotes(*db, options);
    }
    if (options.Has("--import-symbols")) {
        return ImportSymbols(*db, options.Value("--import-symbols"));
    }
    if (options.Has("--import-watchlist")) {
        return ImportTickers(*db, options.Value("--import-watchlist"), options.Value("--watchlist-file"));
    }
    if (options.Has("--list-symbols")) {
        return ListSymbols(*db);
    }
    if (!options.Has("--explore") && !options.Has("--scan")) {
        return UsageError("one of --explore, --scan, --import, --import-symbols, --import-watchlist or "
                          "--list-symbols is needed");
    }
    return RunAnalysis(*db, options);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> exitCode = ReadCommandLine(argc, argv, options)) {
        return *exitCode;
    }
    try {
        return RunCommand(options);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}
