// Indicator values against published worked examples, small cases worked by hand, and plain reference loops
// written from the definitions (on synthetic quotes and, when present, real S&P 500 quotes).
#include "EngineTestSupport.h"

#include "Indicators.h"

#include <algorithm>
#include <functional>
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

using namespace ticksieve::engine;
using namespace ticksieve::engine::testing;

namespace {

struct Case
{
    const char* Name;
    std::string Expression;
    QuoteSeries Quotes;
    std::vector<double> Expected; // NaN: Null
    double Tolerance = 1e-9;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.Name;
}

// The parts written one after the other, as a stream would.
template <typename... Parts> std::string Joined(const Parts&... parts)
{
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

class WorkedExample : public ::testing::TestWithParam<Case>
{};

TEST_P(WorkedExample, MatchesTheWorkedValues)
{
    const Case& c = GetParam();
    const auto got = Evaluate(c.Quotes, c.Expression);
    ASSERT_EQ(got.size(), c.Expected.size()) << c.Expression;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (IsNull(c.Expected[i])) {
            EXPECT_TRUE(IsNull(got[i])) << c.Expression << " bar " << i << " should be Null, is " << got[i];
        } else {
            EXPECT_NEAR(got[i], c.Expected[i], c.Tolerance) << c.Expression << " bar " << i;
        }
    }
}

const double N = kNull;

// Closes of the 14-day RSI worked example in Wilder's style published by StockCharts ChartSchool ("Relative
// Strength Index", cs-rsi.xls), with the published RSI values from the 15th close on (two decimals).
const std::vector<double> kRsiCloses = {44.3389, 44.0902, 44.1497, 43.6124, 44.3278, 44.8264, 45.0955, 45.4245, 45.8433,
                                        46.0826, 45.8931, 46.0328, 45.6140, 46.2820, 46.2820, 46.0028, 46.0328, 46.4116,
                                        46.2222, 45.6439, 46.2122, 46.2521, 45.7137, 46.4515, 45.7835, 45.3548, 44.0288,
                                        44.1783, 44.2181, 44.5672, 43.4205, 42.6628, 43.1314};
std::vector<double> PublishedRsi()
{
    std::vector<double> out(14, N);
    for (double v : {70.53, 66.32, 66.55, 69.41, 66.36, 57.97, 62.93, 63.26, 56.06, 62.38, 54.71, 50.42, 39.99, 41.46,
                     41.87, 45.46, 37.30, 33.08, 37.77}) {
        out.push_back(v);
    }
    return out;
}

const QuoteSeries kBars3 = FromBars({{10, 8, 9}, {12, 9, 11}, {11, 7, 8}});

INSTANTIATE_TEST_SUITE_P(
    Indicators, WorkedExample,
    ::testing::Values(
        // Wilder's RSI from Wilder smoothing of gains and losses, against the published table.
        Case{"WilderRsiPublished",
             "100 - 100 / (1 + Wilders( Max( C - Ref( C, -1 ), 0 ), 14 ) / Wilders( Max( Ref( C, -1 ) - C, 0 ), 14 ))",
             FromCloses(kRsiCloses), PublishedRsi(), 0.006},
        Case{"MaWarmsUpOverPeriod", "MA( Close, 3 )", FromCloses({1, 2, 3, 4, 5}), {N, N, 2, 3, 4}},
        // Seed 4 = (2+4+6)/3 at bar 2, then alpha 0.5: 4 + 0.5 (8 - 4) = 6, 6 + 0.5 (12 - 6) = 9.
        Case{"EmaSeededWithSimpleAverage", "EMA( Close, 3 )", FromCloses({2, 4, 6, 8, 12}), {N, N, 4, 6, 9}},
        // (3*3 + 2*2 + 1*1)/6 and (3*6 + 2*3 + 1*2)/6.
        Case{"WmaWeightsNewestMost", "WMA( Close, 3 )", FromCloses({1, 2, 3, 6}), {N, N, 14.0 / 6, 26.0 / 6}},
        // Seed (3+6+9)/3 = 6, then 6 + (12 - 6)/3 = 8.
        Case{"WildersSeededWithMean", "Wilders( Close, 3 )", FromCloses({3, 6, 9, 12}), {N, N, 6, 8}},
        // E1 = 2, 3; E2 = 2, 2.5; DEMA = 2 E1 - E2 = 2, 3.5 (no warm-up Nulls).
        Case{"DemaSeededFromFirstValue", "DEMA( Close, 3 )", FromCloses({2, 4}), {2, 3.5}},
        // E1 = 2, 3; E2 = 2, 2.5; E3 = 2, 2.25; TEMA = 3*3 - 3*2.5 + 2.25 = 3.75.
        Case{"TemaSeededFromFirstValue", "TEMA( Close, 3 )", FromCloses({2, 4}), {2, 3.75}},
        // True ranges 2, 3 (12 - 9), 4 (11 - 7); ATR(3) = their mean.
        Case{"AtrOneIsTrueRange", "ATR( 1 )", kBars3, {2, 3, 4}},
        Case{"AtrSeededWithMeanTrueRange", "ATR( 3 )", kBars3, {N, N, 3}},
        Case{"RocPercent", "ROC( Close, 2, False )", FromCloses({10, 5, 12, 10}), {N, N, 20, 100}},
        Case{"RocAbsoluteDenominator", "ROC( Close, 1, True )", FromCloses({-10, -5}), {N, 50}},
        Case{"RocSignedDenominator", "ROC( Close, 1, False )", FromCloses({-10, -5}), {N, -50}},
        Case{"ObvAddsUpVolumeSubtractsDown",
             "OBV()",
             FromBars({{10, 10, 10, 10, 100}, {11, 11, 11, 11, 200}, {11, 11, 11, 11, 300}, {9, 9, 9, 9, 400}}),
             {0, 200, 200, -200}},
        // ((9.5 - 8) - (10 - 9.5)) / 2 * 100 = 50, then a bar with H == L adds nothing.
        Case{"AccDistSkipsFlatBars", "AccDist()", FromBars({{10, 8, 9.5, 9.5, 100}, {9, 9, 9, 9, 100}}), {50, 50}},
        // Volume falls on bar 1 (close +10%), rises on bar 2.
        Case{"NviMovesOnFallingVolume",
             "NVI()",
             FromBars({{10, 10, 10, 10, 100}, {11, 11, 11, 11, 50}, {12.1, 12.1, 12.1, 12.1, 60}}),
             {1000, 1100, 1100}},
        Case{"HhvIncludesCurrentBar", "HHV( Close, 3 )", FromCloses({1, 3, 2, 5, 4}), {N, N, 3, 5, 5}},
        Case{"LlvIncludesCurrentBar", "LLV( Close, 2 )", FromCloses({1, 3, 2, 5, 4}), {N, 1, 2, 2, 4}},
        // FastK(2): 100 (11 - 8)/(12 - 8) = 75, 100 (8 - 7)/(12 - 7) = 20; StochK(2,2) averages them.
        Case{"StochKSmoothsFastK", "StochK( 2, 2 )", kBars3, {N, N, 47.5}},
        Case{"StochKUnsmoothed", "StochK( 2, 1 )", kBars3, {N, 75, 20}},
        // MA 3, mean deviation (2 + 1 + 3)/3 = 2: (6 - 3)/(0.015 * 2) = 100.
        Case{"CciUsesMeanDeviation", "CCIa( Close, 3 )", FromCloses({1, 2, 6}), {N, N, 100}},
        Case{"BollingerTopUsesPopulationDeviation", "BBandTop( Close, 2, 1 )", FromCloses({1, 3}), {N, 3}},
        Case{"BollingerBottom", "BBandBot( Close, 2, 2 )", FromCloses({1, 3}), {N, 0}},
        // Long from the start; SAR 9, then 9.04 held at the low two bars back (9), then 9 + 0.04 (12 - 9) = 9.12,
        // then 9.12 + 0.06 (13 - 9.12) = 9.3528 pierced by the low 8: reversal to the extreme 13.
        Case{"SarFollowsWilderAndReverses",
             "SAR( 0.02, 0.2 )",
             FromBars({{10, 9, 9.5}, {11, 10, 10.5}, {12, 11, 11.5}, {13, 12, 12.5}, {11, 8, 9}}),
             {N, 9, 9, 9.12, 13}},
        Case{"AmaExponentialFactor", "AMA( Close, 0.5 )", FromCloses({2, 4, 8}), {2, 3, 5.5}},
        Case{"Ama2FactorAndFeedback", "AMA2( Close, 1, 1 )", FromCloses({2, 4, 8}), {2, 6, 14}},
        Case{"TrinNeedsBreadthData", "TRIN()", FromCloses({1, 2}), {N, N}},
        Case{"AdLineNeedsBreadthData", "adline()", FromCloses({1, 2}), {N, N}},
        // EMA(C,1) is C; EMA(C,2) is 3 (seed), then 3 + 2/3 (8 - 3).
        Case{"MacdIsDifferenceOfEmas", "MACD( 1, 2 )", FromCloses({2, 4, 8}), {N, 1, 8 - 19.0 / 3}},
        Case{"PriceAvgIsTypicalPrice", "Avg", kBars3, {9, 32.0 / 3, 26.0 / 3}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.Name); });

// Windows of equal values (untraded days repeat the last price) after bars that differ: the window sums are exact,
// so the results are the exact ones, compared bit for bit from FromBar on (NaN: Null).
struct FlatCase
{
    const char* Name;
    std::string Expression;
    QuoteSeries Quotes;
    std::size_t FromBar;
    double Expected;
};

void PrintTo(const FlatCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FlatWindow : public ::testing::TestWithParam<FlatCase>
{};

TEST_P(FlatWindow, GivesTheExactValue)
{
    const FlatCase& c = GetParam();
    const auto got = Evaluate(c.Quotes, c.Expression);
    ASSERT_EQ(got.size(), c.Quotes.Size());
    ASSERT_LT(c.FromBar, got.size());
    for (std::size_t i = c.FromBar; i < got.size(); ++i) {
        if (IsNull(c.Expected)) {
            EXPECT_TRUE(IsNull(got[i])) << c.Expression << " bar " << i << " should be Null, is " << got[i];
        } else {
            EXPECT_EQ(got[i], c.Expected) << c.Expression << " bar " << i;
        }
    }
}

// 3,000 synthetic bars (long enough for rounding to build up in running sums), then n bars repeating the last close:
// with Ranges the bars keep their ranges, else high = low = close.
QuoteSeries SyntheticThenFlat(std::size_t n, bool ranges = false)
{
    QuoteSeries q = SyntheticSeries(3, 3000, 20201231);
    const double last = q.Close.back();
    Date day = q.Dates.back();
    for (std::size_t i = 0; i < n; ++i) {
        const double h = ranges ? last + 0.25 : last, l = ranges ? last - 0.25 : last;
        q.Append(DateOfDayNumber(DayNumber(day) + 1), last, h, l, last, 1000, 0);
        day = q.Dates.back();
    }
    return q;
}

INSTANTIATE_TEST_SUITE_P(
    Indicators, FlatWindow,
    ::testing::Values(
        FlatCase{"MaOfEqualClosesIsThatClose", "MA( Close, 5 ) - Close", SyntheticThenFlat(30), 3004, 0},
        FlatCase{"CloseEqualsItsAverage", "Close == MA( Close, 5 )", SyntheticThenFlat(30), 3004, 1},
        FlatCase{"LongAverageOfEqualCloses", "MA( Close, 20 ) - Close", SyntheticThenFlat(30), 3019, 0},
        FlatCase{"WeightedAverageOfEqualClosesIsThatClose", "WMA( Close, 20 ) - Close", SyntheticThenFlat(30), 3019, 0},
        FlatCase{"SumOverNoRangeIsZero", "Sum( H - L, 7 )", SyntheticThenFlat(30), 3006, 0},
        FlatCase{"StDevOfEqualValuesIsZero", "StDev( Close, 5 )", SyntheticThenFlat(30), 3004, 0},
        FlatCase{"LongStDevOfEqualValuesIsZero", "StDev( Close, 20 )", SyntheticThenFlat(30), 3019, 0},
        FlatCase{"FlatCloseIsNotBelowItsBand", "Close < BBandTop( Close, 5, 2 )", SyntheticThenFlat(30), 3004, 0},
        FlatCase{"LongBandOfEqualCloses", "BBandBot( Close, 20, 2 ) - Close", SyntheticThenFlat(30), 3019, 0},
        FlatCase{"CciWithoutDeviationIsNull", "CCIa( Close, 5 )", SyntheticThenFlat(30), 3004, N},
        // The first bar without range still has a true range from the close before it (when that differs).
        FlatCase{"UltimateWithoutRangeIsNull", "Ultimate( 2, 3, 4 )", SyntheticThenFlat(30), 3004, N},
        // Equal closes with ranges: every true range is 0.5, the buying pressure 0.25, so A = 0.5 and UO = 50.
        FlatCase{"UltimateOfEqualRanges", "Ultimate( 2, 3, 4 )", SyntheticThenFlat(30, true), 3004, 50}),
    [](const ::testing::TestParamInfo<FlatCase>& p) { return std::string(p.param.Name); });

// The first bar with a value, for every catalogue indicator with its default parameters, on 400 bars.
struct WarmUp
{
    const char* Expression;
    std::size_t FirstBar; // 400: never defined
};

class NullWarmUp : public ::testing::TestWithParam<WarmUp>
{};

TEST_P(NullWarmUp, FirstDefinedBar)
{
    const QuoteSeries q = SyntheticSeries(7, 400, 20201231);
    const auto got = Evaluate(q, GetParam().Expression);
    EXPECT_EQ(FirstDefinedIndex(got), GetParam().FirstBar) << GetParam().Expression;
}

INSTANTIATE_TEST_SUITE_P(
    CatalogueDefaults, NullWarmUp,
    ::testing::Values(WarmUp{"AccDist()", 0}, WarmUp{"adline()", 400}, WarmUp{"ADX( 14 )", 27},
                      WarmUp{"CCIa( Close, 14 )", 13}, WarmUp{"Chaikin( 9, 14 )", 13}, WarmUp{"MACD( 12, 26 )", 25},
                      WarmUp{"Signal( 12, 26, 9 )", 33}, WarmUp{"MA( Close, 5 )", 4}, WarmUp{"EMA( Close, 30 )", 29},
                      WarmUp{"WMA( Close, 50 )", 49}, WarmUp{"MDI()", 14}, WarmUp{"NVI()", 0}, WarmUp{"OBV()", 0},
                      WarmUp{"PDI()", 14}, WarmUp{"Avg", 0}, WarmUp{"ROC( Close, 12, False )", 12},
                      WarmUp{"RSIa( Close, 14 )", 14}, WarmUp{"SAR( 1.02, 0.2 )", 1}, WarmUp{"StochD( 14, 3, 3 )", 17},
                      WarmUp{"TRIN()", 400}, WarmUp{"TRIX( 9 )", 25}, WarmUp{"Ultimate( 7, 14, 28 )", 28},
                      WarmUp{"MA( Volume, 15 )", 14}, WarmUp{"MFI( 14 )", 14}, WarmUp{"OSCP( 9, 18 )", 17},
                      WarmUp{"OSCV( 9, 18 )", 17}, WarmUp{"BBANDBOT( Close, 10, 2 )", 9},
                      WarmUp{"BBANDTOP( Close, 5, 2 )", 4}, WarmUp{"RMI( 20, 5 )", 24}, WarmUp{"RWI( 9, 40 )", 40},
                      WarmUp{"StochK( 14, 3 )", 15}, WarmUp{"ATR( 14 )", 13}, WarmUp{"OpenInt", 0},
                      WarmUp{"AMA( Close, 1 )", 0}, WarmUp{"AMA2( Close, 1, 1 )", 0}, WarmUp{"TEMA( Close, 5 )", 0},
                      WarmUp{"Wilders( Close, 10 )", 9}, WarmUp{"DEMA( Close, 5 )", 0},
                      // Leading Nulls of an argument delay the warm-up of the function applied to it.
                      WarmUp{"MA( Ref( Close, -10 ), 5 )", 14}, WarmUp{"HHV( RSIa( Close, 14 ), 5 )", 18}));

// ---- plain reference loops, written from the definitions without the kernels' shortcuts ----

using Series = std::vector<double>;

Series RefMa(const Series& x, int p)
{
    Series out(x.size(), N);
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size(); ++i) {
        double s = 0;
        for (int k = 0; k < p; ++k) {
            s += x[i - static_cast<std::size_t>(k)];
        }
        out[i] = s / p;
    }
    return out;
}

Series RefEma(const Series& x, int p)
{
    Series out(x.size(), N);
    const double a = 2.0 / (p + 1);
    double e = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i + 1 < static_cast<std::size_t>(p)) {
            continue;
        }
        if (i + 1 == static_cast<std::size_t>(p)) {
            e = RefMa(Series(x.begin(), x.begin() + p), p)[static_cast<std::size_t>(p) - 1];
        } else {
            e = a * x[i] + (1 - a) * e;
        }
        out[i] = e;
    }
    return out;
}

