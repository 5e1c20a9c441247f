// Engine speed: the typical screen over the real S&P 500 quotes, opening the database and the first exploration,
// a five-condition screen over 5,000 synthetic symbols of 5,000 bars (one core, all cores, and TA-Lib computing
// the same indicators over the same arrays), peak memory, and an SSE kernel run after an AVX2 one.
#include "Indicators.h"
#include "engine/AnalysisRunner.h"
#include "engine/AsciiImport.h"
#include "engine/DemoDatabase.h"
#include "engine/QuotesDatabase.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#ifdef TICKSIEVE_WITH_TALIB
extern "C" {
#include "ta_libc.h"
}
#endif

using namespace ticksieve::engine;
namespace fs = std::filesystem;

namespace {

const char* const kTypical = "Filter = Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70;\r\n"
                             "AddColumn( Close, \"Close  \" );\r\nAddColumn( Open, \"Open  \" );\r\n"
                             "AddColumn( High, \"High  \" );\r\nAddColumn( Low, \"Low  \" );\r\n"
                             "AddColumn( Volume, \"Volume      \" );";

const char* const kFiveConditions = "Filter = Cross( MA( Close, 20 ), MA( Close, 50 ) )\r\n"
                                    "AND RSIa( Close, 14 ) < 70\r\n"
                                    "AND MACD( 12, 26 ) > Signal( 12, 26, 9 )\r\n"
                                    "AND Volume > MA( Volume, 15 )\r\n"
                                    "AND Close < BBandTop( Close, 20, 2 );\r\n"
                                    "AddColumn( Close, \"Close  \" );\r\nAddColumn( Open, \"Open  \" );\r\n"
                                    "AddColumn( High, \"High  \" );\r\nAddColumn( Low, \"Low  \" );\r\n"
                                    "AddColumn( Volume, \"Volume      \" );";

// Whether the processor reports the upper halves of the vector registers in use (XINUSE bit 2 from XGETBV with
// ECX = 1); false where it cannot tell.
bool UpperVectorHalvesInUse()
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(0xd, 1, &a, &b, &c, &d) || !(a & 4u)) {
        return false;
    }
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0;
#else
    return false;
#endif
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const fs::path& Sp500FolderLookedFor()
{
    static const fs::path folder =
        (fs::path(TICKSIEVE_SOURCE_DIR) / ".." / "shared" / "data" / "sp500-daily").lexically_normal();
    return folder;
}

fs::path Sp500Files()
{
    std::error_code ec;
    return fs::is_directory(Sp500FolderLookedFor(), ec) ? Sp500FolderLookedFor() : fs::path();
}

// Why a benchmark over the real quotes is skipped.
const char* Sp500Absent()
{
    static const std::string reason =
        "the real S&P 500 quotes are not on this machine: no folder " + Sp500FolderLookedFor().string();
    return reason.c_str();
}

// The S&P 500 quotes imported once into a database in the build tree (the import is not timed).
fs::path Sp500Database()
{
    static const fs::path folder = [] {
        const fs::path files = Sp500Files();
        if (files.empty()) {
            return fs::path();
        }
        fs::path dir = fs::path(TICKSIEVE_BENCH_DATA_DIR) / "sp500";
        if (!QuotesDatabase::Exists(dir)) {
            fs::create_directories(dir);
            auto db = QuotesDatabase::Open(dir);
            const ImportReport report = ImportAscii(*db, files, ImportOptions{});
            std::cerr << "Imported the S&P 500 quotes: " << report.Quotes << " bars of " << report.Symbols
                      << " symbols\n";
        }
        return dir;
    }();
    return folder;
}

