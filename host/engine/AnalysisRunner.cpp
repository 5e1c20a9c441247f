#include "engine/AnalysisRunner.h"

#include "Evaluator.h"
#include "Functions.h"
#include "Vectorise.h"
#include "engine/Ast.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

namespace ticksieve::engine {

namespace {

constexpr const char* kOutOfMemory =
    "There is not enough memory to evaluate this formula over the database (the analysis was stopped).";

struct WorkerOutput
{
    std::vector<ResultRow> Rows;
    std::vector<double> Values;
    std::vector<std::uint8_t> Sell; // scan: 1 for a Sell row
};

struct SymbolSpan
{
    std::uint32_t Worker = 0;
    std::size_t First = 0;
    std::size_t Count = 0;
};

// The bars in [from, n) where the condition is true (defined and not 0), in order, into bars (room for n - from + 1);
// returns their count. Most bars of a screen do not pass, so blocks of eight are tested at once and skipped.
TICKSIEVE_VECTOR_CLONES std::size_t PassingBars(const double* v, std::size_t from, std::size_t n, std::uint32_t* bars)
{
    std::size_t count = 0;
    std::size_t i = from;
    const Quad zero{0, 0, 0, 0};
    for (; i + 8 <= n; i += 8) {
        Quad x0, x1;
        std::memcpy(&x0, v + i, sizeof x0);
        std::memcpy(&x1, v + i + 4, sizeof x1);
        const QuadMask pass = ((x0 == x0) & (x0 != zero)) | ((x1 == x1) & (x1 != zero));
        if (!(pass[0] | pass[1] | pass[2] | pass[3])) {
            continue;
        }
        // Branch-free: every bar is written, the count advances only for passing ones.
        for (std::size_t k = i; k < i + 8; ++k) {
            bars[count] = static_cast<std::uint32_t>(k);
            count += (v[k] == v[k]) & (v[k] != 0) ? 1 : 0;
        }
    }
    for (; i < n; ++i) {
        bars[count] = static_cast<std::uint32_t>(i);
        count += (v[i] == v[i]) & (v[i] != 0) ? 1 : 0;
    }
    return count;
}

int DecimalsOfFormat(double format)
{
    if (!(format >= 0) || format > 1000) {
        return 2;
    }
    const double fraction = format - std::floor(format);
    return std::clamp(static_cast<int>(std::lround(fraction * 10)), 0, 9);
}

} // namespace

AnalysisRunner::AnalysisRunner(std::shared_ptr<const DatabaseSnapshot> data) : data_(std::move(data)) {}

AnalysisResult AnalysisRunner::Run(std::string_view formulaText, const AnalysisRequest& request,
                                   const AnalysisProgress& progress, const std::atomic<bool>* cancel) const
{
    // Running out of memory fails this run only: whatever it had allocated is released on the way out.
    try {
        return RunOrThrow(formulaText, request, progress, cancel);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    AnalysisResult failed;
    failed.Mode = request.Mode;
    failed.Errors.push_back({0, 0, kOutOfMemory});
    return failed;
}

AnalysisResult AnalysisRunner::RunOrThrow(std::string_view formulaText, const AnalysisRequest& request,
                                          const AnalysisProgress& progress, const std::atomic<bool>* cancel) const
{
    AnalysisResult result;
    result.Mode = request.Mode;
    ParseResult parsed = ParseFormula(formulaText);
    if (!parsed.Errors.empty()) {
        result.Errors = std::move(parsed.Errors);
        return result;
    }
    const Program& program = *parsed.Code;
    const DatabaseSnapshot& data = *data_;
    const bool explore = request.Mode == AnalysisMode::Explore;
    const int filterSlot = program.Slot("filter");
    const int buySlot = program.Slot("buy");
    const int sellSlot = program.Slot("sell");
    if (explore && filterSlot < 0) {
        result.Errors.push_back({0, 0, "An exploration needs a \"Filter = ...;\" statement."});
        return result;
    }
    if (!explore && buySlot < 0 && sellSlot < 0) {
        result.Errors.push_back({0, 0, "A scan needs a \"Buy = ...;\" or \"Sell = ...;\" statement."});
        return result;
    }
    if (explore) {
        for (const Statement& s : program.Statements) {
            if (s.Target < 0 && s.Expression->Kind == NodeKind::Call &&
                FunctionOf(s.Expression->Index).Id == Function::AddColumn) {
                ResultColumn column;
                column.Title = s.Expression->Args[1]->Text;
                if (s.Expression->Args.size() > 2) {
                    const Node& format = *s.Expression->Args[2];
                    if (format.Kind != NodeKind::Number) {
                        result.Errors.push_back({format.Line, format.Column, "the format of AddColumn must be a number such as 1.2"});
                        return result;
                    }
                    column.Decimals = DecimalsOfFormat(format.Number);
                    column.FormatGiven = true;
                }
                result.Columns.push_back(column);
            }
        }
    } else {
        result.Columns = {{"Close", 2}};
    }

    std::vector<std::size_t> symbols;
    if (request.ApplyTo == 1) {
        const auto found = data.Find(request.CurrentSymbol);
        if (!found) {
            result.Errors.push_back({0, 0, "The current symbol \"" + request.CurrentSymbol + "\" is not in the database."});
            return result;
        }
        symbols.push_back(*found);
    } else {
        for (std::size_t i = 0; i < data.Symbols.size(); ++i) {
            symbols.push_back(i);
        }
    }
    std::int32_t lastDay = 0;
    for (std::size_t s : symbols) {
        if (data.Quotes[s].Size()) {
            lastDay = std::max(lastDay, DayNumber(data.Quotes[s].Dates.back()));
        }
    }
    result.SymbolsTested = symbols.size();
    result.LatestDate = lastDay > 0 ? DateOfDayNumber(lastDay) : 0;
    const int rangeN = std::max(request.RangeN, 0);
    const std::size_t columnCount = result.Columns.size();

    unsigned threads = request.Threads ? request.Threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(symbols.size(), 1)));
    std::vector<WorkerOutput> outputs(threads);
    std::vector<SymbolSpan> spans(symbols.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    std::optional<FormulaError> firstError;
    std::mutex progressMutex;

    const auto evaluate = [&](unsigned worker) {
        Evaluator evaluator(program, data);
        std::vector<std::uint32_t> passing;
        std::vector<const double*> sources;
        std::vector<double> constants;
        WorkerOutput& out = outputs[worker];
        while (!stop.load(std::memory_order_relaxed)) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                break;
            }
            const std::size_t job = next.fetch_add(1);
            if (job >= symbols.size()) {
                break;
            }
            const std::size_t s = symbols[job];
            SymbolSpan span{worker, out.Rows.size(), 0};
            const QuoteSeries& q = data.Quotes[s];
            const std::size_t n = q.Size();
            if (n > 0) {
                try {
                    evaluator.Run(s);
                } catch (const EvaluationError& e) {
                    std::lock_guard lock(errorMutex);
                    if (!firstError) {
                        firstError = e.Error;
                    }
                    stop = true;
                    break;
                }
                std::size_t from = 0;
                if (request.RangeMode == 1) {
                    from = n - std::min<std::size_t>(n, static_cast<std::size_t>(rangeN));
                } else if (request.RangeMode == 2) {
                    const std::int32_t firstDay = lastDay - rangeN + 1;
                    from = static_cast<std::size_t>(
                        std::lower_bound(q.Dates.begin(), q.Dates.end(), firstDay,
                                         [](Date d, std::int32_t day) { return DayNumber(d) < day; }) -
                        q.Dates.begin());
                }
                const auto emit = [&](int slot, bool sell) {
                    if (slot < 0 || !evaluator.Assigned(slot)) {
                        return;
                    }
                    const Value& v = evaluator.Variable(slot);
                    if (v.What == Value::Kind::Text) {
                        return;
                    }
                    std::size_t count = 0;
                    if (v.IsArray()) {
                        if (passing.size() < n - from + 1) {
                            passing.resize(n - from + 1); // grows only: no clearing per symbol
                        }
                        count = PassingBars(v.Data, from, n, passing.data());
                    } else if (v.Number == v.Number && v.Number != 0) {
                        passing.resize(std::max(passing.size(), n - from));
                        for (std::size_t i = from; i < n; ++i) {
                            passing[count++] = static_cast<std::uint32_t>(i);
                        }
                    }
                    if (count == 0) {
                        return;
                    }
                    const std::span<const std::uint32_t> bars(passing.data(), count);
                    const std::size_t base = out.Rows.size();
                    out.Rows.resize(base + count);
                    ResultRow* rows = out.Rows.data() + base;
                    const auto symbol = static_cast<std::uint32_t>(job);
                    const std::size_t stride = explore ? columnCount : 1;
                    out.Values.resize((base + count) * stride);
                    double* values = out.Values.data() + base * stride;
                    if (explore) {
                        // Row by row, so that the output is written once from start to end.
                        const auto& columns = evaluator.Columns();
                        sources.assign(columnCount, nullptr);
                        constants.assign(columnCount, std::nan(""));
                        for (std::size_t c = 0; c < columnCount && c < columns.size(); ++c) {
                            if (columns[c].IsArray()) {
                                sources[c] = columns[c].Data;
                            } else if (columns[c].What == Value::Kind::Number) {
                                constants[c] = columns[c].Number;
                            }
                        }
                        for (std::size_t k = 0; k < count; ++k) {
                            const std::uint32_t bar = bars[k];
                            double* row = values + k * stride;
                            // The dates and column arrays are mostly not in the cache: ask for the values a few
                            // rows ahead.
                            const std::uint32_t ahead = bars[std::min(k + 16, count - 1)];
                            __builtin_prefetch(q.Dates.data() + ahead);
                            for (std::size_t c = 0; c < stride; ++c) {
                                if (sources[c]) {
                                    __builtin_prefetch(sources[c] + ahead);
                                }
                            }
                            rows[k] = {symbol, q.Dates[bar]};
                            for (std::size_t c = 0; c < stride; ++c) {
                                row[c] = sources[c] ? sources[c][bar] : constants[c];
                            }
                        }
                    } else {
                        for (std::size_t k = 0; k < count; ++k) {
                            rows[k] = {symbol, q.Dates[bars[k]]};
                            values[k] = q.Close[bars[k]];
                        }
                        out.Sell.insert(out.Sell.end(), count, sell ? 1 : 0);
                    }
                };
                if (explore) {
                    emit(filterSlot, false);
                } else {
                    emit(buySlot, false);
                    emit(sellSlot, true);
                }
            }
            span.Count = out.Rows.size() - span.First;
            if (span.First == 0 && span.Count > 0) {
                // Size the output from the first symbol so that it does not grow by repeated copying.
                const std::size_t share = symbols.size() / threads + 1;
                const std::size_t estimate = span.Count * share + span.Count * share / 4;
                out.Rows.reserve(estimate);
                out.Values.reserve(estimate * (explore ? columnCount : 1));
            }
            spans[job] = span;
            const std::size_t finished = done.fetch_add(1) + 1;
            if (progress) {
                std::lock_guard lock(progressMutex);
                progress(finished, symbols.size());
            }
        }
    };
    // A worker that runs out of memory stops them all with that error; no exception may leave a thread.
    const auto work = [&](unsigned worker) {
        std::optional<FormulaError> failure;
        try {
            evaluate(worker);
        } catch (const std::bad_alloc&) {
            failure = FormulaError{0, 0, kOutOfMemory};
        } catch (const std::length_error&) {
            failure = FormulaError{0, 0, kOutOfMemory};
        } catch (const std::exception& e) {
            failure = FormulaError{0, 0, e.what()};
        }
        if (failure) {
            std::lock_guard lock(errorMutex);
            if (!firstError) {
                firstError = std::move(failure);
            }
            stop = true;
        }
    };
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(work, t);
        }
        for (auto& t : pool) {
            t.join();
        }
    }
    if (firstError) {
        result.Errors.push_back(*firstError);
        return result;
    }
    result.Cancelled = cancel && cancel->load() && done.load() < symbols.size();
    result.SymbolsDone = done.load();

    // Rows in symbol order, each symbol's rows in date order (scans: all Buy rows of a symbol, then its Sell rows,
    // merged by date below).
    for (std::size_t s : symbols) {
        result.Tickers.push_back(data.Symbols[s].Ticker);
    }
    std::size_t total = 0;
    for (const auto& o : outputs) {
        total += o.Rows.size();
    }
    if (threads == 1 && explore) {
        // One worker processed the symbols in order: its output is already the result.
        result.Rows = std::move(outputs[0].Rows);
        result.Values = std::move(outputs[0].Values);
        return result;
    }
    result.Rows.reserve(total);
    result.Values.reserve(total * columnCount);
    for (std::size_t job = 0; job < spans.size(); ++job) {
        const SymbolSpan& span = spans[job];
        if (!span.Count) {
            continue;
        }
        const WorkerOutput& o = outputs[span.Worker];
        const std::size_t start = result.Rows.size();
        for (std::size_t r = span.First; r < span.First + span.Count; ++r) {
            result.Rows.push_back(o.Rows[r]);
            result.Values.insert(result.Values.end(), o.Values.begin() + static_cast<std::ptrdiff_t>(r * columnCount),
                                 o.Values.begin() + static_cast<std::ptrdiff_t>((r + 1) * columnCount));
            if (!explore) {
                result.Signals.push_back(o.Sell[r] ? "Sell" : "Buy");
            }
        }
        if (!explore) {
            // Interleave Buy and Sell rows of the symbol by date (stable: Buy before Sell on the same bar).
            std::vector<std::size_t> order(span.Count);
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = start + i;
            }
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return result.Rows[a].BarDate < result.Rows[b].BarDate;
            });
            std::vector<ResultRow> rows;
            std::vector<double> values;
            std::vector<std::string> signals;
            for (std::size_t i : order) {
                rows.push_back(result.Rows[i]);
                values.push_back(result.Values[i]);
                signals.push_back(result.Signals[i]);
            }
            std::copy(rows.begin(), rows.end(), result.Rows.begin() + static_cast<std::ptrdiff_t>(start));
            std::copy(values.begin(), values.end(), result.Values.begin() + static_cast<std::ptrdiff_t>(start));
            std::move(signals.begin(), signals.end(), result.Signals.begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    return result;
}

