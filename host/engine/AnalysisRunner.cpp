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

// The statements a run reports from (-1 for one the formula does not assign).
struct ReportedSlots
{
    int Filter = -1; // an exploration's
    int Buy = -1;    // a scan's
    int Sell = -1;
};

// What one worker found, in the order it took its symbols.
struct WorkerOutput
{
    std::vector<ResultRow> Rows;
    std::vector<double> Values;     // Rows.size() x the value columns
    std::vector<std::uint8_t> Sell; // scan: 1 for a Sell row
};

// Where the rows of one symbol lie in its worker's output.
struct SymbolSpan
{
    std::uint32_t Worker = 0;
    std::size_t First = 0;
    std::size_t Count = 0;
};

// One worker's evaluator and output, with buffers kept from symbol to symbol so that they only grow.
struct Worker
{
    Worker(const Program& program, const DatabaseSnapshot& data, std::uint32_t index, WorkerOutput& out)
        : Eval(program, data), Index(index), Out(out)
    {}
    Evaluator Eval;
    std::uint32_t Index;
    WorkerOutput& Out;
    std::vector<std::uint32_t> Passing; // the passing bars of the current condition
    std::vector<const double*> Sources; // per exploration column: its array, or null
    std::vector<double> Constants;      // per exploration column: its number when it has no array, else NaN
};