void BM_TypicalScreenSp500(benchmark::State& state)
{
    const fs::path dir = Sp500Database();
    if (dir.empty()) {
        state.SkipWithError(Sp500Absent());
        return;
    }
    auto db = QuotesDatabase::Open(dir);
    AnalysisRunner runner(db->Snapshot());
    AnalysisRequest request;
    request.Threads = static_cast<unsigned>(state.range(0));
    std::size_t bars = 0;
    for (const auto& q : db->Snapshot()->Quotes) {
        bars += q.Size();
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        AnalysisResult r = runner.Run(kTypical, request);
        rows = r.Rows.size();
        benchmark::DoNotOptimize(r.Rows.data());
    }
    state.counters["bars"] = static_cast<double>(bars);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TypicalScreenSp500)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSp500AndFirstExploration(benchmark::State& state)
{
    const fs::path dir = Sp500Database();
    if (dir.empty()) {
        state.SkipWithError(Sp500Absent());
        return;
    }
    for (auto _ : state) {
        auto db = QuotesDatabase::Open(dir);
        AnalysisRunner runner(db->Snapshot());
        AnalysisResult r = runner.Run(kTypical, AnalysisRequest{});
        benchmark::DoNotOptimize(r.Rows.data());
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_OpenSp500AndFirstExploration)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 5,000 synthetic symbols of 5,000 bars each, built in memory once.
std::shared_ptr<const DatabaseSnapshot> Synthetic()
{
    static const auto snap = [] {
        auto s = std::make_shared<DatabaseSnapshot>();
        s->Names.resize(5);
        const int symbols = 5000;
        s->Quotes.resize(symbols);
        std::vector<std::thread> workers;
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = static_cast<int>(t); i < symbols; i += static_cast<int>(threads)) {
                    s->Quotes[static_cast<std::size_t>(i)] =
                        SyntheticSeries(static_cast<std::uint64_t>(i), 5000, 20241231);
                }
            });
        }
        for (auto& w : workers) {
            w.join();
        }
        for (int i = 0; i < symbols; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "S%05d", i);
            s->Symbols.push_back({name, "", 0, 0, 0, 0});
        }
        s->InList.resize(symbols);
        s->MarkNullFree(); // as the database does when it loads quotes
        return std::shared_ptr<const DatabaseSnapshot>(s);
    }();
    return snap;
}