Series RefWma(const Series& x, int p)
{
    Series out(x.size(), N);
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size(); ++i) {
        double s = 0, w = 0;
        for (int k = 0; k < p; ++k) {
            s += (p - k) * x[i - static_cast<std::size_t>(k)];
            w += p - k;
        }
        out[i] = s / w;
    }
    return out;
}

Series RefExtreme(const Series& x, int p, bool highest)
{
    Series out(x.size(), N);
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size(); ++i) {
        double m = x[i];
        for (int k = 1; k < p; ++k) {
            const double y = x[i - static_cast<std::size_t>(k)];
            m = highest ? std::max(m, y) : std::min(m, y);
        }
        out[i] = m;
    }
    return out;
}

Series RefBand(const Series& x, int p, double w)
{
    Series ma = RefMa(x, p), out(x.size(), N);
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size(); ++i) {
        double v = 0;
        for (int k = 0; k < p; ++k) {
            const double d = x[i - static_cast<std::size_t>(k)] - ma[i];
            v += d * d;
        }
        out[i] = ma[i] + w * std::sqrt(v / p);
    }
    return out;
}

// The guide's RSIa loop, written as it is given.
Series RefRsiA(const Series& x, int p)
{
    Series out(x.size(), N);
    double pos = 0, neg = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double w = std::max(x[i] - x[i - 1], 0.0), l = std::max(x[i - 1] - x[i], 0.0);
        pos = ((p - 1) * pos + w) / p;
        neg = ((p - 1) * neg + l) / p;
        if (i >= static_cast<std::size_t>(p)) {
            out[i] = 100 * pos / (pos + neg);
        }
    }
    return out;
}