// The symbol a worker is at: its index among the symbols of the run (as rows refer to it), its quotes and the
// first bar its range reports.
struct SymbolBars
{
    std::uint32_t Symbol = 0;
    const QuoteSeries& Quotes;
    std::size_t From = 0;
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
            count += ((v[k] == v[k]) & (v[k] != 0)) ? 1 : 0;
        }
    }
    for (; i < n; ++i) {
        bars[count] = static_cast<std::uint32_t>(i);
        count += ((v[i] == v[i]) & (v[i] != 0)) ? 1 : 0;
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

ReportedSlots SlotsOf(const Program& program)
{
    return {program.Slot("filter"), program.Slot("buy"), program.Slot("sell")};
}

// An exploration reports its Filter, a scan its Buy and Sell: the formula must assign what the mode reports.
std::optional<FormulaError> MissingStatement(const ReportedSlots& slots, AnalysisMode mode)
{
    if (mode == AnalysisMode::Explore && slots.Filter < 0) {
        return FormulaError{0, 0, "An exploration needs a \"Filter = ...;\" statement."};
    }
    if (mode == AnalysisMode::Scan && slots.Buy < 0 && slots.Sell < 0) {
        return FormulaError{0, 0, "A scan needs a \"Buy = ...;\" or \"Sell = ...;\" statement."};
    }
    return std::nullopt;
}

bool IsAddColumn(const Statement& s)
{
    return s.Target < 0 && IsAddColumnCall(*s.Expression);
}

// The value columns: an exploration's AddColumn statements in order, each with its title and its decimals when
// it gives a format; a scan's Close. Stops at a format that is not a number.
std::optional<FormulaError> CollectColumns(const Program& program, AnalysisMode mode,
                                           std::vector<ResultColumn>& columns)
{
    if (mode == AnalysisMode::Scan) {
        columns = {{"Close", 2}};
        return std::nullopt;
    }
    for (const Statement& s : program.Statements) {
        if (!IsAddColumn(s)) {
            continue;
        }
        ResultColumn column;
        column.Title = s.Expression->Args[1]->Text;
        if (s.Expression->Args.size() > 2) {
            const Node& format = *s.Expression->Args[2];
            if (format.Kind != NodeKind::Number) {
                return FormulaError{format.Line, format.Column, "the format of AddColumn must be a number such as 1.2"};
            }
            column.Decimals = DecimalsOfFormat(format.Number);
            column.FormatGiven = true;
        }
        columns.push_back(column);
    }
    return std::nullopt;
}

// The symbols to analyse, as indexes into the snapshot: every symbol, or the current one alone.
std::optional<FormulaError> ChooseSymbols(const DatabaseSnapshot& data, const AnalysisRequest& request,
                                          std::vector<std::size_t>& symbols)
{
    if (request.ApplyTo == 1) {
        const auto found = data.Find(request.CurrentSymbol);
        if (!found) {
            return FormulaError{0, 0, "The current symbol \"" + request.CurrentSymbol + "\" is not in the database."};
        }
        symbols.push_back(*found);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < data.Symbols.size(); ++i) {
        symbols.push_back(i);
    }
    return std::nullopt;
}

// The day number of the latest bar among the symbols, 0 when none has quotes.
std::int32_t LatestDay(const DatabaseSnapshot& data, const std::vector<std::size_t>& symbols)
{
    std::int32_t lastDay = 0;
    for (std::size_t s : symbols) {
        if (data.Quotes[s].Size()) {
            lastDay = std::max(lastDay, DayNumber(data.Quotes[s].Dates.back()));
        }
    }
    return lastDay;
}

std::vector<std::string> TickersOf(const DatabaseSnapshot& data, const std::vector<std::size_t>& symbols)
{
    std::vector<std::string> tickers;
    tickers.reserve(symbols.size());
    for (std::size_t s : symbols) {
        tickers.push_back(data.Symbols[s].Ticker);
    }
    return tickers;
}

// The first bar a symbol reports: the range's last bars of its own, or its bars on the range's last calendar days
// counted back from lastDay (the latest bar of the run).
std::size_t FirstReportedBar(const QuoteSeries& q, const AnalysisRequest& request, std::int32_t lastDay)
{
    const std::size_t n = q.Size();
    const int rangeN = std::max(request.RangeN, 0);
    if (request.RangeMode == 1) {
        return n - std::min<std::size_t>(n, static_cast<std::size_t>(rangeN));
    }
    if (request.RangeMode == 2) {
        const std::int32_t firstDay = lastDay - rangeN + 1;
        return static_cast<std::size_t>(std::lower_bound(q.Dates.begin(), q.Dates.end(), firstDay,
                                                         [](Date d, std::int32_t day) { return DayNumber(d) < day; }) -
                                        q.Dates.begin());
    }
    return 0;
}

// The bars in [from, n) where a condition passes, into passing; returns their count. A number passes on every
// bar or on none, a text never.
std::size_t ConditionBars(const Value& condition, std::size_t from, std::size_t n, std::vector<std::uint32_t>& passing)
{
    if (condition.What == Value::Kind::Text) {
        return 0;
    }
    if (condition.IsArray()) {
        if (passing.size() < n - from + 1) {
            passing.resize(n - from + 1); // grows only: no clearing per symbol
        }
        return PassingBars(condition.Data, from, n, passing.data());
    }
    if (!(condition.Number == condition.Number && condition.Number != 0)) {
        return 0;
    }
    passing.resize(std::max(passing.size(), n - from));
    for (std::size_t i = from; i < n; ++i) {
        passing[i - from] = static_cast<std::uint32_t>(i);
    }
    return n - from;
}

// One worker per hardware thread unless the request names the count; never more workers than symbols.
unsigned WorkerCount(const AnalysisRequest& request, std::size_t symbols)
{
    const unsigned wanted = request.Threads ? request.Threads : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(wanted, std::max<std::size_t>(symbols, 1)));
}

// A scan lists a symbol's Buy rows, then its Sell rows: interleaves the count rows from start by date (stable: Buy
// before Sell on the same bar).
void MergeSignalsByDate(AnalysisResult& result, std::size_t start, std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = start + i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return result.Rows[a].BarDate < result.Rows[b].BarDate; });
    std::vector<ResultRow> rows;
    std::vector<double> values;
    std::vector<std::string> signals;
    for (std::size_t i : order) {
        rows.push_back(result.Rows[i]);
        values.push_back(result.Values[i]);
        signals.push_back(result.Signals[i]);
    }
    const auto at = static_cast<std::ptrdiff_t>(start);
    std::copy(rows.begin(), rows.end(), result.Rows.begin() + at);
    std::copy(values.begin(), values.end(), result.Values.begin() + at);
    std::move(signals.begin(), signals.end(), result.Signals.begin() + at);
}

