#include "engine/AsciiImport.h"

#include "WholeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace ticksieve::engine {

namespace {

// Both importers hold a whole file in memory as one string, so the size is checked against this
// limit before the buffer is allocated.
constexpr std::uintmax_t kMaxFileBytes = 1ull << 30;
constexpr std::size_t kMaxTickerLength = 64;

// Strips spaces, tabs and double quotes in any mix from both ends, so a line holding nothing but
// these counts as blank. Characters inside the text stay. The result is a view into the caller's
// buffer.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"')) {
        s.remove_suffix(1);
    }
    return s;
}

// Accepts \n, \r and \r\n as line ends. Empty lines are kept, because callers compute the reported
// line number as index + 1. Text after the last line end becomes a line of its own, while a
// closing line end adds no empty one. The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // Steps over the second half of \r\n; otherwise every such line would be followed by
            // an extra empty one and the line numbers would double.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// The end of the line acts as a last separator, so the result has at least one field and empty
// fields keep their place: "a,,b," gives a, empty, b, empty. Quotes do not group here; a separator
// between quotes still splits.
std::vector<std::string_view> SplitFieldsBy(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            fields.push_back(Trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}

// Picks the most frequent of the three candidates; a tie goes to tab, then semicolon, and comma is
// the answer when none occurs. The tie rule matters for decimal commas: "01/02/2024;1,5;1,7" has
// two semicolons and two commas and must split at the semicolons.
char DetectSeparator(std::string_view line)
{
    const auto count = [&](char c) { return std::count(line.begin(), line.end(), c); };
    const auto tabs = count('\t'), semicolons = count(';'), commas = count(',');
    if (tabs > 0 && tabs >= semicolons && tabs >= commas) {
        return '\t';
    }
    if (semicolons > 0 && semicolons >= commas) {
        return ';';
    }
    return ',';
}

// Succeeds only if the whole text is a number, so "12a" fails. At most 9 characters are taken,
// which keeps the largest value, 999999999, inside an int.
bool ParseInt(std::string_view s, int& out)
{
    if (s.empty() || s.size() > 9) {
        return false;
    }
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Splits a date field into its three numbers; eight digits without separators are yyyymmdd.
bool DateParts(std::string_view s, int parts[3], bool& yearFirst)
{
    // Example: "2024-01-05T09:30" is cut to "2024-01-05".
    const auto cut = s.find_first_of(" T");
    if (cut != std::string_view::npos) {
        s = s.substr(0, cut); // a time of day after the date is ignored
    }
    // Needs exactly eight digits: "20240105" gives 2024, 1, 5 and counts as year-first.
    if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        yearFirst = true;
        return ParseInt(s.substr(0, 4), parts[0]) && ParseInt(s.substr(4, 2), parts[1]) &&
               ParseInt(s.substr(6, 2), parts[2]);
    }
    std::size_t start = 0;
    int n = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '-' || s[i] == '/' || s[i] == '.') {
            // The n == 3 test must come first: it rejects a fourth piece before parts[3] would be
            // touched. An empty piece, as in "2024--05", fails in ParseInt.
            if (n == 3 || !ParseInt(s.substr(start, i - start), parts[n])) {
                return false;
            }
            if (n == 0) {
                // Only the length of the first piece decides: "2024/1/5" is year-first, "1/5/2024"
                // is not. The caller's order setting is then needed to tell day from month.
                yearFirst = i - start == 4;
            }
            ++n;
            start = i + 1;
        }
    }
    return n == 3;
}

// Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. Years from 100 upward are left
// as they are.
int FullYear(int year)
{
    if (year < 100) {
        return year < 50 ? 2000 + year : 1900 + year;
    }
    return year;
}

// Builds the yyyymmdd number that Date holds. A year-first field overrides the order argument, and
// an order of Auto falls through to month-first. For "3/4/2024", DMY gives 20240403 and MDY gives
// 20240304. The output is written only on success.
bool MakeDate(std::string_view field, DateOrder order, Date& out)
{
    int p[3];
    bool yearFirst = false;
    if (!DateParts(field, p, yearFirst)) {
        return false;
    }
    int y, m, d;
    if (yearFirst || order == DateOrder::YMD) {
        y = p[0], m = p[1], d = p[2];
    } else if (order == DateOrder::DMY) {
        d = p[0], m = p[1], y = p[2];
    } else {
        m = p[0], d = p[1], y = p[2];
    }
    // Each part is checked on its own before they are put together: a long year or month would otherwise
    // overflow and wrap into another, valid-looking date.
    y = FullYear(y);
    if (y < 0 || y > 9999 || m < 0 || m > 99 || d < 0 || d > 99) {
        return false;
    }
    const Date date = y * 10000 + m * 100 + d;
    if (!IsValidDate(date)) {
        return false;
    }
    out = date;
    return true;
}