// Wilder's RSI with averages seeded by the simple mean of the first p changes.
Series RefWilderRsi(const Series& x, int p)
{
    Series out(x.size(), N);
    double g = 0, l = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double w = std::max(x[i] - x[i - 1], 0.0), d = std::max(x[i - 1] - x[i], 0.0);
        if (i <= static_cast<std::size_t>(p)) {
            g += w / p;
            l += d / p;
        } else {
            g = (g * (p - 1) + w) / p;
            l = (l * (p - 1) + d) / p;
        }
        if (i >= static_cast<std::size_t>(p)) {
            out[i] = 100 - 100 / (1 + g / l);
        }
    }
    return out;
}

Series RefAtr(const QuoteSeries& q, int p)
{
    Series tr(q.Size()), out(q.Size(), N);
    for (std::size_t i = 0; i < q.Size(); ++i) {
        tr[i] =
            i == 0 ? q.High[0] - q.Low[0] : std::max(q.High[i], q.Close[i - 1]) - std::min(q.Low[i], q.Close[i - 1]);
    }
    double a = 0;
    for (std::size_t i = 0; i < q.Size(); ++i) {
        if (i < static_cast<std::size_t>(p)) {
            a += tr[i] / p;
        } else {
            a = (a * (p - 1) + tr[i]) / p;
        }
        if (i + 1 >= static_cast<std::size_t>(p)) {
            out[i] = a;
        }
    }
    return out;
}

