#include "engine/QuotesDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <system_error>

namespace ticksieve::engine {

static_assert(std::endian::native == std::endian::little, "quote arrays are stored little-endian");

namespace {

constexpr const char* kFormat = "ticksieve-quotes-1";
constexpr int kMaxCategoryNumber = 65535;

const char* const kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE categories(kind INTEGER NOT NULL, number INTEGER NOT NULL, name TEXT NOT NULL,
                        PRIMARY KEY(kind, number));
CREATE TABLE symbols(id INTEGER PRIMARY KEY, ticker TEXT NOT NULL UNIQUE, full_name TEXT NOT NULL DEFAULT '',
                     market INTEGER NOT NULL DEFAULT 0, grp INTEGER NOT NULL DEFAULT 0,
                     sector INTEGER NOT NULL DEFAULT 0, industry INTEGER NOT NULL DEFAULT 0);
CREATE TABLE quotes(symbol_id INTEGER PRIMARY KEY REFERENCES symbols(id) ON DELETE CASCADE,
                    bars INTEGER NOT NULL, dates BLOB NOT NULL, open BLOB NOT NULL, high BLOB NOT NULL,
                    low BLOB NOT NULL, close BLOB NOT NULL, volume BLOB NOT NULL, openint BLOB NOT NULL);
CREATE TABLE watchlists(list INTEGER NOT NULL, symbol_id INTEGER NOT NULL REFERENCES symbols(id) ON DELETE CASCADE,
                        PRIMARY KEY(list, symbol_id));
INSERT INTO meta VALUES('format', 'ticksieve-quotes-1');
INSERT INTO meta VALUES('data_version', '1');
INSERT INTO meta VALUES('label', '');
)sql";

// A prepared statement that finalises itself.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw DatabaseError(std::string("Quotes database: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value)
    {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& value)
    {
        Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBlob(int index, const void* data, std::size_t bytes)
    {
        // A zero-length blob still must not be NULL (the columns are NOT NULL).
        static const char empty = 0;
        Check(sqlite3_bind_blob64(stmt_, index, bytes ? data : &empty, bytes, SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool Step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw DatabaseError(std::string("Quotes database: ") + sqlite3_errmsg(db_));
    }
    void Reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    const void* Blob(int column) const { return sqlite3_column_blob(stmt_, column); }
    std::size_t Bytes(int column) const { return static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)); }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK) {
            throw DatabaseError(std::string("Quotes database: ") + sqlite3_errmsg(db_));
        }
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DatabaseError("Quotes database: " + text);
    }
}

template <typename T>
void ReadArray(const Statement& s, int column, std::size_t bars, std::vector<T>& out, const std::string& ticker)
{
    if (s.Bytes(column) != bars * sizeof(T)) {
        throw DatabaseError("Quotes database: the quotes of " + ticker + " are damaged (array sizes differ).");
    }
    out.resize(bars);
    if (bars) {
        std::memcpy(out.data(), s.Blob(column), bars * sizeof(T));
    }
}

// Reads the quotes columns starting at `first` (bars, dates, open, high, low, close, volume, openint).
QuoteSeries ReadSeries(const Statement& s, int first, const std::string& ticker)
{
    QuoteSeries q;
    const std::int64_t bars = s.Int(first);
    if (bars < 0 || bars > 100'000'000) {
        throw DatabaseError("Quotes database: the quotes of " + ticker + " are damaged (bar count).");
    }
    const auto n = static_cast<std::size_t>(bars);
    ReadArray(s, first + 1, n, q.Dates, ticker);
    ReadArray(s, first + 2, n, q.Open, ticker);
    ReadArray(s, first + 3, n, q.High, ticker);
    ReadArray(s, first + 4, n, q.Low, ticker);
    ReadArray(s, first + 5, n, q.Close, ticker);
    ReadArray(s, first + 6, n, q.Volume, ticker);
    ReadArray(s, first + 7, n, q.OpenInt, ticker);
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsValidDate(q.Dates[i]) || (i > 0 && q.Dates[i] <= q.Dates[i - 1])) {
            throw DatabaseError("Quotes database: the quotes of " + ticker + " are damaged (dates out of order).");
        }
    }
    return q;
}

void CheckSeries(const QuoteSeries& q)
{
    const std::size_t n = q.Dates.size();
    if (q.Open.size() != n || q.High.size() != n || q.Low.size() != n || q.Close.size() != n || q.Volume.size() != n ||
        q.OpenInt.size() != n) {
        throw DatabaseError("Quotes database: a quote series with arrays of different lengths cannot be stored.");
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsValidDate(q.Dates[i]) || (i > 0 && q.Dates[i] <= q.Dates[i - 1])) {
            throw DatabaseError("Quotes database: quote dates must be valid and rising.");
        }
    }
}

} // namespace