// One pass of a formula over the symbols of a run. Workers take the next symbol until none is left, a cancel
// comes or one of them fails; each writes to an output of its own, and the rows are put in symbol order at the
// end.
class SymbolPass
{
public:
    SymbolPass(const Program& program, const DatabaseSnapshot& data, const AnalysisRequest& request,
               const std::vector<std::size_t>& symbols, std::int32_t lastDay, std::size_t columns)
        : program_(program), data_(data), request_(request), slots_(SlotsOf(program)), symbols_(symbols),
          lastDay_(lastDay), columns_(columns), explore_(request.Mode == AnalysisMode::Explore),
          outputs_(WorkerCount(request, symbols.size())), spans_(symbols.size())
    {}

    // Runs the workers and waits for them.
    void Execute(const AnalysisProgress& progress, const std::atomic<bool>* cancel);
    // The first mistake a worker met, which stopped them all.
    const std::optional<FormulaError>& Failure() const { return failure_; }
    std::size_t SymbolsDone() const { return done_.load(); }
    // Moves the rows found into the result: in symbol order, each symbol's in date order.
    void CollectRows(AnalysisResult& result);

private:
    void Work(std::uint32_t worker);
    void EvaluateSymbols(std::uint32_t worker);
    std::optional<std::size_t> NextSymbol();
    bool EvaluateSymbol(Worker& w, std::size_t job);
    void AppendRows(Worker& w, const SymbolBars& at, int slot, bool sell);
    void AppendExplorationRows(Worker& w, const SymbolBars& at, std::span<const std::uint32_t> bars);
    void AppendSignalRows(WorkerOutput& out, const SymbolBars& at, std::span<const std::uint32_t> bars, bool sell);
    void ReserveFromFirstSymbol(WorkerOutput& out, const SymbolSpan& span) const;
    void AppendSpan(AnalysisResult& result, const SymbolSpan& span) const;
    void ReportProgress();
    void Fail(FormulaError error);

    const Program& program_;
    const DatabaseSnapshot& data_;
    const AnalysisRequest& request_;
    const ReportedSlots slots_;
    const std::vector<std::size_t>& symbols_;
    const std::int32_t lastDay_;
    const std::size_t columns_; // value columns per row
    const bool explore_;
    const AnalysisProgress* progress_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    std::vector<WorkerOutput> outputs_;
    std::vector<SymbolSpan> spans_; // per symbol of the run
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> stop_{false};
    std::mutex errorMutex_;
    std::optional<FormulaError> failure_;
    std::mutex progressMutex_;
};

void SymbolPass::Execute(const AnalysisProgress& progress, const std::atomic<bool>* cancel)
{
    progress_ = &progress;
    cancel_ = cancel;
    const auto threads = static_cast<std::uint32_t>(outputs_.size());
    if (threads == 1) {
        Work(0);
        return;
    }
    std::vector<std::thread> pool;
    for (std::uint32_t t = 0; t < threads; ++t) {
        pool.emplace_back(&SymbolPass::Work, this, t);
    }
    for (auto& t : pool) {
        t.join();
    }
}

// A worker that runs out of memory stops them all with that error; no exception may leave a thread.
void SymbolPass::Work(std::uint32_t worker)
{
    try {
        EvaluateSymbols(worker);
    } catch (const std::bad_alloc&) {
        Fail({0, 0, kOutOfMemory});
    } catch (const std::length_error&) {
        Fail({0, 0, kOutOfMemory});
    } catch (const std::exception& e) {
        Fail({0, 0, e.what()});
    }
}

void SymbolPass::EvaluateSymbols(std::uint32_t worker)
{
    Worker w(program_, data_, worker, outputs_[worker]);
    while (const auto job = NextSymbol()) {
        if (!EvaluateSymbol(w, *job)) {
            break;
        }
        ReportProgress();
    }
}