Series RefCci(const Series& x, int p)
{
    Series ma = RefMa(x, p), out(x.size(), N);
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size(); ++i) {
        double d = 0;
        for (int k = 0; k < p; ++k) {
            d += std::fabs(x[i - static_cast<std::size_t>(k)] - ma[i]);
        }
        out[i] = (x[i] - ma[i]) / (0.015 * d / p);
    }
    return out;
}

Series RefMfi(const QuoteSeries& q, int p)
{
    Series out(q.Size(), N);
    const auto tp = [&](std::size_t i) { return (q.High[i] + q.Low[i] + q.Close[i]) / 3; };
    for (std::size_t i = static_cast<std::size_t>(p); i < q.Size(); ++i) {
        double pos = 0, neg = 0;
        for (std::size_t k = i + 1 - static_cast<std::size_t>(p); k <= i; ++k) {
            if (tp(k) > tp(k - 1)) {
                pos += tp(k) * q.Volume[k];
            } else if (tp(k) < tp(k - 1)) {
                neg += tp(k) * q.Volume[k];
            }
        }
        out[i] = neg > 0 ? 100 - 100 / (1 + pos / neg) : 100;
    }
    return out;
}

Series RefUltimate(const QuoteSeries& q, int a, int b, int c)
{
    Series out(q.Size(), N);
    const auto average = [&](std::size_t i, int p) {
        double bp = 0, tr = 0;
        for (std::size_t k = i + 1 - static_cast<std::size_t>(p); k <= i; ++k) {
            const double low = std::min(q.Low[k], q.Close[k - 1]);
            bp += q.Close[k] - low;
            tr += std::max(q.High[k], q.Close[k - 1]) - low;
        }
        return bp / tr;
    };
    for (std::size_t i = static_cast<std::size_t>(std::max({a, b, c})); i < q.Size(); ++i) {
        out[i] = 100 * (4 * average(i, a) + 2 * average(i, b) + average(i, c)) / 7;
    }
    return out;
}