void BM_FiveConditionScreen(benchmark::State& state)
{
    AnalysisRunner runner(Synthetic());
    AnalysisRequest request;
    request.Threads = static_cast<unsigned>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state) {
        AnalysisResult r = runner.Run(kFiveConditions, request);
        rows = r.Rows.size();
        benchmark::DoNotOptimize(r.Rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["threads"] =
        static_cast<double>(request.Threads ? request.Threads : std::thread::hardware_concurrency());
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_FiveConditionScreen)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak memory does not grow with the number of screens run before: ten different screens, then the measure.
void BM_ManyScreensMemory(benchmark::State& state)
{
    AnalysisRunner runner(Synthetic());
    const char* formulas[] = {"Filter = EMA( C, 10 ) > MA( C, 30 );",
                              "Filter = ADX( 14 ) > 25 AND PDI() > MDI();",
                              "Filter = StochD( 14, 3, 3 ) < 20;",
                              "Filter = CCIa( Close, 14 ) > 100;",
                              "Filter = MFI( 14 ) > 80;",
                              "Filter = Ultimate( 7, 14, 28 ) > 70;",
                              "Filter = SAR( 0.02, 0.2 ) < Low;",
                              "Filter = TRIX( 9 ) > 0;",
                              "Filter = ROC( Close, 12, False ) > 5;",
                              kFiveConditions};
    const double before = PeakRssMb();
    for (auto _ : state) {
        for (const char* f : formulas) {
            AnalysisResult r = runner.Run(f, AnalysisRequest{});
            benchmark::DoNotOptimize(r.Rows.data());
        }
    }
    state.counters["peak_rss_mb_before"] = before;
    state.counters["peak_rss_mb_after"] = PeakRssMb();
}
BENCHMARK(BM_ManyScreensMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One kernel over the 5,000 synthetic symbols' closes, one core: MA 20, Sum 7, BBandTop 20/2, StDev 20, CCIa 14.
void BM_WindowKernel(benchmark::State& state)
{
    const auto snap = Synthetic();
    std::vector<double> out(5000);
    for (auto _ : state) {
        for (const QuoteSeries& q : snap->Quotes) {
            const double* c = q.Close.data();
            switch (state.range(0)) {
            case 0: kernels::Ma(c, q.Size(), 20, out.data()); break;
            case 1: kernels::Sum(c, q.Size(), 7, out.data()); break;
            case 2: kernels::BBand(c, q.Size(), 20, 2, out.data()); break;
            case 3: kernels::StDev(c, q.Size(), 20, out.data()); break;
            default: kernels::CciA(c, q.Size(), 14, out.data()); break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_WindowKernel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A kernel built only for the baseline (SSE) and calling no other, the true range over one synthetic symbol 5,000
// times (its arrays stay in the cache), timed alone (argument 0) and right after one Wilders call (argument 1),
// whose AVX2 build runs where the processor has it. An AVX2 kernel that returns with the upper halves of the vector
// registers in use slows every later SSE instruction on processors that track that state per instruction, until
// something clears it; the two times match when every kernel leaves them clean. The counter "upper_in_use" is 1
// when the processor reports those halves in use right after the Wilders call.
void BM_SseKernelAfterAvx2Kernel(benchmark::State& state)
{
    double upperInUse = 0;
    const auto snap = Synthetic();
    std::vector<double> out(5000), smooth(5000);
    for (auto _ : state) {
        if (state.range(0) == 1) {
            const QuoteSeries& first = snap->Quotes.front();
            kernels::Wilders(first.Close.data(), first.Size(), 14, smooth.data());
            upperInUse = UpperVectorHalvesInUse() ? 1 : 0;
            benchmark::DoNotOptimize(smooth.data());
        }
        const auto t0 = std::chrono::steady_clock::now();
        const QuoteSeries& q = snap->Quotes.front();
        for (int k = 0; k < 5000; ++k) {
            kernels::TrueRange(q.High.data(), q.Low.data(), q.Close.data(), q.Size(), out.data());
            benchmark::DoNotOptimize(out.data());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["upper_in_use"] = upperInUse;
}
BENCHMARK(BM_SseKernelAfterAvx2Kernel)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef TICKSIEVE_WITH_TALIB
// TA-Lib computing the five screen's indicators over the same arrays, one core: SMA 20 and 50, RSI 14,
// MACD 12/26/9 (line and signal in one call), SMA 15 of the volume, Bollinger bands 20/2.
void BM_TaLibSameIndicators(benchmark::State& state)
{
    TA_Initialize();
    const auto snap = Synthetic();
    std::vector<double> a(5000), b(5000), c(5000), d(5000), e(5000), f(5000), g(5000), h(5000), i2(5000);
    for (auto _ : state) {
        for (const QuoteSeries& q : snap->Quotes) {
            const int last = static_cast<int>(q.Size()) - 1;
            int begin = 0, count = 0;
            TA_SMA(0, last, q.Close.data(), 20, &begin, &count, a.data());
            TA_SMA(0, last, q.Close.data(), 50, &begin, &count, b.data());
            TA_RSI(0, last, q.Close.data(), 14, &begin, &count, c.data());
            TA_MACD(0, last, q.Close.data(), 12, 26, 9, &begin, &count, d.data(), e.data(), f.data());
            TA_SMA(0, last, q.Volume.data(), 15, &begin, &count, g.data());
            TA_BBANDS(0, last, q.Close.data(), 20, 2.0, 2.0, TA_MAType_SMA, &begin, &count, h.data(), i2.data(),
                      a.data());
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(h.data());
        }
    }
}
BENCHMARK(BM_TaLibSameIndicators)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two back to back in every iteration, so that a changing machine load affects both alike; the counter
// "engine_over_talib" is the ratio of their times.
void BM_FiveConditionVersusTaLib(benchmark::State& state)
{
    TA_Initialize();
    const auto snap = Synthetic();
    AnalysisRunner runner(snap);
    AnalysisRequest request;
    request.Threads = 1;
    std::vector<double> a(5000), b(5000), c(5000), d(5000), e(5000), f(5000), g(5000), h(5000), i2(5000);
    double engineSeconds = 0, talibSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        AnalysisResult r = runner.Run(kFiveConditions, request);
        benchmark::DoNotOptimize(r.Rows.data());
        const auto t1 = std::chrono::steady_clock::now();
        for (const QuoteSeries& q : snap->Quotes) {
            const int last = static_cast<int>(q.Size()) - 1;
            int begin = 0, count = 0;
            TA_SMA(0, last, q.Close.data(), 20, &begin, &count, a.data());
            TA_SMA(0, last, q.Close.data(), 50, &begin, &count, b.data());
            TA_RSI(0, last, q.Close.data(), 14, &begin, &count, c.data());
            TA_MACD(0, last, q.Close.data(), 12, 26, 9, &begin, &count, d.data(), e.data(), f.data());
            TA_SMA(0, last, q.Volume.data(), 15, &begin, &count, g.data());
            TA_BBANDS(0, last, q.Close.data(), 20, 2.0, 2.0, TA_MAType_SMA, &begin, &count, h.data(), i2.data(),
                      a.data());
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(h.data());
        }
        const auto t2 = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        talibSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["engine_ms"] = 1000 * engineSeconds / static_cast<double>(state.iterations());
    state.counters["talib_ms"] = 1000 * talibSeconds / static_cast<double>(state.iterations());
    state.counters["engine_over_talib"] = engineSeconds / talibSeconds;
}
BENCHMARK(BM_FiveConditionVersusTaLib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

} // namespace

BENCHMARK_MAIN();
