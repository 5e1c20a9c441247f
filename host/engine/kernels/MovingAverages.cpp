// Moving averages and smoothings: exponential (seeded with a simple average, or from the first value as the
// guide's DEMA and TEMA loops), linearly weighted, Wilder's, and the adaptive AMA and AMA2.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

// The seed of EmaFrom: Null from bar from until the p-th defined value, which gets the simple average of the
// first p. Returns the bar after the seed, or n + 1 when there are fewer than p defined values.
std::size_t Seed(const double* in, std::size_t n, std::size_t from, int p, double* out, double& seed)
{
    FillNull(out, n < from ? n : from);
    double sum = 0;
    int count = 0;
    std::size_t i = from;
    for (; i < n && count < p; ++i) {
        if (!IsNull(in[i])) {
            sum += in[i];
            ++count;
        }
        out[i] = kNull;
    }
    if (count < p) {
        return n + 1;
    }
    seed = sum / p;
    out[i - 1] = seed;
    return i;
}

// The average after its seed e, from bar i on, over an input without Nulls: four bars per step (LinearRecurrence),
// which must equal PlainTail to a few units in the last place.
TICKSIEVE_VECTOR_CLONES void VectorTail(const double* in, std::size_t n, std::size_t i, double alpha, double e,
                                        double* out)
{
    for (std::size_t j = i; j < n; ++j) {
        out[j] = alpha * in[j];
    }
    LinearRecurrence(out + i, n - i, 1 - alpha, e, out + i);
}

// The plain loop over any input: a Null keeps the running value and gives Null on its own bar.
void PlainTail(const double* in, std::size_t n, std::size_t i, double alpha, double e, double* out)
{
    for (; i < n; ++i) {
        const double x = in[i];
        if (IsNull(x)) {
            out[i] = kNull;
            continue;
        }
        e += alpha * (x - e);
        out[i] = e;
    }
}

// Exponential average seeded with the first defined value (no warm-up Nulls), as the guide's DEMA/TEMA loops.
void EmaFromFirst(const double* in, std::size_t n, int p, double* out)
{
    const std::size_t f = FirstDefined(in, n);
    FillNull(out, f);
    if (f >= n) {
        return;
    }
    const double alpha = 2.0 / (p + 1.0);
    double e = in[f];
    out[f] = e;
    for (std::size_t i = f + 1; i < n; ++i) {
        if (IsNull(in[i])) {
            out[i] = kNull;
            continue;
        }
        e += alpha * (in[i] - e);
        out[i] = e;
    }
}

// The first defined bar as it is, then step(i, value) for each bar after it, which updates the running value or
// returns false for a Null bar (the value kept as it was).
template <typename Step> void FromFirstDefined(const double* in, std::size_t n, double* out, Step step)
{
    const std::size_t f = FirstDefined(in, n);
    FillNull(out, f);
    if (f >= n) {
        return;
    }
    double value = in[f];
    out[f] = value;
    for (std::size_t i = f + 1; i < n; ++i) {
        out[i] = step(i, value) ? value : kNull;
    }
}

} // namespace

void EmaFrom(const double* in, std::size_t n, std::size_t from, int p, double alpha, double* out)
{
    double e = 0;
    const std::size_t i = Seed(in, n, from, p, out, e);
    if (i > n) {
        return;
    }
    if (!HasNullAfter(in, n, i)) {
        VectorTail(in, n, i, alpha, e, out);
    } else {
        PlainTail(in, n, i, alpha, e, out);
    }
}

// EMA with alpha = 2/(p+1), seeded at bar p-1 with the simple average of the first p values.
void Ema(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    EmaFrom(in, n, FirstDefined(in, n), p, 2.0 / (p + 1.0), out);
}

void plain::Ema(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    double e = 0;
    const std::size_t i = Seed(in, n, FirstDefined(in, n), p, out, e);
    if (i <= n) {
        PlainTail(in, n, i, 2.0 / (p + 1.0), e, out);
    }
}

// Two EMAs of one input at once (as for MACD): each as Ema(); their common stretch runs as one paired loop
// (LinearRecurrencePair), which must equal Ema to a few units in the last place.
void EmaPair(const double* in, std::size_t n, int p1, int p2, double* out1, double* out2)
{
    const std::size_t f = FirstDefined(in, n);
    if (p1 <= 0 || p2 <= 0 || HasNullAfter(in, n, f) || p1 == p2) {
        Ema(in, n, p1, out1);
        Ema(in, n, p2, out2);
        return;
    }
    const bool firstShorter = p1 < p2;
    const int shortP = firstShorter ? p1 : p2, longP = firstShorter ? p2 : p1;
    double* shortOut = firstShorter ? out1 : out2;
    double* longOut = firstShorter ? out2 : out1;
    const std::size_t longSeed = f + static_cast<std::size_t>(longP) - 1;
    if (longSeed + 1 >= n) {
        Ema(in, n, p1, out1);
        Ema(in, n, p2, out2);
        return;
    }
    const double shortAlpha = 2.0 / (shortP + 1.0), longAlpha = 2.0 / (longP + 1.0);
    FillNull(shortOut, f + static_cast<std::size_t>(shortP) - 1);
    FillNull(longOut, longSeed);
    double sum = 0;
    for (std::size_t i = f; i < f + static_cast<std::size_t>(shortP); ++i) {
        sum += in[i];
    }
    double e = sum / shortP;
    shortOut[f + static_cast<std::size_t>(shortP) - 1] = e;
    for (std::size_t i = f + static_cast<std::size_t>(shortP); i <= longSeed; ++i) {
        e += shortAlpha * (in[i] - e);
        shortOut[i] = e;
    }
    for (std::size_t i = f + static_cast<std::size_t>(shortP); i <= longSeed; ++i) {
        sum += in[i];
    }
    longOut[longSeed] = sum / longP;
    const std::size_t start = longSeed + 1;
    LinearRecurrencePair(in + start, n - start, 1 - shortAlpha, shortAlpha, 1 - longAlpha, longAlpha, e,
                         longOut[longSeed], shortOut + start, longOut + start);
}