struct ReferenceCase
{
    const char* Name;
    std::string Expression;
    std::function<Series(const QuoteSeries&)> Reference;
    std::size_t CompareFrom = 0; // bars before this are compared for Null only where the reference is Null
    double Tolerance = 1e-8;     // relative
};

void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.Name;
}

void ExpectSameSeries(const Series& got, const Series& want, const ReferenceCase& c, const std::string& where)
{
    ASSERT_EQ(got.size(), want.size());
    std::size_t mismatches = 0;
    for (std::size_t i = c.CompareFrom; i < got.size() && mismatches < 5; ++i) {
        const bool bad = IsNull(want[i])
                             ? !IsNull(got[i])
                             : !(std::fabs(got[i] - want[i]) <= c.Tolerance * std::max(1.0, std::fabs(want[i])));
        if (bad) {
            ++mismatches;
            ADD_FAILURE() << c.Expression << " on " << where << " bar " << i << ": " << got[i] << " vs " << want[i];
        }
    }
}

class ReferenceLoop : public ::testing::TestWithParam<ReferenceCase>
{};

TEST_P(ReferenceLoop, SyntheticQuotes)
{
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const QuoteSeries q = SyntheticSeries(seed, 1500, 20201231);
        const Series want = GetParam().Reference(q);
        ExpectSameSeries(Evaluate(q, GetParam().Expression), want, GetParam(), "synthetic " + std::to_string(seed));
        ExpectSameSeries(Evaluate(q, GetParam().Expression, false), want, GetParam(),
                         "synthetic " + std::to_string(seed) + " without the Null-free hint");
    }
}