// Reads a complete, finite number. With decimalComma each comma becomes a point, so "12,5" is
// 12.5, while "1,234,5" becomes "1.234.5" and fails on the leftover text. On failure out may
// already have been changed: "12x" stores 12 and returns false, so callers must not use it then.
bool ParseNumberField(std::string_view s, bool decimalComma, double& out)
{
    if (s.empty() || s.size() > 64) {
        return false;
    }
    std::string copy(s);
    if (decimalComma) {
        std::replace(copy.begin(), copy.end(), ',', '.');
    }
    const char* first = copy.data();
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped by hand.
    if (*first == '+') {
        ++first;
    }
    auto [p, ec] = std::from_chars(first, copy.data() + copy.size(), out);
    // std::from_chars also understands "nan" and "inf"; isfinite keeps them out of the quotes.
    return ec == std::errc() && p == copy.data() + copy.size() && std::isfinite(out);
}

// Normalises a header name for lookup by dropping angle brackets, spaces and underscores as well
// as lowering the case: "<ADJ_CLOSE>" and "Adj Close" both become "adjclose".
std::string Lower(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c != '<' && c != '>' && c != ' ' && c != '_') {
            // The cast is required: std::tolower is undefined for the negative values that a plain
            // char can have.
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

ImportColumn ColumnOfName(std::string_view name)
{
    static const std::map<std::string, ImportColumn> names = {
        {"ticker", ImportColumn::Ticker},
        {"symbol", ImportColumn::Ticker},
        {"date", ImportColumn::BarDate},
        {"timestamp", ImportColumn::BarDate},
        {"dtyyyymmdd", ImportColumn::BarDate},
        {"open", ImportColumn::Open},
        {"o", ImportColumn::Open},
        {"high", ImportColumn::High},
        {"h", ImportColumn::High},
        {"low", ImportColumn::Low},
        {"l", ImportColumn::Low},
        {"close", ImportColumn::Close},
        {"c", ImportColumn::Close},
        {"volume", ImportColumn::Volume},
        {"vol", ImportColumn::Volume},
        {"v", ImportColumn::Volume},
        {"openint", ImportColumn::OpenInt},
        {"oi", ImportColumn::OpenInt},
        {"openinterest", ImportColumn::OpenInt},
        {"adjclose", ImportColumn::AdjClose},
        {"adjustedclose", ImportColumn::AdjClose},
    };
    auto it = names.find(Lower(name));
    return it == names.end() ? ImportColumn::Skip : it->second;
}

// Returns the first position of c, so a repeated column is read from its first occurrence, or -1
// when the column is absent. The parser relies on -1 as its mark for "no such column".
int IndexOf(const std::vector<ImportColumn>& columns, ImportColumn c)
{
    auto it = std::find(columns.begin(), columns.end(), c);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

// The length is counted in bytes. The cast to unsigned lets bytes of 0x80 and above through, such
// as those of UTF-8 text, which would be negative in a signed char.
bool ValidTicker(std::string_view t)
{
    return !t.empty() && t.size() <= kMaxTickerLength &&
           std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

struct Bar
{
    Date date;
    double o, h, l, c, v, oi;
    double adj; // adjusted close, NaN when the line has none
    // Line number in the file, starting at 1; it lets a duplicate be reported after the bars have
    // been sorted.
    std::size_t line;
};

// Multiplies the prices of each bar by adjusted close / close and divides its volume by that ratio. A bar without
// a usable ratio (no adjusted close, or a close or adjusted close that is not above 0) takes the ratio of the next
// later bar that has one, or 1 after the last of them, so that one gap does not make a jump.
void Adjust(QuoteSeries& q, const std::vector<double>& adjusted, ParsedQuotes& result)
{
    double ratio = 1;
    // Runs from the last bar to the first so that a gap can reuse the ratio found just after it.
    // Example: closes 100, 100, 60 with adjusted closes 50, none, 30 give a ratio of 0.5
    // throughout, and the middle close becomes 50. That middle bar is counted both as unadjusted
    // and as adjusted. The adjusted vector must have one entry per bar of q, in the same order.
    for (std::size_t k = q.Size(); k-- > 0;) {
        const double adj = adjusted[k];
        // A NaN for a missing adjusted close fails adj > 0. Testing the close as well keeps the
        // division below from dividing by zero.
        const bool usable = adj > 0 && q.Close[k] > 0 && std::isfinite(adj);
        if (usable) {
            ratio = adj / q.Close[k];
        } else {
            ++result.UnadjustedBars;
        }
        if (ratio == 1) {
            continue;
        }
        q.Open[k] *= ratio;
        q.High[k] *= ratio;
        q.Low[k] *= ratio;
        // A usable adjusted close is stored directly, since close * (adj / close) could differ
        // from it in the last digits.
        q.Close[k] = usable ? adj : q.Close[k] * ratio;
        q.Volume[k] /= ratio;
        ++result.AdjustedBars;
    }
}

// Counts a rejected line and keeps it while fewer than kMaxReportedLines are kept.
template <typename Report> void AddRejected(Report& report, RejectedLine line)
{
    ++report.RejectedTotal;
    if (report.Rejected.size() < kMaxReportedLines) {
        report.Rejected.push_back(std::move(line));
    }
}

// The rejected lines of one text.
struct LineRejecter
{
    ParsedQuotes& Result;
    const std::string& File;

    void operator()(std::size_t line, std::string reason) const
    {
        AddRejected(Result, {File, line, std::move(reason)});
    }
};

using Fields = std::vector<std::string_view>;

std::size_t FirstNonBlankLine(const std::vector<std::string_view>& lines)
{
    std::size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty()) {
        ++first;
    }
    return first;
}

// How the lines of a text are read, as its first line tells.
struct TextLayout
{
    char Separator = ',';
    bool DecimalComma = false;
    std::vector<ImportColumn> Columns;
    std::size_t DataStart = 0; // the index of the first line that may hold a bar
};

bool ReadsAsDate(std::string_view field)
{
    Date ignored;
    return MakeDate(field, DateOrder::MDY, ignored) || MakeDate(field, DateOrder::DMY, ignored);
}

bool DateFieldReadsAsDate(const Fields& fields, const std::vector<ImportColumn>& columns)
{
    const int dateColumn = IndexOf(columns, ImportColumn::BarDate);
    return dateColumn >= 0 && static_cast<std::size_t>(dateColumn) < fields.size() &&
           ReadsAsDate(fields[static_cast<std::size_t>(dateColumn)]);
}

std::vector<ImportColumn> ColumnsOfNames(const Fields& fields)
{
    std::vector<ImportColumn> named;
    for (auto f : fields) {
        named.push_back(ColumnOfName(f));
    }
    return named;
}

// Empty fields count as numbers.
bool AllNumbers(const Fields& fields, bool decimalComma)
{
    return std::all_of(fields.begin(), fields.end(), [&](std::string_view f) {
        double d;
        return f.empty() || ParseNumberField(f, decimalComma, d);
    });
}

// A first line whose date field reads as a date is data. Else it is a header: one that names a Date and a Close
// column gives the column order; one that names no known columns is skipped and the configured order applies;
// a line of numbers only is data after all.
TextLayout ReadLayout(std::string_view firstLine, std::size_t firstIndex, const ImportOptions& options)
{
    TextLayout layout;
    layout.Separator = options.Separator ? options.Separator : DetectSeparator(firstLine);
    layout.DecimalComma = layout.Separator != ',';
    layout.Columns = options.Columns;
    layout.DataStart = firstIndex;
    const auto fields = SplitFieldsBy(firstLine, layout.Separator);
    if (DateFieldReadsAsDate(fields, layout.Columns)) {
        return layout;
    }
    const auto named = ColumnsOfNames(fields);
    if (IndexOf(named, ImportColumn::BarDate) >= 0 && IndexOf(named, ImportColumn::Close) >= 0) {
        layout.Columns = named;
        layout.DataStart = firstIndex + 1;
    } else if (!fields.empty() && !AllNumbers(fields, layout.DecimalComma)) {
        layout.DataStart = firstIndex + 1;
    }
    return layout;
}

// Where each column stands in a line, -1 for a column the text does not have.
struct ColumnPositions
{
    int Ticker, Date, Open, High, Low, Close, Volume, OpenInt, AdjClose;
    std::size_t Needed; // the fields a line must have; the adjusted close may be missing
};

ColumnPositions PositionsOf(const std::vector<ImportColumn>& columns)
{
    const auto at = [&](ImportColumn c) { return IndexOf(columns, c); };
    ColumnPositions p{at(ImportColumn::Ticker),   at(ImportColumn::BarDate),
                      at(ImportColumn::Open),     at(ImportColumn::High),
                      at(ImportColumn::Low),      at(ImportColumn::Close),
                      at(ImportColumn::Volume),   at(ImportColumn::OpenInt),
                      at(ImportColumn::AdjClose), 0};
    for (int column : {p.Ticker, p.Date, p.Open, p.High, p.Low, p.Close, p.Volume, p.OpenInt}) {
        p.Needed = std::max(p.Needed, static_cast<std::size_t>(column + 1));
    }
    return p;
}

// Why no line of the text can be read, or null.
const char* ColumnProblem(const ColumnPositions& at, const std::string& defaultTicker)
{
    if (at.Date < 0 || at.Close < 0) {
        return "the column order has no Date or no Close column";
    }
    if (at.Ticker < 0 && !ValidTicker(defaultTicker)) {
        return "no Ticker column and no usable file name to take the ticker from";
    }
    return nullptr;
}

// A date whose first number is above 12 (and its second not) is day-first; one whose second number is above 12
// (and its first not) is month-first; others, and year-first dates, tell nothing.
std::optional<DateOrder> OrderShownBy(std::string_view dateField)
{
    int p[3];
    bool yearFirst = false;
    if (!DateParts(dateField, p, yearFirst) || yearFirst) {
        return std::nullopt;
    }
    if (p[0] > 12 && p[1] <= 12) {
        return DateOrder::DMY;
    }
    if (p[1] > 12 && p[0] <= 12) {
        return DateOrder::MDY;
    }
    return std::nullopt;
}

// The configured order, or the order the first telling date of the text shows; month-first when none tells.
DateOrder DateOrderOf(const std::vector<std::string_view>& lines, const TextLayout& layout, int dateAt,
                      DateOrder configured)
{
    if (configured != DateOrder::Auto) {
        return configured;
    }
    for (std::size_t i = layout.DataStart; i < lines.size(); ++i) {
        const auto fields = SplitFieldsBy(lines[i], layout.Separator);
        if (static_cast<std::size_t>(dateAt) < fields.size()) {
            if (const auto order = OrderShownBy(fields[static_cast<std::size_t>(dateAt)])) {
                return *order;
            }
        }
    }
    return DateOrder::MDY;
}

// Everything a data line is read with.
struct LineFormat
{
    TextLayout Layout;
    ColumnPositions At;
    DateOrder Order;
    const std::string& DefaultTicker;
    bool Adjust; // adjusted closes are read
};

// The fields of one data line and what it takes to report them.
struct DataLine
{
    const Fields& Values;
    std::size_t Number; // 1-based
    const LineRejecter& Reject;

    std::string_view At(int column) const { return Values[static_cast<std::size_t>(column)]; }
};

// Reads the number of a column into out. A column the text does not have, or an empty field where there is a
// fallback, takes the fallback (NaN: none); anything else that is not a number refuses the line.
bool ReadNumber(const DataLine& line, bool decimalComma, int column, const char* what, double fallback, double& out)
{
    if (column < 0 || (line.At(column).empty() && !std::isnan(fallback))) {
        out = fallback;
        return true;
    }
    if (!ParseNumberField(line.At(column), decimalComma, out)) {
        line.Reject(line.Number,
                    std::string(what) + " \"" + std::string(line.At(column).substr(0, 40)) + "\" is not a number");
        return false;
    }
    return true;
}

// A line needs its close; without an open it is the close, without a high or low the higher or lower of open and
// close, without a volume or open interest 0.
bool ReadPrices(const DataLine& line, const LineFormat& format, Bar& bar)
{
    const ColumnPositions& at = format.At;
    const auto number = [&](int column, const char* what, double fallback, double& out) {
        return ReadNumber(line, format.Layout.DecimalComma, column, what, fallback, out);
    };
    return number(at.Close, "the close", std::nan(""), bar.c) && number(at.Open, "the open", bar.c, bar.o) &&
           number(at.High, "the high", std::max(bar.o, bar.c), bar.h) &&
           number(at.Low, "the low", std::min(bar.o, bar.c), bar.l) && number(at.Volume, "the volume", 0, bar.v) &&
           number(at.OpenInt, "the open interest", 0, bar.oi);
}

// An adjusted close that is missing or not a number is NaN: the bar takes the ratio of its neighbour.
double AdjustedCloseOf(const Fields& fields, const LineFormat& format)
{
    double adj = std::nan("");
    const int at = format.At.AdjClose;
    if (format.Adjust && static_cast<std::size_t>(at) < fields.size() &&
        !ParseNumberField(fields[static_cast<std::size_t>(at)], format.Layout.DecimalComma, adj)) {
        adj = std::nan("");
    }
    return adj;
}

struct TickerBar
{
    std::string Ticker;
    Bar Quote{};
};

// The ticker and bar of one data line; nothing, the line reported, when a field is unusable.
std::optional<TickerBar> ReadLine(std::string_view text, std::size_t lineNo, const LineFormat& format,
                                  const LineRejecter& reject)
{
    const auto fields = SplitFieldsBy(text, format.Layout.Separator);
    if (fields.size() < format.At.Needed) {
        reject(lineNo,
               "too few fields (" + std::to_string(fields.size()) + " of " + std::to_string(format.At.Needed) + ")");
        return std::nullopt;
    }
    const DataLine line{fields, lineNo, reject};
    TickerBar out;
    out.Ticker = format.At.Ticker >= 0 ? std::string(line.At(format.At.Ticker)) : format.DefaultTicker;
    if (!ValidTicker(out.Ticker)) {
        reject(lineNo, "the ticker is empty, too long or holds control characters");
        return std::nullopt;
    }
    Bar& bar = out.Quote;
    bar.line = lineNo;
    if (!MakeDate(line.At(format.At.Date), format.Order, bar.date)) {
        reject(lineNo, "the date \"" + std::string(line.At(format.At.Date).substr(0, 40)) + "\" is not a valid date");
        return std::nullopt;
    }
    if (!ReadPrices(line, format, bar)) {
        return std::nullopt;
    }
    if (bar.o < 0 || bar.h < 0 || bar.l < 0 || bar.c < 0 || bar.v < 0) {
        reject(lineNo, "negative price or volume");
        return std::nullopt;
    }
    bar.adj = AdjustedCloseOf(fields, format);
    return out;
}

// The bars of each ticker in the order of the lines, the tickers in the order they first appear.
struct TickerBars
{
    std::map<std::string, std::vector<Bar>> Bars;
    std::vector<std::string> Order;

    void Add(const TickerBar& line)
    {
        auto [it, inserted] = Bars.try_emplace(line.Ticker);
        if (inserted) {
            Order.push_back(line.Ticker);
        }
        it->second.push_back(line.Quote);
    }
};

TickerBars ReadDataLines(const std::vector<std::string_view>& lines, const LineFormat& format,
                         const LineRejecter& reject)
{
    TickerBars bars;
    for (std::size_t i = format.Layout.DataStart; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) {
            continue;
        }
        if (auto line = ReadLine(lines[i], i + 1, format, reject)) {
            bars.Add(*line);
        }
    }
    return bars;
}

// One ticker's bars sorted by date into a series, with their adjusted closes when they are read. Of two lines
// for one date the later is kept and the earlier reported.
QuoteSeries SortedSeries(const std::string& ticker, std::vector<Bar>& bars, const LineRejecter& reject,
                         std::vector<double>* adjusted)
{
    std::stable_sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.date < b.date; });
    QuoteSeries q;
    q.Reserve(bars.size());
    if (adjusted) {
        adjusted->reserve(bars.size());
    }
    for (std::size_t k = 0; k < bars.size(); ++k) {
        const Bar& b = bars[k];
        if (k + 1 < bars.size() && bars[k + 1].date == b.date) {
            reject(b.line, ticker + " has another line for " + FormatDate(b.date) + " (line " +
                               std::to_string(bars[k + 1].line) + "), which is kept");
            continue;
        }
        q.Append(b.date, b.o, b.h, b.l, b.c, b.v, b.oi);
        if (adjusted) {
            adjusted->push_back(b.adj);
        }
    }
    return q;
}

