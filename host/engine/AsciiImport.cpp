/*
 * Imports daily quotes and symbol lists from delimited text into a QuotesDatabase. A quote file is
 * read whole, cut into lines and fields that are views into that text, and turned into one
 * date-sorted series per ticker by ParseAsciiQuotes, which touches no database. ImportAscii runs
 * it over one file or a folder and merges the series inside a single write transaction, so an
 * import is stored completely or not at all. ImportSymbolList updates names and categories the
 * same way. Bad lines are counted and reported instead of stopping the import, and
 * FormatImportReport turns the resulting ImportReport into text.
 */
#include "engine/AsciiImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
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

// The keys must be written the way Lower returns them, in lower case and without spaces or
// underscores, or they would never match. An unknown name gives Skip, so its column keeps its
// position but is not read.
ImportColumn ColumnOfName(std::string_view name)
{
    static const std::map<std::string, ImportColumn> names = {
        {"ticker", ImportColumn::Ticker},   {"symbol", ImportColumn::Ticker},
        {"date", ImportColumn::BarDate},       {"timestamp", ImportColumn::BarDate},  {"dtyyyymmdd", ImportColumn::BarDate},
        {"open", ImportColumn::Open},       {"o", ImportColumn::Open},          {"high", ImportColumn::High},
        {"h", ImportColumn::High},          {"low", ImportColumn::Low},         {"l", ImportColumn::Low},
        {"close", ImportColumn::Close},     {"c", ImportColumn::Close},         {"volume", ImportColumn::Volume},
        {"vol", ImportColumn::Volume},      {"v", ImportColumn::Volume},        {"openint", ImportColumn::OpenInt},
        {"oi", ImportColumn::OpenInt},      {"openinterest", ImportColumn::OpenInt},
        {"adjclose", ImportColumn::AdjClose}, {"adjustedclose", ImportColumn::AdjClose},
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

} // namespace

// Turns the text of one file into series without throwing for bad content: problems go to
// Rejected, and an empty or blank text gives an empty result. The steps depend on each other:
// separator, then columns, then date order, then the lines, then sorting and adjusting per ticker.
// defaultTicker is used only when there is no Ticker column.
ParsedQuotes ParseAsciiQuotes(std::string_view text, const std::string& defaultTicker, const ImportOptions& options,
                              const std::string& fileName)
{
    ParsedQuotes result;
    const auto reject = [&](std::size_t line, std::string reason) {
        ++result.RejectedTotal;
        if (result.Rejected.size() < kMaxReportedLines) {
            result.Rejected.push_back({fileName, line, std::move(reason)});
        }
    };
    const auto lines = SplitLines(text);
    std::size_t firstLine = 0;
    while (firstLine < lines.size() && Trim(lines[firstLine]).empty()) {
        ++firstLine;
    }
    if (firstLine == lines.size()) {
        return result;
    }
    const char separator = options.Separator ? options.Separator : DetectSeparator(lines[firstLine]);
    // A comma can be a decimal sign only when it does not separate fields, so "12,5" in a
    // semicolon or tab file reads as 12.5.
    const bool decimalComma = separator != ',';

    std::vector<ImportColumn> columns = options.Columns;
    std::size_t dataStart = firstLine;
    {
        const auto fields = SplitFieldsBy(lines[firstLine], separator);
        const int dateColumn = IndexOf(columns, ImportColumn::BarDate);
        Date ignored;
        const auto readsAsDate = [&](std::string_view f) {
            // The order is not settled yet, so either reading will do: "13/02/2024" is a date only
            // when day-first.
            return MakeDate(f, DateOrder::MDY, ignored) || MakeDate(f, DateOrder::DMY, ignored);
        };
        const bool isData = dateColumn >= 0 && static_cast<std::size_t>(dateColumn) < fields.size() &&
                            readsAsDate(fields[static_cast<std::size_t>(dateColumn)]);
        if (!isData) {
            std::vector<ImportColumn> named;
            for (auto f : fields) {
                named.push_back(ColumnOfName(f));
            }
            // A header with at least Date and Close replaces the configured columns completely;
            // nothing is merged from the options.
            if (IndexOf(named, ImportColumn::BarDate) >= 0 && IndexOf(named, ImportColumn::Close) >= 0) {
                columns = named;
                dataStart = firstLine + 1;
            } else if (!fields.empty() && !std::all_of(fields.begin(), fields.end(), [&](std::string_view f) {
                           double d;
                           // Empty fields count as numeric, so a first line made only of numbers
                           // and gaps is still treated as data and is rejected with its line
                           // number if its date is bad.
                           return f.empty() || ParseNumberField(f, decimalComma, d);
                       })) {
                // A header line that names no known columns: skipped, the configured order applies.
                dataStart = firstLine + 1;
            }
        }
    }
    const int tickerAt = IndexOf(columns, ImportColumn::Ticker);
    const int dateAt = IndexOf(columns, ImportColumn::BarDate);
    const int openAt = IndexOf(columns, ImportColumn::Open);
    const int highAt = IndexOf(columns, ImportColumn::High);
    const int lowAt = IndexOf(columns, ImportColumn::Low);
    const int closeAt = IndexOf(columns, ImportColumn::Close);
    const int volumeAt = IndexOf(columns, ImportColumn::Volume);
    const int oiAt = IndexOf(columns, ImportColumn::OpenInt);
    const int adjAt = IndexOf(columns, ImportColumn::AdjClose);
    // Set even when adjusting is switched off, so that the report can say that an adjusted close
    // was present but ignored.
    result.HasAdjClose = adjAt >= 0;
    const bool adjust = options.Adjust && adjAt >= 0;
    if (dateAt < 0 || closeAt < 0) {
        reject(0, "the column order has no Date or no Close column");
        return result;
    }
    if (tickerAt < 0 && !ValidTicker(defaultTicker)) {
        reject(0, "no Ticker column and no usable file name to take the ticker from");
        return result;
    }
    // The smallest field count a line must have; an absent column contributes -1 + 1 = 0. With
    // Date at 0 and Close at 4 as the furthest column, 5 fields are needed. AdjClose is left out
    // on purpose, because a line without it is still accepted.
    std::size_t needed = 0;
    for (int at : {tickerAt, dateAt, openAt, highAt, lowAt, closeAt, volumeAt, oiAt}) {
        needed = std::max(needed, static_cast<std::size_t>(at + 1));
    }

    // Day-first or month-first: a first number above 12 proves day-first, a second number above 12 month-first.
    DateOrder order = options.Order;
    if (order == DateOrder::Auto) {
        // Month-first stands unless a line proves otherwise. The scan ends at the first decisive
        // line: "13/02/2024" selects day-first, "02/13/2024" confirms month-first, and
        // "03/04/2024" decides nothing. The outcome applies to the whole file.
        order = DateOrder::MDY;
        for (std::size_t i = dataStart; i < lines.size(); ++i) {
            const auto fields = SplitFieldsBy(lines[i], separator);
            int p[3];
            bool yearFirst = false;
            if (static_cast<std::size_t>(dateAt) < fields.size() &&
                DateParts(fields[static_cast<std::size_t>(dateAt)], p, yearFirst) && !yearFirst) {
                if (p[0] > 12 && p[1] <= 12) {
                    order = DateOrder::DMY;
                    break;
                }
                if (p[1] > 12 && p[0] <= 12) {
                    break;
                }
            }
        }
    }

    std::map<std::string, std::vector<Bar>> bars;
    // The map sorts by ticker, so this list remembers the order of first appearance, which becomes
    // the order of the result.
    std::vector<std::string> order_of_tickers;
    for (std::size_t i = dataStart; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        if (Trim(lines[i]).empty()) {
            continue;
        }
        const auto fields = SplitFieldsBy(lines[i], separator);
        if (fields.size() < needed) {
            reject(lineNo, "too few fields (" + std::to_string(fields.size()) + " of " + std::to_string(needed) + ")");
            continue;
        }
        // Valid only for a column that exists: at must not be -1, and the check against needed
        // above guarantees that the index is in range.
        const auto field = [&](int at) { return fields[static_cast<std::size_t>(at)]; };
        std::string ticker = tickerAt >= 0 ? std::string(field(tickerAt)) : defaultTicker;
        if (!ValidTicker(ticker)) {
            reject(lineNo, "the ticker is empty, too long or holds control characters");
            continue;
        }
        Bar bar{};
        bar.line = lineNo;
        if (!MakeDate(field(dateAt), order, bar.date)) {
            reject(lineNo, "the date \"" + std::string(field(dateAt).substr(0, 40)) + "\" is not a valid date");
            continue;
        }
        // An absent column or an empty field takes the fallback. A NaN fallback, recognised
        // because NaN is not equal to itself, means the value is mandatory, so an empty field is
        // then rejected as not a number.
        const auto number = [&](int at, const char* what, double fallback, double& out) -> bool {
            if (at < 0) {
                out = fallback;
                return true;
            }
            if (field(at).empty() && fallback == fallback) {
                out = fallback;
                return true;
            }
            if (!ParseNumberField(field(at), decimalComma, out)) {
                reject(lineNo, std::string(what) + " \"" + std::string(field(at).substr(0, 40)) + "\" is not a number");
                return false;
            }
            return true;
        };
        const double nan = std::nan("");
        // The order matters, because later fallbacks use earlier results: the open falls back to
        // the close, and high and low to the larger and smaller of those two. With open 12, close
        // 10 and no other prices, high is 12 and low is 10. The chain stops at the first failure,
        // so a line is rejected once.
        if (!number(closeAt, "the close", nan, bar.c) || !number(openAt, "the open", bar.c, bar.o) ||
            !number(highAt, "the high", std::max(bar.o, bar.c), bar.h) ||
            !number(lowAt, "the low", std::min(bar.o, bar.c), bar.l) || !number(volumeAt, "the volume", 0, bar.v) ||
            !number(oiAt, "the open interest", 0, bar.oi)) {
            continue;
        }
        if (bar.o < 0 || bar.h < 0 || bar.l < 0 || bar.c < 0 || bar.v < 0) {
            reject(lineNo, "negative price or volume");
            continue;
        }
        // An adjusted close that is missing or not a number leaves the bar to the ratio of its neighbour.
        bar.adj = nan;
        if (adjust && static_cast<std::size_t>(adjAt) < fields.size() &&
            !ParseNumberField(field(adjAt), decimalComma, bar.adj)) {
            // The failed parse may have left a partial number in bar.adj, which Adjust would take
            // for a real adjusted close.
            bar.adj = nan;
        }
        auto [it, inserted] = bars.try_emplace(ticker);
        if (inserted) {
            order_of_tickers.push_back(ticker);
        }
        it->second.push_back(bar);
    }
    for (const auto& ticker : order_of_tickers) {
        auto& list = bars[ticker];
        std::stable_sort(list.begin(), list.end(), [](const Bar& a, const Bar& b) { return a.date < b.date; });
        QuoteSeries q;
        q.Reserve(list.size());
        std::vector<double> adjusted;
        adjusted.reserve(adjust ? list.size() : 0);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Bar& b = list[k];
            if (k + 1 < list.size() && list[k + 1].date == b.date) {
                reject(b.line, ticker + " has another line for " + FormatDate(b.date) + " (line " +
                                   std::to_string(list[k + 1].line) + "), which is kept");
                continue;
            }
            q.Append(b.date, b.o, b.h, b.l, b.c, b.v, b.oi);
            if (adjust) {
                // Added only for bars that were appended to q, which keeps the two in step for
                // Adjust.
                adjusted.push_back(b.adj);
            }
        }
        if (adjust) {
            const std::size_t before = result.AdjustedBars;
            Adjust(q, adjusted, result);
            if (result.AdjustedBars > before) {
                result.AdjustedTickers.push_back(ticker);
            }
        }
        result.Series.emplace_back(ticker, std::move(q));
    }
    return result;
}