// The next symbol of the run (its index among the symbols), none once they are all taken or the run is to stop.
std::optional<std::size_t> SymbolPass::NextSymbol()
{
    if (stop_.load(std::memory_order_relaxed) || (cancel_ && cancel_->load(std::memory_order_relaxed))) {
        return std::nullopt;
    }
    const std::size_t job = next_.fetch_add(1);
    if (job >= symbols_.size()) {
        return std::nullopt;
    }
    return job;
}

// Evaluates the formula for one symbol and appends the rows it reports; false after a mistake in the formula.
bool SymbolPass::EvaluateSymbol(Worker& w, std::size_t job)
{
    const std::size_t s = symbols_[job];
    const QuoteSeries& q = data_.Quotes[s];
    SymbolSpan span{w.Index, w.Out.Rows.size(), 0};
    if (q.Size() > 0) {
        try {
            w.Eval.Run(s);
        } catch (const EvaluationError& e) {
            Fail(e.Error);
            return false;
        }
        const SymbolBars at{static_cast<std::uint32_t>(job), q, FirstReportedBar(q, request_, lastDay_)};
        if (explore_) {
            AppendRows(w, at, slots_.Filter, false);
        } else {
            AppendRows(w, at, slots_.Buy, false);
            AppendRows(w, at, slots_.Sell, true);
        }
    }
    span.Count = w.Out.Rows.size() - span.First;
    ReserveFromFirstSymbol(w.Out, span);
    spans_[job] = span;
    return true;
}

// The rows of the bars where the condition in slot passes.
void SymbolPass::AppendRows(Worker& w, const SymbolBars& at, int slot, bool sell)
{
    if (slot < 0 || !w.Eval.Assigned(slot)) {
        return;
    }
    const std::size_t count = ConditionBars(w.Eval.Variable(slot), at.From, at.Quotes.Size(), w.Passing);
    if (count == 0) {
        return;
    }
    const std::span<const std::uint32_t> bars(w.Passing.data(), count);
    if (explore_) {
        AppendExplorationRows(w, at, bars);
    } else {
        AppendSignalRows(w.Out, at, bars, sell);
    }
}

// Row by row, so that the output is written once from start to end.
void SymbolPass::AppendExplorationRows(Worker& w, const SymbolBars& at, std::span<const std::uint32_t> bars)
{
    const std::size_t count = bars.size();
    const std::size_t base = w.Out.Rows.size();
    w.Out.Rows.resize(base + count);
    w.Out.Values.resize((base + count) * columns_);
    ResultRow* rows = w.Out.Rows.data() + base;
    double* values = w.Out.Values.data() + base * columns_;
    const auto& columns = w.Eval.Columns();
    w.Sources.assign(columns_, nullptr);
    w.Constants.assign(columns_, std::nan(""));
    for (std::size_t c = 0; c < columns_ && c < columns.size(); ++c) {
        if (columns[c].IsArray()) {
            w.Sources[c] = columns[c].Data;
        } else if (columns[c].What == Value::Kind::Number) {
            w.Constants[c] = columns[c].Number;
        }
    }
    const Date* dates = at.Quotes.Dates.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t bar = bars[k];
        double* row = values + k * columns_;
        // The dates and column arrays are mostly not in the cache: ask for the values a few rows ahead.
        const std::uint32_t ahead = bars[std::min(k + 16, count - 1)];
        __builtin_prefetch(dates + ahead);
        for (std::size_t c = 0; c < columns_; ++c) {
            if (w.Sources[c]) {
                __builtin_prefetch(w.Sources[c] + ahead);
            }
        }
        rows[k] = {at.Symbol, dates[bar]};
        for (std::size_t c = 0; c < columns_; ++c) {
            row[c] = w.Sources[c] ? w.Sources[c][bar] : w.Constants[c];
        }
    }
}