std::optional<std::size_t> DatabaseSnapshot::Find(const std::string& ticker) const
{
    auto it = std::lower_bound(Symbols.begin(), Symbols.end(), ticker,
                               [](const SymbolInfo& s, const std::string& t) { return s.Ticker < t; });
    if (it != Symbols.end() && it->Ticker == ticker) {
        return static_cast<std::size_t>(it - Symbols.begin());
    }
    return std::nullopt;
}

void DatabaseSnapshot::MarkNullFree()
{
    NullFree.assign(Quotes.size(), 0);
    for (std::size_t s = 0; s < Quotes.size(); ++s) {
        const QuoteSeries& q = Quotes[s];
        bool clean = true;
        for (const auto* a : {&q.Open, &q.High, &q.Low, &q.Close, &q.Volume, &q.OpenInt}) {
            for (double x : *a) {
                clean &= x == x;
            }
        }
        NullFree[s] = clean ? 1 : 0;
    }
}

const std::string& DatabaseSnapshot::CategoryName(CategoryKind kind, int number) const
{
    static const std::string empty;
    const auto k = static_cast<std::size_t>(kind);
    if (k >= Names.size() || number < 0 || static_cast<std::size_t>(number) >= Names[k].size()) {
        return empty;
    }
    return Names[k][static_cast<std::size_t>(number)];
}

bool QuotesDatabase::Exists(const std::filesystem::path& folder)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / FileName, ec);
}

std::unique_ptr<QuotesDatabase> QuotesDatabase::Open(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        throw DatabaseError("Quotes database: the folder " + folder.string() + " cannot be used.");
    }
    return std::unique_ptr<QuotesDatabase>(new QuotesDatabase(folder));
}

QuotesDatabase::QuotesDatabase(std::filesystem::path folder) : folder_(std::move(folder))
{
    const std::string path = FilePath().string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DatabaseError("Quotes database " + path + " cannot be opened: " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        Exec(db_, "PRAGMA foreign_keys = ON");
        Statement tables(db_, "SELECT count(*) FROM sqlite_master");
        tables.Step();
        if (tables.Int(0) == 0) {
            Exec(db_, "BEGIN IMMEDIATE");
            try {
                Exec(db_, kSchema);
                Exec(db_, "COMMIT");
            } catch (...) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } else {
            Statement format(db_, "SELECT value FROM meta WHERE key = 'format'");
            if (!format.Step() || format.Text(0) != kFormat) {
                throw DatabaseError("");
            }
        }
    } catch (const DatabaseError&) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("The file " + path + " is not a quotes database of this program (or it is damaged).");
    }
}

QuotesDatabase::~QuotesDatabase()
{
    sqlite3_close(db_);
}

std::uint64_t QuotesDatabase::DataVersion()
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM meta WHERE key = 'data_version'");
    if (!s.Step()) {
        throw DatabaseError("Quotes database: the data version is missing.");
    }
    return static_cast<std::uint64_t>(s.Int(0));
}

std::vector<std::string> QuotesDatabase::CategoryNames(CategoryKind kind)
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    Statement s(db_, "SELECT number, name FROM categories WHERE kind = ? ORDER BY number");
    s.Bind(1, static_cast<int>(kind));
    while (s.Step()) {
        // Numbers are kept within 0..65535 on write; anything else is damage, not a reason to allocate.
        const auto raw = s.Int(0);
        if (raw < 0 || raw > kMaxCategoryNumber) {
            throw DatabaseError("Quotes database: the category names are damaged (number " + std::to_string(raw) +
                                " is out of range).");
        }
        const auto number = static_cast<std::size_t>(raw);
        if (number >= names.size()) {
            names.resize(number + 1);
        }
        names[number] = s.Text(1);
    }
    return names;
}

std::vector<SymbolInfo> QuotesDatabase::SymbolList()
{
    std::lock_guard lock(mutex_);
    std::vector<SymbolInfo> list;
    Statement s(db_, "SELECT ticker, full_name, market, grp, sector, industry FROM symbols ORDER BY ticker");
    while (s.Step()) {
        list.push_back({s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), static_cast<int>(s.Int(3)),
                        static_cast<int>(s.Int(4)), static_cast<int>(s.Int(5))});
    }
    return list;
}

std::vector<std::string> QuotesDatabase::WatchListMembers(int list)
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> tickers;
    Statement s(db_, "SELECT s.ticker FROM watchlists w JOIN symbols s ON s.id = w.symbol_id WHERE w.list = ? "
                     "ORDER BY s.ticker");
    s.Bind(1, list);
    while (s.Step()) {
        tickers.push_back(s.Text(0));
    }
    return tickers;
}