// Imports a file, or the regular files directly inside a folder; subfolders are not entered.
// Unreadable or oversized files are reported and skipped, whereas an exception or a cancellation
// abandons the whole import. Both progress and cancel may be empty.
ImportReport ImportAscii(QuotesDatabase& db, const std::filesystem::path& fileOrFolder, const ImportOptions& options,
                         const ImportProgress& progress, const std::atomic<bool>* cancel)
{
    ImportReport report;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(fileOrFolder, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(fileOrFolder, ec)) {
            std::error_code ec2;
            // The database and its journal may lie in the folder being imported and must not be
            // read as quotes.
            if (entry.is_regular_file(ec2) && entry.path().filename() != QuotesDatabase::FileName &&
                entry.path().extension() != ".sqlite-journal") {
                files.push_back(entry.path());
            }
        }
        // A directory listing has no defined order; sorting makes the order of merging and
        // reporting repeatable.
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(fileOrFolder, ec)) {
        files.push_back(fileOrFolder);
    } else {
        report.Error = "\"" + fileOrFolder.string() + "\" is neither a file nor a folder.";
        return report;
    }
    std::size_t total = 0;
    for (const auto& f : files) {
        total += static_cast<std::size_t>(std::filesystem::file_size(f, ec));
    }
    std::size_t done = 0;
    // Used as a set, so that a ticker found in several files counts as one symbol.
    std::map<std::string, bool> touched;
    std::map<std::string, bool> adjustedTickers;
    report.AdjustOff = !options.Adjust;
    try {
        WriteTransaction transaction(db);
        for (const auto& file : files) {
            if (cancel && cancel->load()) {
                report.Cancelled = true;
                return report; // the transaction rolls back
            }
            const std::string name = file.filename().string();
            const auto size = std::filesystem::file_size(file, ec);
            if (ec || size > kMaxFileBytes) {
                report.Rejected.push_back({name, 0, ec ? "the file cannot be read" : "the file is larger than 1 GB"});
                ++report.RejectedTotal;
                continue;
            }
            std::ifstream in(file, std::ios::binary);
            std::string text(static_cast<std::size_t>(size), '\0');
            // Fails both when the file could not be opened and when it is shorter than the size
            // just measured. An empty file passes and yields no quotes.
            if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
                report.Rejected.push_back({name, 0, "the file cannot be read"});
                ++report.RejectedTotal;
                continue;
            }
            // Without a Ticker column the file name minus its extension is the ticker: "ABC.txt"
            // supplies ABC.
            ParsedQuotes parsed = ParseAsciiQuotes(text, file.stem().string(), options, name);
            report.RejectedTotal += parsed.RejectedTotal;
            if (parsed.HasAdjClose) {
                ++report.FilesWithAdjClose;
            }
            report.AdjustedBars += parsed.AdjustedBars;
            report.UnadjustedBars += parsed.UnadjustedBars;
            for (const auto& ticker : parsed.AdjustedTickers) {
                adjustedTickers[ticker] = true;
            }
            for (auto& r : parsed.Rejected) {
                if (report.Rejected.size() < kMaxReportedLines) {
                    report.Rejected.push_back(std::move(r));
                }
            }
            for (const auto& [ticker, quotes] : parsed.Series) {
                if (quotes.Size() == 0) {
                    continue;
                }
                db.MergeQuotes(ticker, quotes);
                touched[ticker] = true;

                report.Quotes += quotes.Size();
            }
            ++report.Files;
            done += static_cast<std::size_t>(size);
            if (progress) {
                progress(done, total);
            }
        }
        // Checked again because a request may arrive during the last file; after Commit it would
        // come too late.
        if (cancel && cancel->load()) {
            report.Cancelled = true;
            return report;
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        report.Error = e.what();
        // The merges counted so far are undone with the transaction. The symbol counts need no
        // reset, since they are filled in only after the commit.
        report.Quotes = 0;
        return report;
    }
    report.Symbols = touched.size();
    report.AdjustedSymbols = adjustedTickers.size();
    return report;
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

} // namespace