void AdjustSeries(const std::string& ticker, QuoteSeries& q, const std::vector<double>& adjusted, ParsedQuotes& result)
{
    const std::size_t before = result.AdjustedBars;
    Adjust(q, adjusted, result);
    if (result.AdjustedBars > before) {
        result.AdjustedTickers.push_back(ticker);
    }
}

void AddSeries(ParsedQuotes& result, TickerBars& bars, bool adjust, const LineRejecter& reject)
{
    for (const auto& ticker : bars.Order) {
        std::vector<double> adjusted;
        QuoteSeries q = SortedSeries(ticker, bars.Bars[ticker], reject, adjust ? &adjusted : nullptr);
        if (adjust) {
            AdjustSeries(ticker, q, adjusted, result);
        }
        result.Series.emplace_back(ticker, std::move(q));
    }
}

} // namespace

ParsedQuotes ParseAsciiQuotes(std::string_view text, const std::string& defaultTicker, const ImportOptions& options,
                              const std::string& fileName)
{
    ParsedQuotes result;
    const LineRejecter reject{result, fileName};
    const auto lines = SplitLines(text);
    const std::size_t firstLine = FirstNonBlankLine(lines);
    if (firstLine == lines.size()) {
        return result;
    }
    const TextLayout layout = ReadLayout(lines[firstLine], firstLine, options);
    const ColumnPositions at = PositionsOf(layout.Columns);
    result.HasAdjClose = at.AdjClose >= 0;
    if (const char* problem = ColumnProblem(at, defaultTicker)) {
        reject(0, problem);
        return result;
    }
    const LineFormat format{layout, at, DateOrderOf(lines, layout, at.Date, options.Order), defaultTicker,
                            options.Adjust && at.AdjClose >= 0};
    TickerBars bars = ReadDataLines(lines, format, reject);
    AddSeries(result, bars, format.Adjust, reject);
    return result;
}

