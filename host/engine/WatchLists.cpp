#include "engine/WatchLists.h"

#include "WholeFile.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace ticksieve::engine {

namespace {

constexpr std::uintmax_t kMaxListFileBytes = 64ull << 20;
constexpr std::size_t kMaxReportedUnknown = 200;

std::string Folded(const std::string& s)
{
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Trimmed(std::string s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\r'; };
    while (!s.empty() && blank(s.back())) {
        s.pop_back();
    }
    std::size_t start = 0;
    while (start < s.size() && blank(s[start])) {
        ++start;
    }
    return s.substr(start);
}

// A line of the file as the report shows it: control characters as '?', at most 40 characters (a damaged file
// may hold one long line).
std::string Shown(const std::string& ticker)
{
    std::string out = ticker.substr(0, 40);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return ticker.size() > 40 ? out + "..." : out;
}

std::set<std::string> KnownTickers(QuotesDatabase& db)
{
    std::set<std::string> known;
    for (const auto& s : db.SymbolList()) {
        known.insert(s.Ticker);
    }
    return known;
}

void CheckList(int list)
{
    if (list < 0 || list > 65535) {
        throw DatabaseError("There is no watchlist number " + std::to_string(list) + ".");
    }
}

} // namespace

std::string WatchListNameProblem(QuotesDatabase& db, const std::string& name, int except)
{
    if (name.empty()) {
        return "A watchlist needs a name.";
    }
    if (name.size() > kMaxWatchListName) {
        return "A watchlist name has at most " + std::to_string(kMaxWatchListName) + " characters.";
    }
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return "A watchlist name cannot hold tabs, line breaks or other control characters.";
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return "A watchlist name cannot begin or end with a space.";
    }
    const auto found = FindWatchList(db, name);
    if (found && *found != except) {
        return "There is already a watchlist named \"" +
               db.CategoryNames(CategoryKind::WatchList)[static_cast<std::size_t>(*found)] + "\".";
    }
    return {};
}

std::optional<int> FindWatchList(QuotesDatabase& db, const std::string& name)
{
    const std::string wanted = Folded(name);
    const auto names = db.CategoryNames(CategoryKind::WatchList);
    for (std::size_t n = 0; n < names.size(); ++n) {
        if (!names[n].empty() && Folded(names[n]) == wanted) {
            return static_cast<int>(n);
        }
    }
    return std::nullopt;
}

int CreateWatchList(QuotesDatabase& db, const std::string& name)
{
    WriteTransaction transaction(db);
    if (const std::string problem = WatchListNameProblem(db, name); !problem.empty()) {
        throw DatabaseError(problem);
    }
    const auto names = db.CategoryNames(CategoryKind::WatchList);
    int number = static_cast<int>(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        // A number without a name may still hold members of a list made by another program: those stay taken.
        if (names[n].empty() && db.WatchListMembers(static_cast<int>(n)).empty()) {
            number = static_cast<int>(n);
            break;
        }
    }
    db.SetCategoryName(CategoryKind::WatchList, number, name);
    transaction.Commit();
    return number;
}

void RenameWatchList(QuotesDatabase& db, int list, const std::string& name)
{
    CheckList(list);
    WriteTransaction transaction(db);
    if (const std::string problem = WatchListNameProblem(db, name, list); !problem.empty()) {
        throw DatabaseError(problem);
    }
    db.SetCategoryName(CategoryKind::WatchList, list, name);
    transaction.Commit();
}

void DeleteWatchList(QuotesDatabase& db, int list)
{
    CheckList(list);
    WriteTransaction transaction(db);
    db.SetWatchListMembers(list, {});
    db.SetCategoryName(CategoryKind::WatchList, list, "");
    transaction.Commit();
}

std::size_t AddToWatchList(QuotesDatabase& db, int list, const std::vector<std::string>& tickers)
{
    CheckList(list);
    WriteTransaction transaction(db);
    std::vector<std::string> members = db.WatchListMembers(list);
    const std::set<std::string> known = KnownTickers(db);
    std::set<std::string> in(members.begin(), members.end());
    std::size_t added = 0;
    for (const auto& t : tickers) {
        if (known.count(t) && in.insert(t).second) {
            members.push_back(t);
            ++added;
        }
    }
    if (added > 0) {
        db.SetWatchListMembers(list, members);
    }
    transaction.Commit();
    return added;
}

std::size_t RemoveFromWatchList(QuotesDatabase& db, int list, const std::vector<std::string>& tickers)
{
    CheckList(list);
    WriteTransaction transaction(db);
    std::vector<std::string> members = db.WatchListMembers(list);
    const std::set<std::string> gone(tickers.begin(), tickers.end());
    const std::size_t before = members.size();
    members.erase(
        std::remove_if(members.begin(), members.end(), [&](const std::string& t) { return gone.count(t) > 0; }),
        members.end());
    const std::size_t removed = before - members.size();
    if (removed > 0) {
        db.SetWatchListMembers(list, members);
    }
    transaction.Commit();
    return removed;
}