// Linearly weighted average, weights p for the newest bar down to 1 for the oldest; the exact weighted mean rounded
// once (the value itself over a window of equal values). The plain loop, for any input: the weighted sum of each
// window directly.
void plain::Wma(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    const double divisor = p * (p + 1) / 2.0;
    for (std::size_t i = f + up - 1; i < n; ++i) {
        double w = 0;
        for (std::size_t k = 0; k < up; ++k) {
            w += static_cast<double>(p - static_cast<int>(k)) * in[i - k];
        }
        out[i] = w / divisor;
    }
}

// Over an input without Nulls: the window sum and the weighted sum of the values' high and low parts as running
// totals, cut as for the exact window sums (with room for the weights): exact, so the average is the exact one
// rounded once, within a unit in the last place of the plain loop's.
void Wma(const double* in, std::size_t n, int p, double* out)
{
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    if (p <= 0 || HasNullAfter(in, n, f)) {
        plain::Wma(in, n, p, out);
        return;
    }
    FillNull(out, std::min(n, f + up - 1));
    if (f + up - 1 >= n) {
        return;
    }
    const double divisor = p * (p + 1) / 2.0;
    const double sigma = up < 4096 ? ChooseCut(LargestMagnitude(in, f, n), up * (up + 1)) : 0.0;
    const auto high = [sigma](double x) { return sigma != 0 ? (x + sigma) - sigma : x; };
    const double dp = p, k = 1.0 / divisor;
    const auto average = [&](double wh, double wl) {
        double hi, lo;
        TwoSum(wh, wl, hi, lo);
        return sigma != 0 ? MeanOf<false>(hi, lo, divisor, k) : hi / divisor;
    };
    double sh = 0, sl = 0, wh = 0, wl = 0;
    for (std::size_t j = 0; j < up; ++j) {
        const double x = in[f + j], h = high(x), weight = static_cast<double>(j + 1);
        sh += h;
        sl += x - h;
        wh += weight * h;
        wl += weight * (x - h);
    }
    const std::size_t first = f + up - 1;
    out[first] = average(wh, wl);
    for (std::size_t i = first + 1; i < n; ++i) {
        // Adding the new bar with weight p shifts every other weight down by one.
        const double x = in[i], h = high(x), old = in[i - up], oh = high(old);
        wh += dp * h - sh;
        wl += dp * (x - h) - sl;
        sh += h - oh;
        sl += (x - h) - (old - oh);
        out[i] = average(wh, wl);
    }
}

// DEMA = 2 E1 - E2 with both averages seeded from the first value, as the guide's loop.
void Dema(const double* in, std::size_t n, int p, double* out)
{
    std::vector<double> e1(n), e2(n);
    EmaFromFirst(in, n, p, e1.data());
    EmaFromFirst(e1.data(), n, p, e2.data());
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = 2 * e1[i] - e2[i];
    }
}

// TEMA = 3 E1 - 3 E2 + E3, seeded from the first value.
void Tema(const double* in, std::size_t n, int p, double* out)
{
    std::vector<double> e1(n), e2(n), e3(n);
    EmaFromFirst(in, n, p, e1.data());
    EmaFromFirst(e1.data(), n, p, e2.data());
    EmaFromFirst(e2.data(), n, p, e3.data());
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = 3 * e1[i] - 3 * e2[i] + e3[i];
    }
}

// Wilder, New Concepts in Technical Trading Systems (1978): W += (x - W)/p, seeded with the mean of the first
// p values.
void Wilders(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    WilderFrom(in, n, FirstDefined(in, n), p, out);
}

// out[i] = f a[i] + (1 - f) out[i-1]; the first defined bar is taken as it is.
void Ama(const double* in, Operand factor, std::size_t n, double* out)
{
    FromFirstDefined(in, n, out, [&](std::size_t i, double& prev) {
        const double k = factor[i];
        if (IsNull(in[i]) || IsNull(k)) {
            return false;
        }
        prev = k * in[i] + (1 - k) * prev;
        return true;
    });
}

// out[i] = s a[i] + fb out[i-1]; the first defined bar is taken as it is.
void Ama2(const double* in, Operand s, Operand fb, std::size_t n, double* out)
{
    FromFirstDefined(in, n, out, [&](std::size_t i, double& prev) {
        const double a = s[i];
        const double b = fb[i];
        if (IsNull(in[i]) || IsNull(a) || IsNull(b)) {
            return false;
        }
        prev = a * in[i] + b * prev;
        return true;
    });
}

} // namespace ticksieve::engine::kernels