TEST_P(ReferenceLoop, RealSp500Quotes)
{
    if (Sp500Folder().empty()) {
        GTEST_SKIP() << Sp500Absent();
    }
    const std::vector<std::string> tickers = {"AAPL", "MSFT", "XOM", "JPM", "KO", "VAR"};
    const auto sample = Sp500Sample(tickers);
    ASSERT_EQ(sample.size(), tickers.size());
    for (std::size_t s = 0; s < sample.size(); ++s) {
        ExpectSameSeries(Evaluate(sample[s], GetParam().Expression), GetParam().Reference(sample[s]), GetParam(),
                         tickers[s]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Indicators, ReferenceLoop,
    ::testing::Values(
        ReferenceCase{"Ma", "MA( Close, 30 )", [](const QuoteSeries& q) { return RefMa(q.Close, 30); }},
        ReferenceCase{"Ema", "EMA( Close, 12 )", [](const QuoteSeries& q) { return RefEma(q.Close, 12); }},
        ReferenceCase{"Wma", "WMA( Close, 50 )", [](const QuoteSeries& q) { return RefWma(q.Close, 50); }},
        ReferenceCase{"HhvShortWindow", "HHV( High, 5 )",
                      [](const QuoteSeries& q) { return RefExtreme(q.High, 5, true); }},
        ReferenceCase{"LlvLongWindow", "LLV( Low, 60 )",
                      [](const QuoteSeries& q) { return RefExtreme(q.Low, 60, false); }},
        ReferenceCase{"BollingerTop", "BBandTop( Close, 20, 2 )",
                      [](const QuoteSeries& q) { return RefBand(q.Close, 20, 2); }},
        ReferenceCase{"BollingerBottom", "BBandBot( Close, 10, 2 )",
                      [](const QuoteSeries& q) { return RefBand(q.Close, 10, -2); }},
        ReferenceCase{"RsiA", "RSIa( Close, 14 )", [](const QuoteSeries& q) { return RefRsiA(q.Close, 14); }},
        // The guide's seeding differs from Wilder's at first and converges to it (checked from bar 300 on).
        ReferenceCase{"RsiAConvergesToWilder", "RSIa( Close, 14 )",
                      [](const QuoteSeries& q) { return RefWilderRsi(q.Close, 14); }, 300, 1e-6},
        ReferenceCase{"Atr", "ATR( 14 )", [](const QuoteSeries& q) { return RefAtr(q, 14); }},
        ReferenceCase{"Cci", "CCI( 20 )",
                      [](const QuoteSeries& q) {
                          Series avg(q.Size());
                          for (std::size_t i = 0; i < q.Size(); ++i) {
                              avg[i] = (q.High[i] + q.Low[i] + q.Close[i]) / 3;
                          }
                          return RefCci(avg, 20);
                      }},
        ReferenceCase{"Mfi", "MFI( 14 )", [](const QuoteSeries& q) { return RefMfi(q, 14); }},
        ReferenceCase{"Ultimate", "Ultimate( 7, 14, 28 )",
                      [](const QuoteSeries& q) { return RefUltimate(q, 7, 14, 28); }},
        ReferenceCase{"MacdWithSlowPeriodFirst", "MACD( 26, 12 )",
                      [](const QuoteSeries& q) {
                          Series a = RefEma(q.Close, 26), b = RefEma(q.Close, 12), out(q.Size(), N);
                          for (std::size_t i = 25; i < q.Size(); ++i) {
                              out[i] = a[i] - b[i];
                          }
                          return out;
                      }},
        ReferenceCase{"EmaBesideMacd", "MACD( 12, 26 ) * 0 + EMA( Close, 12 )",
                      [](const QuoteSeries& q) {
                          Series e = RefEma(q.Close, 12);
                          std::fill(e.begin(), e.begin() + 25, N);
                          return e;
                      }},
        ReferenceCase{"Signal", "Signal( 12, 26, 9 )",
                      [](const QuoteSeries& q) {
                          Series fast = RefEma(q.Close, 12), slow = RefEma(q.Close, 26), macd(q.Size(), N);
                          for (std::size_t i = 25; i < q.Size(); ++i) {
                              macd[i] = fast[i] - slow[i];
                          }
                          Series tail(macd.begin() + 25, macd.end()), sig = RefEma(tail, 9), out(25, N);
                          out.insert(out.end(), sig.begin(), sig.end());
                          return out;
                      }}),
    [](const ::testing::TestParamInfo<ReferenceCase>& p) { return std::string(p.param.Name); });

// The vectorised path of a kernel, taken over arrays without Null, against the plain loop the kernel runs over
// arrays with one: the same Nulls, and the same values to the tolerance (relative above 1) of the path's other
// order of rounding. On closes, volumes and on closes after leading Nulls, for short windows (unrolled or direct
// loops) and long ones.
struct PathCase
{
    const char* Name;
    std::function<void(const double*, std::size_t, int, double*)> Vectorised;
    std::function<void(const double*, std::size_t, int, double*)> Plain;
    double Tolerance; // 0: the same bits
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.Name;
}

class VectorisedPath : public ::testing::TestWithParam<PathCase>
{};

TEST_P(VectorisedPath, EqualsThePlainLoop)
{
    const PathCase& c = GetParam();
    const QuoteSeries q = SyntheticSeries(11, 2000, 20201231);
    Series late(10, N);
    late.insert(late.end(), q.Close.begin(), q.Close.end());
    const std::vector<std::pair<const char*, const Series*>> inputs = {
        {"closes", &q.Close}, {"volumes", &q.Volume}, {"closes after leading Nulls", &late}};
    for (const auto& [what, input] : inputs) {
        for (int p : {1, 3, 8, 14, 16, 17, 50}) {
            const std::size_t n = input->size();
            Series vectorised(n), plain(n);
            c.Vectorised(input->data(), n, p, vectorised.data());
            c.Plain(input->data(), n, p, plain.data());
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < n && mismatches < 5; ++i) {
                const bool same = IsNull(plain[i]) ? IsNull(vectorised[i])
                                                   : std::fabs(vectorised[i] - plain[i]) <=
                                                         c.Tolerance * std::max(1.0, std::fabs(plain[i]));
                if (!same) {
                    ++mismatches;
                    ADD_FAILURE() << c.Name << " over " << what << ", p " << p << ", bar " << i << ": " << vectorised[i]
                                  << " vs " << plain[i];
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, VectorisedPath,
    ::testing::Values(
        PathCase{"Ma", kernels::Ma, kernels::plain::Ma, 4e-16}, PathCase{"Sum", kernels::Sum, kernels::plain::Sum, 0},
        PathCase{"Ema", kernels::Ema, kernels::plain::Ema, 1e-15},
        PathCase{"Wma", kernels::Wma, kernels::plain::Wma, 1e-15},
        PathCase{"StDev", kernels::StDev, kernels::plain::StDev, 1e-13},
        PathCase{"BBandBot",
                 [](const double* in, std::size_t n, int p, double* out) { kernels::BBand(in, n, p, -2, out); },
                 [](const double* in, std::size_t n, int p, double* out) { kernels::plain::BBand(in, n, p, -2, out); },
                 1e-11},
        PathCase{"RsiA", kernels::RsiA, kernels::plain::RsiA, 1e-14},
        PathCase{"Hhv", kernels::Hhv, kernels::plain::Hhv, 0}, PathCase{"Llv", kernels::Llv, kernels::plain::Llv, 0},
        // The paired loop of two averages against each on its own.
        PathCase{"EmaPairFast",
                 [](const double* in, std::size_t n, int p, double* out) {
                     Series other(n);
                     kernels::EmaPair(in, n, p, p + 12, out, other.data());
                 },
                 kernels::Ema, 1e-15},
        PathCase{"EmaPairSlow",
                 [](const double* in, std::size_t n, int p, double* out) {
                     Series other(n);
                     kernels::EmaPair(in, n, p + 12, p, other.data(), out);
                 },
                 kernels::Ema, 1e-15}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.Name); });

#if defined(__SIZEOF_INT128__)
// Window sums and means against exact integer sums (each value a whole multiple of 2^-s, summed in 128 bits), and the
// standard deviation against a two-pass sum in long double.
void ExpectExactWindowStatistics(const std::vector<std::pair<std::string, QuoteSeries>>& series)
{
    struct Input
    {
        const char* Expression;
        std::function<Series(const QuoteSeries&)> Values;
    };
    const std::vector<Input> inputs = {
        {"Close", [](const QuoteSeries& q) { return q.Close; }},
        {"Volume", [](const QuoteSeries& q) { return q.Volume; }},
        {"(H - L)",
         [](const QuoteSeries& q) {
             Series d(q.Size());
             for (std::size_t i = 0; i < d.size(); ++i) {
                 d[i] = q.High[i] - q.Low[i];
             }
             return d;
         }},
    };
    std::size_t representable = 0;
    for (const auto& [name, q] : series) {
        for (const Input& input : inputs) {
            const Series x = input.Values(q);
            for (int p : {5, 20}) {
                const std::string e = input.Expression, ps = std::to_string(p);
                const Series sum = Evaluate(q, Joined("Sum( ", e, ", ", ps, " )"));
                const Series mean = Evaluate(q, Joined("MA( ", e, ", ", ps, " )"));
                const Series dev = Evaluate(q, Joined("StDev( ", e, ", ", ps, " )"));
                double largest = 0;
                for (double v : x) {
                    largest = std::max(largest, std::fabs(v));
                }
                const int shift = 120 - std::ilogb(largest * p) - 1;
                std::size_t bad = 0;
                for (std::size_t i = static_cast<std::size_t>(p) - 1; i < x.size() && bad < 5; ++i) {
                    __int128 total = 0;
                    long double m = 0;
                    for (std::size_t j = i + 1 - static_cast<std::size_t>(p); j <= i; ++j) {
                        const double scaled = std::ldexp(x[j], shift);
                        ASSERT_EQ(scaled, std::floor(scaled)) << name << " " << e << ": not a multiple of 2^-" << shift;
                        total += static_cast<__int128>(scaled);
                        m += x[j];
                    }
                    const std::string where = Joined(name, " ", e, " p ", ps, " bar ", i);
                    const double exactSum = std::ldexp(static_cast<double>(total), -shift); // rounded once
                    bad += sum[i] != exactSum;
                    EXPECT_EQ(sum[i], exactSum) << where;
                    const __int128 quotient = total / p;
                    if (quotient * p == total && static_cast<__int128>(static_cast<double>(quotient)) == quotient) {
                        ++representable;
                        bad += mean[i] != std::ldexp(static_cast<double>(quotient), -shift);
                        EXPECT_EQ(mean[i], std::ldexp(static_cast<double>(quotient), -shift)) << where;
                    }
                    const long double exactMean = std::ldexp(static_cast<long double>(total), -shift) / p;
                    EXPECT_LE(std::fabs(static_cast<long double>(mean[i]) - exactMean),
                              std::nextafter(std::fabs(mean[i]), HUGE_VAL) - std::fabs(mean[i]))
                        << where;
                    long double squares = 0;
                    for (std::size_t j = i + 1 - static_cast<std::size_t>(p); j <= i; ++j) {
                        squares += (x[j] - exactMean) * (x[j] - exactMean);
                    }
                    const long double want = std::sqrt(squares / p);
                    const bool close = std::fabs(dev[i] - want) <= 1e-12L * want + 1e-300L;
                    bad += !close;
                    EXPECT_TRUE(close) << where << ": StDev " << dev[i] << " vs " << static_cast<double>(want);
                }
            }
        }
    }
    EXPECT_GT(representable, 0u);
}

TEST(ExactReference, WindowSumsMeansAndDeviations)
{
    std::vector<std::pair<std::string, QuoteSeries>> series;
    for (std::uint64_t seed : {3u, 4u}) {
        series.emplace_back("synthetic " + std::to_string(seed), SyntheticSeries(seed, 3000, 20201231));
    }
    ExpectExactWindowStatistics(series);
}

TEST(ExactReference, WindowSumsMeansAndDeviationsOnRealQuotes)
{
    if (Sp500Folder().empty()) {
        GTEST_SKIP() << Sp500Absent();
    }
    const std::vector<std::string> tickers = {"AAPL", "KO", "XOM"};
    const auto sample = Sp500Sample(tickers);
    ASSERT_EQ(sample.size(), tickers.size());
    std::vector<std::pair<std::string, QuoteSeries>> series;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        series.emplace_back(tickers[i], sample[i]);
    }
    ExpectExactWindowStatistics(series);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The processor's record of the upper halves of the vector registers being in use (XINUSE bit 2, from XGETBV with
// ECX = 1), which makes later SSE code slow on many processors.
bool UpperHalvesInUse()
{
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0;
}

__attribute__((target("avx"))) void ClearUpperHalves()
{
    _mm256_zeroupper();
}

// Every kernel built for AVX2 leaves the upper halves clean when it returns, also through a call into code built
// for the baseline.
TEST(VectorState, KernelsReturnWithCleanUpperHalves)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__builtin_cpu_supports("avx2") || !__get_cpuid_count(0xd, 1, &a, &b, &c, &d) || !(a & 4u)) {
        GTEST_SKIP() << "the processor has no AVX2 or does not report the vector state";
    }
    const QuoteSeries q = SyntheticSeries(5, 600, 20201231);
    Series withNull = q.Close;
    withNull[300] = N;
    const double* h = q.High.data();
    const double* l = q.Low.data();
    const double* cl = q.Close.data();
    const std::size_t n = q.Size();
    Series o1(n), o2(n);
    using namespace kernels;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Ma", [&] { Ma(cl, n, 20, o1.data()); }},
        {"Sum", [&] { Sum(cl, n, 7, o1.data()); }},
        {"Ema", [&] { Ema(cl, n, 12, o1.data()); }},
        {"EmaWithNull", [&] { Ema(withNull.data(), n, 12, o1.data()); }},
        {"EmaPair", [&] { EmaPair(cl, n, 12, 26, o1.data(), o2.data()); }},
        {"Wilders", [&] { Wilders(cl, n, 14, o1.data()); }},
        {"Atr", [&] { Atr(h, l, cl, n, 14, o1.data()); }},
        {"Adx", [&] { Adx(h, l, cl, n, 14, o1.data()); }},
        {"StDev", [&] { StDev(cl, n, 20, o1.data()); }},
        {"BBand", [&] { BBand(cl, n, 20, 2, o1.data()); }},
        {"RsiA", [&] { RsiA(cl, n, 14, o1.data()); }},
        {"Hhv", [&] { Hhv(h, n, 5, o1.data()); }},
        {"Cross",
         [&] {
             Cross({cl, false}, {o1.data(), false}, n, o2.data());
         }},
        {"HasNullAfter", [&] { o1[0] = HasNullAfter(withNull.data(), n, 0) ? 1 : 0; }},
    };
    for (const auto& [name, call] : calls) {
        ClearUpperHalves();
        ASSERT_FALSE(UpperHalvesInUse());
        call();
        EXPECT_FALSE(UpperHalvesInUse()) << name;
    }
}
#endif

} // namespace