QuoteSeries QuotesDatabase::Quotes(const std::string& ticker)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT q.bars, q.dates, q.open, q.high, q.low, q.close, q.volume, q.openint FROM quotes q "
                     "JOIN symbols s ON s.id = q.symbol_id WHERE s.ticker = ?");
    s.Bind(1, ticker);
    if (!s.Step()) {
        return {};
    }
    return ReadSeries(s, 0, ticker);
}

std::shared_ptr<const DatabaseSnapshot> QuotesDatabase::Snapshot()
{
    std::lock_guard lock(mutex_);
    const std::uint64_t version = DataVersion();
    if (snapshot_ && snapshotVersion_ == version) {
        return snapshot_;
    }
    // Read in one transaction so that a writer in another process cannot give a mixed picture.
    Exec(db_, "SAVEPOINT snapshot");
    auto snap = std::make_shared<DatabaseSnapshot>();
    try {
        snap->DataVersion = version;
        snap->Names.resize(5);
        for (int kind = 0; kind < 5; ++kind) {
            snap->Names[static_cast<std::size_t>(kind)] = CategoryNames(static_cast<CategoryKind>(kind));
        }
        std::map<std::int64_t, std::size_t> indexOfId;
        Statement s(db_, "SELECT s.id, s.ticker, s.full_name, s.market, s.grp, s.sector, s.industry, q.bars, q.dates, "
                         "q.open, q.high, q.low, q.close, q.volume, q.openint FROM symbols s "
                         "LEFT JOIN quotes q ON q.symbol_id = s.id ORDER BY s.ticker");
        while (s.Step()) {
            SymbolInfo info{s.Text(1),
                            s.Text(2),
                            static_cast<int>(s.Int(3)),
                            static_cast<int>(s.Int(4)),
                            static_cast<int>(s.Int(5)),
                            static_cast<int>(s.Int(6))};
            indexOfId[s.Int(0)] = snap->Symbols.size();
            snap->Quotes.push_back(s.IsNull(7) ? QuoteSeries{} : ReadSeries(s, 7, info.Ticker));
            snap->Symbols.push_back(std::move(info));
        }
        snap->InList.resize(snap->Symbols.size());
        Statement w(db_, "SELECT list, symbol_id FROM watchlists");
        while (w.Step()) {
            const auto list = w.Int(0);
            auto it = indexOfId.find(w.Int(1));
            if (it == indexOfId.end() || list < 0 || list > kMaxCategoryNumber) {
                continue;
            }
            auto& flags = snap->InList[it->second];
            if (flags.size() <= static_cast<std::size_t>(list)) {
                flags.resize(static_cast<std::size_t>(list) + 1);
            }
            flags[static_cast<std::size_t>(list)] = 1;
        }
    } catch (...) {
        sqlite3_exec(db_, "RELEASE snapshot", nullptr, nullptr, nullptr);
        throw;
    }
    Exec(db_, "RELEASE snapshot");
    snap->MarkNullFree();
    snapshot_ = std::move(snap);
    snapshotVersion_ = version;
    return snapshot_;
}

std::string QuotesDatabase::Label()
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM meta WHERE key = 'label'");
    return s.Step() ? s.Text(0) : std::string();
}

void QuotesDatabase::SetLabel(const std::string& label)
{
    WriteTransaction t(*this);
    Statement s(db_, "INSERT OR REPLACE INTO meta VALUES('label', ?)");
    s.Bind(1, label).Step();
    t.Commit();
}

void QuotesDatabase::SetCategoryName(CategoryKind kind, int number, const std::string& name)
{
    if (number < 0 || number > kMaxCategoryNumber) {
        throw DatabaseError("Quotes database: category number " + std::to_string(number) + " is out of range.");
    }
    WriteTransaction t(*this);
    Statement s(db_, "INSERT OR REPLACE INTO categories VALUES(?, ?, ?)");
    s.Bind(1, static_cast<int>(kind)).Bind(2, number).Bind(3, name).Step();
    t.Commit();
}

void QuotesDatabase::PutSymbol(const SymbolInfo& symbol)
{
    if (symbol.Ticker.empty()) {
        throw DatabaseError("Quotes database: a symbol needs a ticker.");
    }
    WriteTransaction t(*this);
    Statement s(db_, "INSERT INTO symbols(ticker, full_name, market, grp, sector, industry) VALUES(?, ?, ?, ?, ?, ?) "
                     "ON CONFLICT(ticker) DO UPDATE SET full_name = excluded.full_name, market = excluded.market, "
                     "grp = excluded.grp, sector = excluded.sector, industry = excluded.industry");
    s.Bind(1, symbol.Ticker).Bind(2, symbol.FullName).Bind(3, symbol.Market).Bind(4, symbol.Group);
    s.Bind(5, symbol.Sector).Bind(6, symbol.Industry).Step();
    t.Commit();
}