namespace {

// The files an import reads: the file itself, or the regular files of a folder (not its database) in name order;
// false when the path is neither.
bool ListImportFiles(const std::filesystem::path& fileOrFolder, std::vector<std::filesystem::path>& files)
{
    std::error_code ec;
    if (std::filesystem::is_directory(fileOrFolder, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(fileOrFolder, ec)) {
            std::error_code ec2;
            if (entry.is_regular_file(ec2) && entry.path().filename() != QuotesDatabase::FileName &&
                entry.path().extension() != ".sqlite-journal") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        return true;
    }
    if (std::filesystem::is_regular_file(fileOrFolder, ec)) {
        files.push_back(fileOrFolder);
        return true;
    }
    return false;
}

std::size_t TotalBytes(const std::vector<std::filesystem::path>& files)
{
    std::error_code ec;
    std::size_t total = 0;
    for (const auto& f : files) {
        total += static_cast<std::size_t>(std::filesystem::file_size(f, ec));
    }
    return total;
}

// One import of quote files into a database, in one transaction.
class QuoteFilesImport
{
public:
    QuoteFilesImport(QuotesDatabase& db, const ImportOptions& options, const ImportProgress& progress,
                     const std::atomic<bool>* cancel)
        : db_(db), options_(options), progress_(progress), cancel_(cancel)
    {}

    ImportReport Run(const std::vector<std::filesystem::path>& files);

private:
    bool StopWhenCancelled();
    void ImportFile(const std::filesystem::path& file);
    void RejectFile(const std::string& name, const char* reason);
    void Count(ParsedQuotes& parsed);
    void Store(const ParsedQuotes& parsed);

    QuotesDatabase& db_;
    const ImportOptions& options_;
    const ImportProgress& progress_;
    const std::atomic<bool>* cancel_;
    ImportReport report_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    std::set<std::string> touched_;
    std::set<std::string> adjustedTickers_;
};

ImportReport QuoteFilesImport::Run(const std::vector<std::filesystem::path>& files)
{
    total_ = TotalBytes(files);
    report_.AdjustOff = !options_.Adjust;
    try {
        WriteTransaction transaction(db_);
        for (const auto& file : files) {
            if (StopWhenCancelled()) {
                return report_; // the transaction rolls back
            }
            ImportFile(file);
        }
        if (StopWhenCancelled()) {
            return report_;
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        report_.Error = e.what();
        report_.Quotes = 0;
        return report_;
    }
    report_.Symbols = touched_.size();
    report_.AdjustedSymbols = adjustedTickers_.size();
    return report_;
}

bool QuoteFilesImport::StopWhenCancelled()
{
    if (cancel_ && cancel_->load()) {
        report_.Cancelled = true;
    }
    return report_.Cancelled;
}

void QuoteFilesImport::ImportFile(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    std::string text;
    switch (ReadWholeFile(file, kMaxFileBytes, text)) {
    case WholeFile::CannotRead: return RejectFile(name, "the file cannot be read");
    case WholeFile::TooLarge: return RejectFile(name, "the file is larger than 1 GB");
    case WholeFile::Read: break;
    }
    ParsedQuotes parsed = ParseAsciiQuotes(text, file.stem().string(), options_, name);
    Count(parsed);
    Store(parsed);
    ++report_.Files;
    done_ += text.size();
    if (progress_) {
        progress_(done_, total_);
    }
}

// A file that is not read at all is always listed, whatever the count of rejected lines before it.
void QuoteFilesImport::RejectFile(const std::string& name, const char* reason)
{
    report_.Rejected.push_back({name, 0, reason});
    ++report_.RejectedTotal;
}

void QuoteFilesImport::Count(ParsedQuotes& parsed)
{
    report_.RejectedTotal += parsed.RejectedTotal;
    if (parsed.HasAdjClose) {
        ++report_.FilesWithAdjClose;
    }
    report_.AdjustedBars += parsed.AdjustedBars;
    report_.UnadjustedBars += parsed.UnadjustedBars;
    adjustedTickers_.insert(parsed.AdjustedTickers.begin(), parsed.AdjustedTickers.end());
    for (auto& r : parsed.Rejected) {
        if (report_.Rejected.size() < kMaxReportedLines) {
            report_.Rejected.push_back(std::move(r));
        }
    }
}

void QuoteFilesImport::Store(const ParsedQuotes& parsed)
{
    for (const auto& [ticker, quotes] : parsed.Series) {
        if (quotes.Size() == 0) {
            continue;
        }
        db_.MergeQuotes(ticker, quotes);
        touched_.insert(ticker);
        report_.Quotes += quotes.Size();
    }
}

} // namespace

ImportReport ImportAscii(QuotesDatabase& db, const std::filesystem::path& fileOrFolder, const ImportOptions& options,
                         const ImportProgress& progress, const std::atomic<bool>* cancel)
{
    std::vector<std::filesystem::path> files;
    if (!ListImportFiles(fileOrFolder, files)) {
        ImportReport report;
        report.Error = "\"" + fileOrFolder.string() + "\" is neither a file nor a folder.";
        return report;
    }
    return QuoteFilesImport(db, options, progress, cancel).Run(files);
}

namespace {

// Fields of one CSV line; double quotes group a field (two of them inside stand for one).
std::vector<std::string> SplitQuoted(std::string_view line, char separator)
{
    // Starts with one empty field so that fields.back() is valid from the first character.
    // Example: X,"a, b ""c"" d" gives X and a, b "c" d. A quote left open lasts to the end of the
    // line.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (auto& f : fields) {
        f = std::string(Trim(f));
    }
    return fields;
}

constexpr int kCategoryKinds = 4; // market, group, sector, industry: the first CategoryKinds

// The columns a symbol list's header names, -1 for one it does not name; the categories in CategoryKind order.
struct SymbolColumns
{
    int Ticker = -1;
    int FullName = -1;
    std::array<int, kCategoryKinds> Category{-1, -1, -1, -1};

    explicit SymbolColumns(const std::vector<std::string>& header)
    {
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (int* column = ColumnNamed(Lower(header[c]))) {
                *column = static_cast<int>(c);
            }
        }
    }

private:
    int* ColumnNamed(const std::string& name)
    {
        static constexpr std::string_view kCategoryNames[kCategoryKinds] = {"market", "group", "sector", "industry"};
        if (name == "ticker" || name == "symbol") {
            return &Ticker;
        }
        if (name == "name" || name == "fullname" || name == "description") {
            return &FullName;
        }
        const auto* found = std::find(std::begin(kCategoryNames), std::end(kCategoryNames), name);
        return found == std::end(kCategoryNames) ? nullptr
                                                 : &Category[static_cast<std::size_t>(found - kCategoryNames)];
    }
};

// The field of a column, or null when the line has no such column or the field is empty.
const std::string* FieldAt(const std::vector<std::string>& fields, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size() ||
        fields[static_cast<std::size_t>(column)].empty()) {
        return nullptr;
    }
    return &fields[static_cast<std::size_t>(column)];
}