// A scan's rows show the close of each bar; which signal each is goes beside them.
void SymbolPass::AppendSignalRows(WorkerOutput& out, const SymbolBars& at, std::span<const std::uint32_t> bars,
                                  bool sell)
{
    for (const std::uint32_t bar : bars) {
        out.Rows.push_back({at.Symbol, at.Quotes.Dates[bar]});
        out.Values.push_back(at.Quotes.Close[bar]);
    }
    out.Sell.insert(out.Sell.end(), bars.size(), sell ? 1 : 0);
}

// Sizes the output from the first symbol with rows, so that it does not grow by repeated copying.
void SymbolPass::ReserveFromFirstSymbol(WorkerOutput& out, const SymbolSpan& span) const
{
    if (span.First != 0 || span.Count == 0) {
        return;
    }
    const std::size_t share = symbols_.size() / outputs_.size() + 1;
    const std::size_t estimate = span.Count * share + span.Count * share / 4;
    out.Rows.reserve(estimate);
    out.Values.reserve(estimate * columns_);
}

void SymbolPass::ReportProgress()
{
    const std::size_t finished = done_.fetch_add(1) + 1;
    if (*progress_) {
        std::lock_guard lock(progressMutex_);
        (*progress_)(finished, symbols_.size());
    }
}

// The first mistake wins; every worker stops before its next symbol.
void SymbolPass::Fail(FormulaError error)
{
    std::lock_guard lock(errorMutex_);
    if (!failure_) {
        failure_ = std::move(error);
    }
    stop_ = true;
}

void SymbolPass::CollectRows(AnalysisResult& result)
{
    if (outputs_.size() == 1 && explore_) {
        // One worker processed the symbols in order: its output is already the result.
        result.Rows = std::move(outputs_[0].Rows);
        result.Values = std::move(outputs_[0].Values);
        return;
    }
    std::size_t total = 0;
    for (const auto& o : outputs_) {
        total += o.Rows.size();
    }
    result.Rows.reserve(total);
    result.Values.reserve(total * columns_);
    for (const SymbolSpan& span : spans_) {
        if (!span.Count) {
            continue;
        }
        const std::size_t start = result.Rows.size();
        AppendSpan(result, span);
        if (!explore_) {
            MergeSignalsByDate(result, start, span.Count);
        }
    }
}

void SymbolPass::AppendSpan(AnalysisResult& result, const SymbolSpan& span) const
{
    const WorkerOutput& o = outputs_[span.Worker];
    for (std::size_t r = span.First; r < span.First + span.Count; ++r) {
        result.Rows.push_back(o.Rows[r]);
        result.Values.insert(result.Values.end(), o.Values.begin() + static_cast<std::ptrdiff_t>(r * columns_),
                             o.Values.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns_));
        if (!explore_) {
            result.Signals.push_back(o.Sell[r] ? "Sell" : "Buy");
        }
    }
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
    std::vector<std::size_t> symbols;
    std::optional<FormulaError> mistake = MissingStatement(SlotsOf(program), request.Mode);
    if (!mistake) {
        mistake = CollectColumns(program, request.Mode, result.Columns);
    }
    if (!mistake) {
        mistake = ChooseSymbols(*data_, request, symbols);
    }
    if (mistake) {
        result.Errors.push_back(std::move(*mistake));
        return result;
    }

    const std::int32_t lastDay = LatestDay(*data_, symbols);
    result.SymbolsTested = symbols.size();
    result.LatestDate = lastDay > 0 ? DateOfDayNumber(lastDay) : 0;
    SymbolPass pass(program, *data_, request, symbols, lastDay, result.Columns.size());
    pass.Execute(progress, cancel);
    if (pass.Failure()) {
        result.Errors.push_back(*pass.Failure());
        return result;
    }
    result.Cancelled = cancel && cancel->load() && pass.SymbolsDone() < symbols.size();
    result.SymbolsDone = pass.SymbolsDone();
    result.Tickers = TickersOf(*data_, symbols);
    pass.CollectRows(result);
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