std::string FormatValue(double value, int decimals)
{
    if (!(value == value)) {
        return {};
    }
    // to_chars, unlike printf, never writes the decimal comma of a locale the host's toolkit switched on.
    std::array<char, 400> text{};
    std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value,
                                                 std::chars_format::fixed, std::clamp(decimals, 0, 9));
    if (written.ec != std::errc()) {
        written = std::to_chars(text.data(), text.data() + text.size(), value);
    }
    return std::string(text.data(), written.ptr);
}

namespace {

std::string CsvField(const std::string& s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' '))) {
        return s;
    }
    std::string out = "\"";
    for (char c : s) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

} // namespace

std::string ResultCsv(const AnalysisResult& result)
{
    std::string out = "Ticker,Date/Time";
    const bool scan = result.Mode == AnalysisMode::Scan;
    if (scan) {
        out += ",Trade";
    }
    for (const auto& c : result.Columns) {
        out += ',';
        out += CsvField(c.Title);
    }
    out += "\n";
    for (std::size_t r = 0; r < result.Rows.size(); ++r) {
        out += CsvField(result.Ticker(r));
        out += ',';
        out += FormatDate(result.Rows[r].BarDate);
        if (scan) {
            out += ',';
            out += result.Signals[r];
        }
        for (std::size_t c = 0; c < result.Columns.size(); ++c) {
            out += ',';
            out += FormatFullValue(result.Value(r, c));
        }
        out += "\n";
    }
    return out;
}