bool HasUsableTicker(const std::vector<std::string>& fields, const SymbolColumns& columns)
{
    return fields.size() > static_cast<std::size_t>(columns.Ticker) &&
           ValidTicker(fields[static_cast<std::size_t>(columns.Ticker)]);
}

// Puts the symbols of a list's lines into a database: a known symbol keeps what its line leaves empty.
class SymbolUpdater
{
public:
    explicit SymbolUpdater(QuotesDatabase& db) : db_(db)
    {
        for (int k = 0; k < kCategoryKinds; ++k) {
            names_[static_cast<std::size_t>(k)] = db.CategoryNames(static_cast<CategoryKind>(k));
        }
        for (auto& s : db.SymbolList()) {
            known_[s.Ticker] = s;
        }
    }

    void Put(const std::vector<std::string>& fields, const SymbolColumns& columns)
    {
        SymbolInfo info = Known(fields[static_cast<std::size_t>(columns.Ticker)]);
        if (const std::string* name = FieldAt(fields, columns.FullName)) {
            info.FullName = *name;
        }
        int* numbers[kCategoryKinds] = {&info.Market, &info.Group, &info.Sector, &info.Industry};
        for (int k = 0; k < kCategoryKinds; ++k) {
            if (const std::string* value = FieldAt(fields, columns.Category[static_cast<std::size_t>(k)])) {
                *numbers[k] = CategoryNumber(k, *value);
            }
        }
        db_.PutSymbol(info);
        known_[info.Ticker] = info;
    }

private:
    SymbolInfo Known(const std::string& ticker) const
    {
        if (auto it = known_.find(ticker); it != known_.end()) {
            return it->second;
        }
        SymbolInfo info;
        info.Ticker = ticker;
        return info;
    }