namespace {

// Why a file cannot be read as a list of tickers, or nothing when its text was read.
std::string ReadListFile(const std::filesystem::path& file, std::string& text)
{
    // Built by appending: GCC 12 gives a false -Wrestrict for "\"" + a temporary string.
    std::string quoted(1, '"');
    quoted += file.string();
    quoted += '"';
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return quoted + " cannot be read.";
    }
    switch (ReadWholeFile(file, kMaxListFileBytes, text)) {
    case WholeFile::Read: return {};
    case WholeFile::TooLarge: return quoted + " is larger than 64 MB: it is not a list of tickers.";
    case WholeFile::CannotRead: break;
    }
    return quoted + " cannot be read.";
}

// The first field of each line that is not blank or a comment.
std::vector<std::string> TickersOfList(const std::string& text)
{
    std::vector<std::string> tickers;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto cut = line.find_first_of(",;\t");
        std::string ticker = Trimmed(cut == std::string::npos ? line : line.substr(0, cut));
        if (ticker.empty() || ticker.front() == '#') {
            continue;
        }
        tickers.push_back(std::move(ticker));
    }
    return tickers;
}

void OpenOrCreateList(QuotesDatabase& db, const std::string& name, WatchListImport& result)
{
    if (const auto existing = FindWatchList(db, name)) {
        result.List = *existing;
    } else {
        result.List = CreateWatchList(db, name);
        result.Created = true;
    }
}

void NoteUnknown(WatchListImport& result, const std::string& ticker)
{
    ++result.UnknownTotal;
    if (result.Unknown.size() < kMaxReportedUnknown) {
        result.Unknown.push_back(Shown(ticker));
    }
}

// The tickers of the file that are to become members, each once; the others are counted as unknown to the
// database or already in the list.
std::vector<std::string> NewMembers(QuotesDatabase& db, const std::vector<std::string>& tickers,
                                    WatchListImport& result)
{
    const std::set<std::string> known = KnownTickers(db);
    const auto members = db.WatchListMembers(result.List);
    const std::set<std::string> before(members.begin(), members.end());
    std::set<std::string> seen;
    std::vector<std::string> wanted;
    for (const auto& t : tickers) {
        if (!seen.insert(t).second) {
            continue;
        }
        if (!known.count(t)) {
            NoteUnknown(result, t);
        } else if (before.count(t)) {
            ++result.AlreadyIn;
        } else {
            wanted.push_back(t);
        }
    }
    return wanted;
}

WatchListImport AddTickersToList(QuotesDatabase& db, const std::string& name, const std::vector<std::string>& tickers)
{
    WatchListImport result;
    WriteTransaction transaction(db);
    OpenOrCreateList(db, name, result);
    result.Added = AddToWatchList(db, result.List, NewMembers(db, tickers, result));
    transaction.Commit();
    return result;
}

WatchListImport FailedListImport(std::string error)
{
    WatchListImport failed;
    failed.Error = std::move(error);
    return failed;
}

} // namespace

WatchListImport ImportWatchList(QuotesDatabase& db, const std::string& name, const std::filesystem::path& file)
{
    std::string text;
    if (std::string problem = ReadListFile(file, text); !problem.empty()) {
        return FailedListImport(std::move(problem));
    }
    const std::vector<std::string> tickers = TickersOfList(text);
    try {
        return AddTickersToList(db, name, tickers);
    } catch (const std::exception& e) {
        return FailedListImport(e.what());
    }
}

std::string FormatWatchListImport(const WatchListImport& result, const std::string& name)
{
    std::ostringstream out;
    if (!result.Ok()) {
        out << "The watchlist \"" << name << "\" is unchanged: " << result.Error << "\n";
        return out.str();
    }
    out << (result.Created ? "Created the watchlist \"" : "Watchlist \"") << name << "\" (number " << result.List
        << "): " << result.Added << (result.Added == 1 ? " symbol" : " symbols") << " added";
    if (result.AlreadyIn > 0) {
        out << ", " << result.AlreadyIn << " already in it";
    }
    out << ".\n";
    if (result.UnknownTotal > 0) {
        out << result.UnknownTotal
            << (result.UnknownTotal == 1 ? " ticker is not in the database and was left out:"
                                         : " tickers are not in the database and were left out:");
        for (const auto& t : result.Unknown) {
            out << " " << t;
        }
        if (result.UnknownTotal > result.Unknown.size()) {
            out << " ...";
        }
        out << "\n";
    }
    return out.str();
}

} // namespace ticksieve::engine
