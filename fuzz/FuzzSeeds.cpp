// Writes the seed corpora of the fuzz targets, each made by the program's own writers:
//   fuzz_seeds FOLDER      -> FOLDER/<target>/seed-<n>
#include "Cp1252.h"
#include "FilterFile.h"
#include "FilterList.h"
#include "Formula.h"
#include "ScanLibraryFormat.h"
#include "StoreFile.h"

#include "../bench/support/ScreenFixture.h"

#if defined(TICKSIEVE_FUZZ_ENGINE)
#include "engine/AnalysisRunner.h"
#include "engine/DemoDatabase.h"
#include "engine/QuotesDatabase.h"
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ticksieve;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& folder, const std::string& target, const std::vector<std::string>& seeds)
{
    const fs::path dir = folder / target;
    fs::create_directories(dir);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream(dir / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
    }
}

std::vector<std::string> Formulas()
{
    std::vector<std::string> out;
    const AnalysisType types[] = {AnalysisType::Exploration, AnalysisType::BuyScan, AnalysisType::SellScan};
    for (int n : {1, 3, 12, 40}) {
        const std::string conditions = JoinConditions(bench::Screen(n));
        out.push_back(
            FormulaText(conditions, n % 2 ? "MarketID() == 1 OR InWatchList( 0 )" : "", n % 2 ? 2 : 0, types[n % 3]));
    }
    return out;
}

ScanLibraryLists Library()
{
    ScanLibraryLists library = DefaultScanLibrary();
    const std::vector<std::string> formulas = Formulas();
    for (int i = 0; i < 3; ++i) {
        const ConditionList screen = bench::Screen(2 + 3 * i);
        ScanRecord scan;
        scan.RecordNumber = i + 1;
        scan.ConditionCount = static_cast<std::int32_t>(screen.Rows.size());
        scan.ApplyTo = static_cast<std::int16_t>(i % 3);
        scan.ScanRange = static_cast<std::int16_t>(i % 3);
        scan.ScanRangeNumber = 5 * i;
        scan.AnalysisType = static_cast<std::int16_t>(i);
        scan.FolderId = std::to_string(1 + i % library.FolderCount());
        scan.ScanName = "Scan \u00E9 " + std::to_string(i);
        scan.Description = "A screen of " + std::to_string(screen.Rows.size()) + " conditions";
        scan.ConditionExpression = JoinConditions(screen);
        scan.FormulaText = FormulaText(scan.ConditionExpression, "", 0, AnalysisType::Exploration);
        scan.FilterExpression = i == 1 ? "MarketID() == 0" : "";
        scan.Conditions = screen.Rows;
        library.Scans.push_back(std::move(scan));
    }
    return library;
}

std::string Settings()
{
    StoreDocument document;
    StoreSection& settings = document.Section("Software\\ZNT\\TickSieve\\Settings");
    settings.Set({"ApplyTo", ValueKind::DWord, {}, 2});
    settings.Set({"LastScan", ValueKind::Text, std::string("Scan \xC3\xA9 [1]; #2 = 50%\t\0", 22), 0});
    settings.Set({"Unterminated", ValueKind::Text, "no zero", 0});
    settings.Set({"Negative", ValueKind::DWord, {}, -2147483647 - 1});
    document.Section("Software\\ZNT\\TickSieve\\Window").Set({"Left", ValueKind::DWord, {}, 100});
    document.Section("Software\\Other\\Key=Name");
    return WriteStoreFile(document);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];

    const LibraryBytesResult empty = SerializeScanLibrary(DefaultScanLibrary());
    const LibraryBytesResult full = SerializeScanLibrary(Library());
    Write(folder, "fuzz_scan_library", {empty.Bytes.value_or(""), full.Bytes.value_or("")});

    FilterList list = DefaultFilterList();
    Write(folder, "fuzz_filter_list", {DefaultFilterFileText(), FilterFileText(list)});

    Write(folder, "fuzz_settings_file", {Settings()});

    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    Write(folder, "fuzz_cp1252",
          {everyByte, EncodeCp1252("Z\u00FCrich \u20AC 5 \u2013 O'Neil").value_or(""), "Z\u00FCrich \u20AC"});

    Write(folder, "fuzz_formula", Formulas());

#if defined(TICKSIEVE_FUZZ_ENGINE)
    using namespace ticksieve::engine;
    {
        // The first byte of an import seed chooses the options (see the target); the rest is the file.
        const QuoteSeries q = SyntheticSeries(7, 30, 20240105);
        std::string plain(1, '\0'), header = std::string(1, '\x05') + "Ticker;Date;Open;High;Low;Close;Volume\n";
        for (std::size_t i = 0; i < q.Size(); ++i) {
            const std::string date = FormatDate(q.Dates[i]);
            plain += "AAA," + date + "," + FormatValue(q.Open[i], 4) + "," + FormatValue(q.High[i], 4) + "," +
                     FormatValue(q.Low[i], 4) + "," + FormatValue(q.Close[i], 4) + "," + FormatValue(q.Volume[i], 0) +
                     ",0\n";
            header += "BBB;" + date + ";" + FormatValue(q.Open[i], 2) + ";" + FormatValue(q.High[i], 2) + ";" +
                      FormatValue(q.Low[i], 2) + ";" + FormatValue(q.Close[i], 2) + ";" + FormatValue(q.Volume[i], 0) +
                      "\n";
        }
        Write(folder, "fuzz_ascii_import", {plain, header});
    }
    {
        const fs::path dbFolder = folder / "quotes-db";
        fs::remove_all(dbFolder);
        DemoOptions small;
        small.Symbols = 3;
        small.Bars = 20;
        CreateDemoDatabase(dbFolder, small);
        {
            auto db = QuotesDatabase::Open(dbFolder);
            db->SetWatchListMembers(1, {db->SymbolList().front().Ticker});
        }
        std::ifstream in(dbFolder / QuotesDatabase::FileName, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Write(folder, "fuzz_quotes_database", {bytes});
        fs::remove_all(dbFolder);
    }
#endif
    return 0;
}
