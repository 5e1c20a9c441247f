#include "engine/QuoteSeries.h"

#include <cstdio>

namespace ticksieve::engine {

// Civil-date conversions after H. Hinnant, "chrono-Compatible Low-Level Date Algorithms".
std::int32_t DayNumber(Date date)
{
    int y = date / 10000;
    const int m = date / 100 % 100;
    const int d = date % 100;
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date DateOfDayNumber(std::int32_t dayNumber)
{
    const int z = dayNumber + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2);
    return y * 10000 + m * 100 + d;
}

bool IsValidDate(Date date)
{
    const int y = date / 10000;
    const int m = date / 100 % 100;
    const int d = date % 100;
    if (y < 1800 || y > 2999 || m < 1 || m > 12 || d < 1) {
        return false;
    }
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string FormatDate(Date date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000 % 10000, date / 100 % 100, date % 100);
    return text;
}

void QuoteSeries::Reserve(std::size_t bars)
{
    Dates.reserve(bars);
    Open.reserve(bars);
    High.reserve(bars);
    Low.reserve(bars);
    Close.reserve(bars);
    Volume.reserve(bars);
    OpenInt.reserve(bars);
}

void QuoteSeries::Append(Date date, double open, double high, double low, double close, double volume, double openInt)
{
    Dates.push_back(date);
    Open.push_back(open);
    High.push_back(high);
    Low.push_back(low);
    Close.push_back(close);
    Volume.push_back(volume);
    OpenInt.push_back(openInt);
}

} // namespace ticksieve::engine
