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
        {"ticker", ImportColumn::Ticker}, {"date", ImportColumn::BarDate}, {"open", ImportColumn::Open},
        {"high", ImportColumn::High},     {"low", ImportColumn::Low},      {"close", ImportColumn::Close},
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

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (key == "--list-symbols" || key == "--no-adjust") {
            options[key] = "1";
            continue;
        }
        if (key == "--import-watchlist") {
            if (i + 2 >= argc) {
                std::cerr << kUsage;
                return Fail("--import-watchlist needs a NAME and a FILE");
            }
            options[key] = argv[++i];
            options["--watchlist-file"] = argv[++i];
            continue;
        }
        if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::cerr << kUsage;
            return Fail("unexpected argument \"" + key + "\"");
        }
        options[key] = argv[++i];
    }
    const auto has = [&](const char* k) { return options.count(k) > 0; };
    const auto integer = [&](const char* k, int fallback, int& out) {
        if (!has(k)) {
            out = fallback;
            return true;
        }
        char* end = nullptr;
        const long v = std::strtol(options[k].c_str(), &end, 10);
        if (!end || *end || v < 0 || v > 1000000000) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    };
    try {
        if (has("--create-demo")) {
            if (!CreateDemoDatabase(options["--create-demo"])) {
                return Fail("a quotes database already exists in " + options["--create-demo"], 1);
            }
            std::cerr << "Created the demo database (" << DemoLabel << ") in " << options["--create-demo"] << "\n";
            return 0;
        }
        if (!has("--database")) {
            std::cerr << kUsage;
            return Fail("--database DIR is needed");
        }
        auto db = QuotesDatabase::Open(options["--database"]);
        if (has("--import")) {
            ImportOptions io;
            if (has("--columns") && !ParseColumns(options["--columns"], io.Columns)) {
                return Fail("--columns: unknown column name in \"" + options["--columns"] + "\"");
            }
            if (has("--date-order")) {
                const std::string o = options["--date-order"];
                io.Order = o == "ymd" ? DateOrder::YMD : o == "dmy" ? DateOrder::DMY : o == "mdy" ? DateOrder::MDY
                                                                                                  : DateOrder::Auto;
            }
            if (has("--separator")) {
                const std::string s = options["--separator"];
                io.Separator = s == "tab" ? '\t' : s.empty() ? '\0' : s[0];
            }
            io.Adjust = !has("--no-adjust");
            const ImportReport report = ImportAscii(*db, options["--import"], io);
            std::cerr << FormatImportReport(report);
            return report.Ok() ? 0 : 1;
        }
        if (has("--import-symbols")) {
            const ImportReport report = ImportSymbolList(*db, options["--import-symbols"]);
            if (!report.Ok()) {
                return Fail(report.Error, 1);
            }
            std::cerr << "Updated " << report.Symbols << " symbols.\n" << FormatImportReport(report).substr(
                                                                             FormatImportReport(report).find('\n') + 1);
            return 0;
        }
        if (has("--import-watchlist")) {
            const std::string name = options["--import-watchlist"];
            const WatchListImport result = ImportWatchList(*db, name, options["--watchlist-file"]);
            std::cerr << FormatWatchListImport(result, name);
            return result.Ok() ? 0 : 1;
        }
        if (has("--list-symbols")) {
            for (const auto& s : db->SymbolList()) {
                std::cout << s.Ticker << "\n";
            }
            return 0;
        }
        if (!has("--explore") && !has("--scan")) {
            std::cerr << kUsage;
            return Fail("one of --explore, --scan, --import, --import-symbols, --import-watchlist or --list-symbols is "
                        "needed");
        }
        AnalysisRequest request;
        request.Mode = has("--explore") ? AnalysisMode::Explore : AnalysisMode::Scan;
        int threads = 0;
        if (!integer("--apply-to", 0, request.ApplyTo) || request.ApplyTo > 1 ||
            !integer("--range", 0, request.RangeMode) || request.RangeMode > 2 || !integer("--n", 1, request.RangeN) ||
            !integer("--threads", 0, threads)) {
            return Fail("--apply-to, --range, --n and --threads take small whole numbers");
        }
        request.Threads = static_cast<unsigned>(threads);
        request.CurrentSymbol = options["--symbol"];
        std::string formula;
        const std::string path = has("--explore") ? options["--explore"] : options["--scan"];
        if (!ReadText(path, formula)) {
            return Fail("cannot read the formula file " + path);
        }
        AnalysisRunner runner(db->Snapshot());
        const AnalysisResult result = runner.Run(formula, request);
        if (!result.Ok()) {
            for (const auto& e : result.Errors) {
                std::cerr << path << ": " << e.Text() << "\n";
            }
            return 1;
        }
        std::cout << ResultCsv(result);
        return 0;
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}
