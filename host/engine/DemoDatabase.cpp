#include "engine/DemoDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace ticksieve::engine {

namespace {

// SplitMix64 (S. Vigna): a small generator whose output is the same on every platform, unlike the standard
// library's distributions.
struct Random
{
    std::uint64_t state;
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Standard normal by Box-Muller.
    double Normal()
    {
        const double u1 = std::max(Uniform(), 1e-300);
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

const char* const kMarkets[] = {"NYSE", "NASDAQ", "AMEX", "TSX", "LSE"};
const char* const kGroups[] = {"Large Cap", "Mid Cap", "Small Cap", "Micro Cap"};
const char* const kSectors[] = {"Technology", "Financials",  "Health Care", "Energy",
                                "Consumer",   "Industrials", "Utilities",   "Materials"};
const char* const kIndustries[] = {
    "Software", "Semiconductors", "Hardware",      "Banks",     "Insurance", "Asset Management",
    "Pharma",   "Biotech",        "Devices",       "Oil & Gas", "Coal",      "Renewables",
    "Retail",   "Food",           "Apparel",       "Machinery", "Airlines",  "Railroads",
    "Electric", "Water",          "Gas Utilities", "Chemicals", "Metals",    "Paper"};
const char* const kWatchLists[] = {"Favourites", "Momentum", "Dividend payers", "O'Neil style growth",
                                   "Turnaround candidates"};

// Mondays to Fridays, ending on or before lastDate.
std::vector<Date> TradingDays(int bars, Date lastDate)
{
    std::vector<Date> days(static_cast<std::size_t>(std::max(bars, 0)));
    std::int32_t day = DayNumber(lastDate);
    for (int i = bars - 1; i >= 0; --i) {
        while (true) {
            const int weekday = ((day % 7) + 7 + 3) % 7; // 0 = Monday (1970-01-01 was a Thursday)
            if (weekday < 5) {
                break;
            }
            --day;
        }
        days[static_cast<std::size_t>(i)] = DateOfDayNumber(day);
        --day;
    }
    return days;
}

} // namespace

QuoteSeries SyntheticSeries(std::uint64_t seed, int bars, Date lastDate)
{
    Random rng{seed * 0x2545F4914F6CDD1Dull + 1};
    const auto days = TradingDays(bars, lastDate);
    QuoteSeries q;
    q.Reserve(days.size());
    double close = 10.0 + 190.0 * rng.Uniform();
    const double drift = 0.0004 * (rng.Uniform() - 0.35);
    double volatility = 0.01 + 0.025 * rng.Uniform();
    const double baseVolume = std::exp(11.0 + 4.0 * rng.Uniform());
    double trend = 0.0;
    for (Date date : days) {
        // Slowly changing trend and volatility regimes make crossings and overbought phases happen.
        trend = 0.98 * trend + 0.02 * rng.Normal() * 0.004;
        volatility = std::clamp(volatility * std::exp(0.05 * rng.Normal()), 0.004, 0.08);
        const double change = drift + trend + volatility * rng.Normal();
        const double open = close * (1.0 + 0.3 * volatility * rng.Normal());
        close = std::max(0.5, close * std::exp(change));
        const double top = std::max(open, close), bottom = std::min(open, close);
        const double high = top * (1.0 + 0.5 * volatility * std::fabs(rng.Normal()));
        const double low = bottom * (1.0 - std::min(0.5, 0.5 * volatility * std::fabs(rng.Normal())));
        const double volume = std::floor(baseVolume * std::exp(0.4 * rng.Normal() + 12.0 * std::fabs(change - drift)));
        const auto cents = [](double x) { return std::round(x * 100.0) / 100.0; };
        const double o = cents(open), c = cents(close);
        q.Append(date, o, std::max({cents(high), o, c}), std::min({cents(low), o, c}), c, volume, 0.0);
    }
    return q;
}

void FillDemoDatabase(QuotesDatabase& db, const DemoOptions& options)
{
    Random rng{options.Seed};
    WriteTransaction transaction(db);
    db.SetLabel(DemoLabel);
    for (int i = 0; i < 5; ++i) {
        db.SetCategoryName(CategoryKind::Market, i, kMarkets[i]);
    }
    for (int i = 0; i < 4; ++i) {
        db.SetCategoryName(CategoryKind::Group, i, kGroups[i]);
    }
    for (int i = 0; i < 8; ++i) {
        db.SetCategoryName(CategoryKind::Sector, i, kSectors[i]);
    }
    for (int i = 0; i < 24; ++i) {
        db.SetCategoryName(CategoryKind::Industry, i, kIndustries[i]);
    }
    for (int i = 0; i < 5; ++i) {
        db.SetCategoryName(CategoryKind::WatchList, i, kWatchLists[i]);
    }
    std::set<std::string> used;
    std::vector<std::vector<std::string>> lists(5);
    for (int s = 0; s < options.Symbols; ++s) {
        std::string ticker;
        do {
            ticker.clear();
            const int length = 2 + rng.Below(3);
            for (int k = 0; k < length; ++k) {
                ticker += static_cast<char>('A' + rng.Below(26));
            }
        } while (!used.insert(ticker).second);
        SymbolInfo info;
        info.Ticker = ticker;
        info.FullName = ticker + " Synthetic Corp.";
        info.Market = rng.Below(5);
        info.Group = rng.Below(4);
        info.Industry = rng.Below(24);
        info.Sector = info.Industry / 3;
        db.PutSymbol(info);
        // About one symbol in five starts trading later (a listing within the period).
        int bars = options.Bars;
        if (rng.Below(5) == 0) {
            bars = std::max(30, static_cast<int>(bars * (0.4 + 0.6 * rng.Uniform())));
        }
        db.PutQuotes(ticker,
                     SyntheticSeries(options.Seed + static_cast<std::uint64_t>(s) * 7919u, bars, options.LastDate));
        for (int l = 0; l < 5; ++l) {
            if (rng.Below(8) == 0) {
                lists[static_cast<std::size_t>(l)].push_back(ticker);
            }
        }
    }
    for (int l = 0; l < 5; ++l) {
        db.SetWatchListMembers(l, lists[static_cast<std::size_t>(l)]);
    }
    transaction.Commit();
}

bool CreateDemoDatabase(const std::filesystem::path& folder, const DemoOptions& options)
{
    if (QuotesDatabase::Exists(folder)) {
        return false;
    }
    auto db = QuotesDatabase::Open(folder);
    try {
        FillDemoDatabase(*db, options);
    } catch (...) {
        // Leave no empty database behind, so that the next start tries again.
        db.reset();
        std::error_code ec;
        std::filesystem::remove(folder / QuotesDatabase::FileName, ec);
        throw;
    }
    return true;
}

} // namespace ticksieve::engine
