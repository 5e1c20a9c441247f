#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ticksieve::engine {

// A calendar date as the number yyyymmdd (20210421). Dates of one series rise strictly.
using Date = std::int32_t;

// Days since 1970-01-01 of a yyyymmdd date (proleptic Gregorian); used for "last n days".
std::int32_t DayNumber(Date date);
// yyyymmdd of a day number.
Date DateOfDayNumber(std::int32_t dayNumber);
// True when the yyyymmdd number names a real calendar day (years 1800-2999).
bool IsValidDate(Date date);
// "2021-04-21".
std::string FormatDate(Date date);

// The daily quotes of one symbol, one entry per bar, oldest first. Held as whole arrays so that the
// formula engine reads them without copying.
struct QuoteSeries
{
    std::vector<Date> Dates;
    std::vector<double> Open, High, Low, Close, Volume, OpenInt;

    std::size_t Size() const { return Dates.size(); }
    void Reserve(std::size_t bars);
    void Append(Date date, double open, double high, double low, double close, double volume, double openInt);
};

// What the database knows of one symbol. Category numbers index the names of CategoryNames(kind).
struct SymbolInfo
{
    std::string Ticker;
    std::string FullName;
    int Market = 0;
    int Group = 0;
    int Sector = 0;
    int Industry = 0;
};

enum class CategoryKind
{
    Market = 0,
    Group = 1,
    Sector = 2,
    Industry = 3,
    WatchList = 4,
};

} // namespace ticksieve::engine