std::string FormatFullValue(double value)
{
    if (!(value == value)) {
        return {};
    }
    // Fixed notation, never an exponent (a volume of 2000000 is not "2e+06"); the longest double fits.
    std::array<char, 1100> text{};
    std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (written.ec != std::errc()) {
        written = std::to_chars(text.data(), text.data() + text.size(), value);
    }
    return std::string(text.data(), written.ptr);
}

std::vector<int> DisplayDecimals(const AnalysisResult& result)
{
    const std::size_t columns = result.Columns.size();
    std::vector<int> decimals(columns, 2);
    const std::size_t rows = columns ? result.Values.size() / columns : 0;
    const auto exactAt = [](double v, double scale) {
        const double scaled = v * scale;
        return std::abs(scaled - std::round(scaled)) <= 1e-7 * std::max(1.0, std::abs(scaled));
    };
    for (std::size_t c = 0; c < columns; ++c) {
        if (result.Columns[c].FormatGiven) {
            decimals[c] = result.Columns[c].Decimals;
            continue;
        }
        bool any = false, whole = true, small = false;
        bool exact[3] = {true, true, true}; // at 2, 3, 4 decimals
        for (std::size_t r = 0; r < rows; ++r) {
            const double v = result.Values[r * columns + c];
            if (!std::isfinite(v)) {
                continue;
            }
            any = true;
            whole = whole && exactAt(v, 1);
            small = small || (v != 0 && std::abs(v) < 1);
            exact[0] = exact[0] && exactAt(v, 1e2);
            exact[1] = exact[1] && exactAt(v, 1e3);
            exact[2] = exact[2] && exactAt(v, 1e4);
        }
        if (!any) {
            continue;
        }
        if (whole) {
            decimals[c] = 0;
        } else if (exact[0] || exact[1] || exact[2]) {
            decimals[c] = exact[0] ? 2 : exact[1] ? 3 : 4;
        } else {
            decimals[c] = small ? 4 : 2;
        }
    }
    return decimals;
}

} // namespace ticksieve::engine