    // The number of a category name. A name not yet known takes the first number without a name (numbers with
    // names are kept as they are), or the next number after the last.
    int CategoryNumber(int kind, const std::string& value)
    {
        auto& list = names_[static_cast<std::size_t>(kind)];
        auto found = std::find(list.begin(), list.end(), value);
        if (found == list.end()) {
            found = std::find(list.begin(), list.end(), std::string());
            if (found == list.end()) {
                list.push_back(value);
                found = list.end() - 1;
            } else {
                *found = value;
            }
            db_.SetCategoryName(static_cast<CategoryKind>(kind), static_cast<int>(found - list.begin()), value);
        }
        return static_cast<int>(found - list.begin());
    }

    QuotesDatabase& db_;
    std::array<std::vector<std::string>, kCategoryKinds> names_;
    std::map<std::string, SymbolInfo> known_;
};

// The symbol lines after the header, in one transaction.
void PutSymbolLines(QuotesDatabase& db, const std::vector<std::string_view>& lines, char separator,
                    const SymbolColumns& columns, const std::string& name, ImportReport& report)
{
    WriteTransaction transaction(db);
    SymbolUpdater updater(db);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) {
            continue;
        }
        const auto fields = SplitQuoted(lines[i], separator);
        if (!HasUsableTicker(fields, columns)) {
            AddRejected(report, {name, i + 1, "no usable ticker"});
            continue;
        }
        updater.Put(fields, columns);
        ++report.Symbols;
    }
    transaction.Commit();
}