void QuotesDatabase::PutQuotes(const std::string& ticker, const QuoteSeries& q)
{
    CheckSeries(q);
    WriteTransaction t(*this);
    Statement id(db_, "SELECT id FROM symbols WHERE ticker = ?");
    id.Bind(1, ticker);
    if (!id.Step()) {
        throw DatabaseError("Quotes database: unknown symbol " + ticker + ".");
    }
    Statement s(db_, "INSERT OR REPLACE INTO quotes VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const std::size_t n = q.Size();
    s.Bind(1, id.Int(0)).Bind(2, static_cast<std::int64_t>(n));
    s.BindBlob(3, q.Dates.data(), n * sizeof(Date));
    s.BindBlob(4, q.Open.data(), n * sizeof(double));
    s.BindBlob(5, q.High.data(), n * sizeof(double));
    s.BindBlob(6, q.Low.data(), n * sizeof(double));
    s.BindBlob(7, q.Close.data(), n * sizeof(double));
    s.BindBlob(8, q.Volume.data(), n * sizeof(double));
    s.BindBlob(9, q.OpenInt.data(), n * sizeof(double));
    s.Step();
    t.Commit();
}

void QuotesDatabase::MergeQuotes(const std::string& ticker, const QuoteSeries& add)
{
    CheckSeries(add);
    WriteTransaction t(*this);
    Statement exists(db_, "SELECT 1 FROM symbols WHERE ticker = ?");
    exists.Bind(1, ticker);
    if (!exists.Step()) {
        PutSymbol({ticker, "", 0, 0, 0, 0});
    }
    const QuoteSeries old = Quotes(ticker);
    if (old.Size() == 0) {
        PutQuotes(ticker, add);
    } else {
        QuoteSeries merged;
        merged.Reserve(old.Size() + add.Size());
        std::size_t i = 0, j = 0;
        while (i < old.Size() || j < add.Size()) {
            const bool takeNew = j < add.Size() && (i >= old.Size() || add.Dates[j] <= old.Dates[i]);
            const QuoteSeries& from = takeNew ? add : old;
            const std::size_t k = takeNew ? j : i;
            merged.Append(from.Dates[k], from.Open[k], from.High[k], from.Low[k], from.Close[k], from.Volume[k],
                          from.OpenInt[k]);
            if (takeNew) {
                if (i < old.Size() && old.Dates[i] == add.Dates[j]) {
                    ++i; // the new bar replaces the old one of the same date
                }
                ++j;
            } else {
                ++i;
            }
        }
        PutQuotes(ticker, merged);
    }
    t.Commit();
}

void QuotesDatabase::SetWatchListMembers(int list, const std::vector<std::string>& tickers)
{
    if (list < 0 || list > kMaxCategoryNumber) {
        throw DatabaseError("Quotes database: watchlist number " + std::to_string(list) + " is out of range.");
    }
    WriteTransaction t(*this);
    Statement clear(db_, "DELETE FROM watchlists WHERE list = ?");
    clear.Bind(1, list).Step();
    Statement add(db_, "INSERT OR IGNORE INTO watchlists SELECT ?, id FROM symbols WHERE ticker = ?");
    for (const auto& ticker : tickers) {
        add.Reset();
        add.Bind(1, list).Bind(2, ticker).Step();
    }
    t.Commit();
}

void QuotesDatabase::RemoveSymbol(const std::string& ticker)
{
    WriteTransaction t(*this);
    Statement s(db_, "DELETE FROM symbols WHERE ticker = ?");
    s.Bind(1, ticker).Step();
    t.Commit();
}

WriteTransaction::WriteTransaction(QuotesDatabase& db) : db_(db), lock_(db.mutex_)
{
    if (db_.transactionDepth_ == 0) {
        Exec(db_.db_, "BEGIN IMMEDIATE");
        db_.rollbackOnly_ = false;
    }
    ++db_.transactionDepth_;
}

void WriteTransaction::Commit()
{
    if (done_) {
        return;
    }
    if (db_.transactionDepth_ == 1) {
        if (db_.rollbackOnly_) {
            throw DatabaseError("Quotes database: part of the change failed; nothing was stored.");
        }
        Exec(db_.db_, "UPDATE meta SET value = CAST(value AS INTEGER) + 1 WHERE key = 'data_version'");
        Exec(db_.db_, "COMMIT");
    }
    --db_.transactionDepth_;
    done_ = true;
}

WriteTransaction::~WriteTransaction()
{
    if (done_) {
        return;
    }
    --db_.transactionDepth_;
    if (db_.transactionDepth_ == 0) {
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        db_.rollbackOnly_ = false;
    } else {
        db_.rollbackOnly_ = true;
    }
}

} // namespace ticksieve::engine