// Adds or updates symbols from a list whose first line must name a Ticker or Symbol column; the
// other columns are optional. A missing column or an empty field leaves the stored value alone.
// All changes share one transaction.
ImportReport ImportSymbolList(QuotesDatabase& db, const std::filesystem::path& file)
{
    ImportReport report;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        report.Error = "\"" + file.string() + "\" cannot be read.";
        return report;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        report.Error = "\"" + file.string() + "\" cannot be read.";
        return report;
    }
    const std::string name = file.filename().string();
    const auto lines = SplitLines(text);
    if (lines.empty()) {
        report.Error = "the symbol list is empty";
        return report;
    }
    const char separator = DetectSeparator(lines[0]);
    const auto header = SplitQuoted(lines[0], separator);
    int ticker = -1, fullName = -1;
    // Column positions of market, group, sector and industry. The index is also cast to
    // CategoryKind and used for the numbers array below, so all three must keep the same order.
    int category[4] = {-1, -1, -1, -1};
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string h = Lower(header[c]);
        const int at = static_cast<int>(c);
        if (h == "ticker" || h == "symbol") {
            ticker = at;
        } else if (h == "name" || h == "fullname" || h == "description") {
            fullName = at;
        } else if (h == "market") {
            category[0] = at;
        } else if (h == "group") {
            category[1] = at;
        } else if (h == "sector") {
            category[2] = at;
        } else if (h == "industry") {
            category[3] = at;
        }
    }
    if (ticker < 0) {
        report.Error = "the first line of the symbol list names no Ticker or Symbol column";
        return report;
    }
    try {
        WriteTransaction transaction(db);
        std::vector<std::vector<std::string>> names;
        for (int k = 0; k < 4; ++k) {
            // A category's number is its position in this list, and an empty string marks a number
            // without a name.
            names.push_back(db.CategoryNames(static_cast<CategoryKind>(k)));
        }
        std::map<std::string, SymbolInfo> known;
        for (auto& s : db.SymbolList()) {
            known[s.Ticker] = s;
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (Trim(lines[i]).empty()) {
                continue;
            }
            const auto fields = SplitQuoted(lines[i], separator);
            if (fields.size() <= static_cast<std::size_t>(ticker) || !ValidTicker(fields[static_cast<std::size_t>(ticker)])) {
                ++report.RejectedTotal;
                if (report.Rejected.size() < kMaxReportedLines) {
                    report.Rejected.push_back({name, i + 1, "no usable ticker"});
                }
                continue;
            }
            SymbolInfo info;
            info.Ticker = fields[static_cast<std::size_t>(ticker)];
            if (auto it = known.find(info.Ticker); it != known.end()) {
                // Starting from the known record preserves whatever this line does not mention.
                // The ticker must match exactly, including case.
                info = it->second;
            }
            if (fullName >= 0 && static_cast<std::size_t>(fullName) < fields.size() &&
                !fields[static_cast<std::size_t>(fullName)].empty()) {
                info.FullName = fields[static_cast<std::size_t>(fullName)];
            }
            int* numbers[4] = {&info.Market, &info.Group, &info.Sector, &info.Industry};
            for (int k = 0; k < 4; ++k) {
                const int at = category[k];
                // An empty value must be skipped here, because the search below would match it
                // with the first unnamed number.
                if (at < 0 || static_cast<std::size_t>(at) >= fields.size() || fields[static_cast<std::size_t>(at)].empty()) {
                    continue;
                }
                const std::string& value = fields[static_cast<std::size_t>(at)];
                auto& list = names[static_cast<std::size_t>(k)];
                auto found = std::find(list.begin(), list.end(), value);
                if (found == list.end()) {
                    // The first number without a name (numbers with names are kept as they are).
                    found = std::find(list.begin(), list.end(), std::string());
                    if (found == list.end()) {
                        list.push_back(value);
                        // push_back can move the list's storage, so the iterator is taken anew.
                        // Example: with names A, empty, C, a new B gets number 1 and a following D
                        // is appended as 3. Updating the list here lets later lines reuse the
                        // number.
                        found = list.end() - 1;
                    } else {
                        *found = value;
                    }
                    db.SetCategoryName(static_cast<CategoryKind>(k), static_cast<int>(found - list.begin()), value);
                }
                *numbers[k] = static_cast<int>(found - list.begin());
            }
            db.PutSymbol(info);
            // Lets a later line for the same ticker build on this one instead of on the older
            // record.
            known[info.Ticker] = info;
            ++report.Symbols;
        }
        transaction.Commit();
        report.Files = 1;
    } catch (const std::exception& e) {
        report.Error = e.what();
        report.Symbols = 0;
    }
    return report;
}

// Builds the text from the report alone. Cancellation is tested before the error, and rejected
// lines are listed after all three outcomes, so a failed import still shows what was wrong with
// its input.
std::string FormatImportReport(const ImportReport& report, std::size_t maxLines)
{
    std::ostringstream out;
    if (report.Cancelled) {
        out << "Import cancelled; the database is unchanged.\n";
    } else if (!report.Error.empty()) {
        out << "Import failed; the database is unchanged: " << report.Error << "\n";
    } else {
        out << "Imported " << report.Quotes << (report.Quotes == 1 ? " quote of " : " quotes of ") << report.Symbols
            << (report.Symbols == 1 ? " symbol from " : " symbols from ") << report.Files
            << (report.Files == 1 ? " file.\n" : " files.\n");
        // Separates three cases: no adjusted close was present, it was present but adjusting was
        // off, or it was applied.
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
    if (report.RejectedTotal == 0) {
        out << "No line was rejected.\n";
        return out.str();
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
    return out.str();
}

} // namespace ticksieve::engine