ImportReport FailedImport(std::string error)
{
    ImportReport report;
    report.Error = std::move(error);
    return report;
}

} // namespace

ImportReport ImportSymbolList(QuotesDatabase& db, const std::filesystem::path& file)
{
    std::string text;
    if (ReadWholeFile(file, kMaxFileBytes, text) != WholeFile::Read) {
        return FailedImport("\"" + file.string() + "\" cannot be read.");
    }
    const auto lines = SplitLines(text);
    if (lines.empty()) {
        return FailedImport("the symbol list is empty");
    }
    const char separator = DetectSeparator(lines[0]);
    const SymbolColumns columns(SplitQuoted(lines[0], separator));
    if (columns.Ticker < 0) {
        return FailedImport("the first line of the symbol list names no Ticker or Symbol column");
    }
    ImportReport report;
    try {
        PutSymbolLines(db, lines, separator, columns, file.filename().string(), report);
        report.Files = 1;
    } catch (const std::exception& e) {
        report.Error = e.what();
        report.Symbols = 0;
    }
    return report;
}

namespace {

void WriteAdjustment(std::ostream& out, const ImportReport& report)
{
    if (report.FilesWithAdjClose == 0) {
        out << "No file had an adjusted close: the prices are stored as they are.\n";
    } else if (report.AdjustOff) {
        out << "Not adjusted: the adjusted close of " << report.FilesWithAdjClose
            << (report.FilesWithAdjClose == 1 ? " file was" : " files were")
            << " ignored; the prices are stored as they are.\n";
    } else {
        out << "Adjusted for splits and dividends: in " << report.AdjustedSymbols
            << (report.AdjustedSymbols == 1 ? " symbol " : " symbols ") << report.AdjustedBars
            << (report.AdjustedBars == 1 ? " bar was" : " bars were")
            << " multiplied by adjusted close / close (open, high, low, close; the volume divided by it).\n";
        if (report.UnadjustedBars > 0) {
            out << report.UnadjustedBars << (report.UnadjustedBars == 1 ? " bar had" : " bars had")
                << " no usable adjusted close and took the ratio of the next bar.\n";
        }
    }
}

// What was stored, or why nothing was.
void WriteOutcome(std::ostream& out, const ImportReport& report)
{
    if (report.Cancelled) {
        out << "Import cancelled; the database is unchanged.\n";
    } else if (!report.Error.empty()) {
        out << "Import failed; the database is unchanged: " << report.Error << "\n";
    } else {
        out << "Imported " << report.Quotes << (report.Quotes == 1 ? " quote of " : " quotes of ") << report.Symbols
            << (report.Symbols == 1 ? " symbol from " : " symbols from ") << report.Files
            << (report.Files == 1 ? " file.\n" : " files.\n");
        WriteAdjustment(out, report);
    }
}

// The first maxLines rejected lines, then how many more there were.
void WriteRejectedLines(std::ostream& out, const ImportReport& report, std::size_t maxLines)
{
    if (report.RejectedTotal == 0) {
        out << "No line was rejected.\n";
        return;
    }
    out << report.RejectedTotal << (report.RejectedTotal == 1 ? " line was" : " lines were") << " rejected:\n";
    std::size_t shown = 0;
    for (const auto& r : report.Rejected) {
        if (shown++ == maxLines) {
            break;
        }
        out << r.File << (r.Line ? ", line " + std::to_string(r.Line) : std::string()) << ": " << r.Reason << "\n";
    }
    if (report.RejectedTotal > shown) {
        out << "... and " << (report.RejectedTotal - std::min(shown, report.RejectedTotal)) << " more.\n";
    }
}

} // namespace

std::string FormatImportReport(const ImportReport& report, std::size_t maxLines)
{
    std::ostringstream out;
    WriteOutcome(out, report);
    WriteRejectedLines(out, report, maxLines);
    return out.str();
}

} // namespace ticksieve::engine
