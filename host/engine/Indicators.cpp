#include "Indicators.h"

#include "Vectorise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

inline bool IsNull(double x) { return x != x; }

// Two recurrences over one input, y = ay y + by x from y0 and z = az z + bz x from z0 (two EMAs of x), as one pair
// of lanes, four bars per step as in LinearRecurrence: each lane does its own scalar loop's arithmetic, so the
// bits are the same, with half the instructions.
TICKSIEVE_VECTOR_CLONES void LinearRecurrencePair(const double* x, std::size_t n, double ay, double by, double az,
                                                  double bz, double y0, double z0, double* y, double* z)
{
    const Pair a{ay, az}, a2 = a * a, a3 = a2 * a, a4 = a2 * a2, b{by, bz};
    Pair last{y0, z0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Pair b0 = b * x[i], b1 = b * x[i + 1], b2 = b * x[i + 2], b3 = b * x[i + 3];
        const Pair c1 = a * b0 + b1;
        const Pair c2 = a * c1 + b2;
        const Pair c3 = a * c2 + b3;
        const Pair e0 = a * last + b0, e1 = a2 * last + c1, e2 = a3 * last + c2;
        last = a4 * last + c3;
        const Quad ys{e0[0], e1[0], e2[0], last[0]}, zs{e0[1], e1[1], e2[1], last[1]};
        std::memcpy(y + i, &ys, sizeof ys);
        std::memcpy(z + i, &zs, sizeof zs);
    }
    for (; i < n; ++i) {
        last = a * last + b * x[i];
        y[i] = last[0];
        z[i] = last[1];
    }
}

// y[i] = a y[i-1] + b[i] for i in [0, n), y[-1] = y0; b and y may be the same array. Four bars per step: the
// serial dependency (one multiply and one add) then spans four bars, so the loop runs at the speed of its
// independent arithmetic instead of its latency. Rounding differs from the plain loop by a few ulps. Built for AVX2
// as its callers are: an AVX2 loop calling into baseline code would run it with the upper halves of the vector
// registers in use, which GCC does not always clear before such a call, and leave them so for all SSE code after.
TICKSIEVE_VECTOR_CLONES double LinearRecurrence(const double* b, std::size_t n, double a, double y0, double* y)
{
    const double a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    double last = y0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double b0 = b[i], b1 = b[i + 1], b2 = b[i + 2], b3 = b[i + 3];
        const double c1 = a * b0 + b1;
        const double c2 = a * c1 + b2;
        const double c3 = a * c2 + b3;
        y[i] = a * last + b0;
        y[i + 1] = a2 * last + c1;
        y[i + 2] = a3 * last + c2;
        last = a4 * last + c3;
        y[i + 3] = last;
    }
    for (; i < n; ++i) {
        last = a * last + b[i];
        y[i] = last;
    }
    return last;
}

// EMA with factor alpha, seeded at the p-th defined value with the simple average of the first p values.
TICKSIEVE_VECTOR_CLONES void EmaFrom(const double* in, std::size_t n, std::size_t from, int p, double alpha, double* out)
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
        return;
    }
    double e = sum / p;
    out[i - 1] = e;
    if (!HasNullAfter(in, n, i)) {
        for (std::size_t j = i; j < n; ++j) {
            out[j] = alpha * in[j];
        }
        LinearRecurrence(out + i, n - i, 1 - alpha, e, out + i);
        return;
    }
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

// Wilder's smoothing of in[from..] seeded with the mean of the first p defined values; Null before the seed.
// Inner Nulls keep the running value and give Null on their own bar. It is the seeded average above with
// the factor 1/p.
void WilderFrom(const double* in, std::size_t n, std::size_t from, int p, double* out)
{
    EmaFrom(in, n, from, p, 1.0 / p, out);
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

// A window of a length known at compile time: one pass, the inner loop unrolled, the outer one vectorised.
template <int P, typename Better>
TICKSIEVE_VECTOR_CLONES void ExtremeFixed(const double* __restrict in, std::size_t start, std::size_t n, double* __restrict out, Better better)
{
    for (std::size_t i = start; i < n; ++i) {
        double m = in[i];
        for (int k = 1; k < P; ++k) {
            const double x = in[i - static_cast<std::size_t>(k)];
            m = better(x, m) ? x : m;
        }
        out[i] = m;
    }
}

// Window maximum or minimum over p bars; Null while the window holds a Null or is not yet full.
template <typename Better> void Extreme(const double* in, std::size_t n, int p, double* out, Better better)
{
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    if (!HasNullAfter(in, n, f) && p <= 16) {
        // One streaming pass per window position: each pass vectorises.
        const std::size_t start = f + up - 1;
        if (start >= n) {
            return;
        }
        switch (p) {
        case 1: std::copy(in + start, in + n, out + start); return;
        case 2: ExtremeFixed<2>(in, start, n, out, better); return;
        case 3: ExtremeFixed<3>(in, start, n, out, better); return;
        case 4: ExtremeFixed<4>(in, start, n, out, better); return;
        case 5: ExtremeFixed<5>(in, start, n, out, better); return;
        case 6: ExtremeFixed<6>(in, start, n, out, better); return;
        case 7: ExtremeFixed<7>(in, start, n, out, better); return;
        case 8: ExtremeFixed<8>(in, start, n, out, better); return;
        default: break;
        }
        std::copy(in + start, in + n, out + start);
        for (std::size_t k = 1; k < up; ++k) {
            const double* shifted = in - k;
            for (std::size_t i = start; i < n; ++i) {
                out[i] = better(shifted[i], out[i]) ? shifted[i] : out[i];
            }
        }
        return;
    }
    // Monotonic queue of candidate positions: O(n) for any window length.
    std::vector<std::size_t> queue(n - std::min(n, f) + 1);
    std::size_t head = 0, tail = 0;
    std::size_t lastNull = f; // a window starting after the last Null is clean
    bool anyNull = false;
    for (std::size_t i = f; i < n; ++i) {
        if (IsNull(in[i])) {
            anyNull = true;
            lastNull = i;
            head = tail = 0;
            out[i] = kNull;
            continue;
        }
        while (tail > head && !better(in[queue[tail - 1]], in[i])) {
            --tail;
        }
        queue[tail++] = i;
        while (queue[head] + up <= i) {
            ++head;
        }
        const bool full = i + 1 >= f + up && (!anyNull || i >= lastNull + up);
        out[i] = full ? in[queue[head]] : kNull;
    }
}

thread_local const double* tNullFree[8] = {};
thread_local std::size_t tNullFreeCount = 0;

} // namespace

void SetNullFreeArrays(std::initializer_list<const double*> arrays)
{
    tNullFreeCount = 0;
    for (const double* a : arrays) {
        if (tNullFreeCount < 8) {
            tNullFree[tNullFreeCount++] = a;
        }
    }
}

std::size_t FirstDefined(const double* in, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && IsNull(in[i])) {
        ++i;
    }
    return i;
}

TICKSIEVE_VECTOR_CLONES bool HasNullAfter(const double* in, std::size_t n, std::size_t from)
{
    for (std::size_t k = 0; k < tNullFreeCount; ++k) {
        if (in == tNullFree[k]) {
            return false;
        }
    }
    // An integer OR over whole blocks vectorises; a Null ends the search at its block.
    std::size_t i = from;
    while (i < n) {
        const std::size_t end = std::min(n, i + 256);
        unsigned bad = 0;
        for (; i < end; ++i) {
            bad |= in[i] != in[i] ? 1u : 0u;
        }
        if (bad) {
            return true;
        }
    }
    return false;
}

void FillNull(double* out, std::size_t n)
{
    std::fill(out, out + n, kNull);
}

namespace {

// Sum over p bars, times scale when Scaled (the moving average in the same pass); a window holding a Null gives
// Null (running sum over the clean part).
template <bool Scaled> void WindowSum(const double* in, std::size_t n, int p, double scale, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    const auto scaled = [scale](double x) { return Scaled ? x * scale : x; };
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    if (!HasNullAfter(in, n, f)) {
        double sum = 0;
        for (std::size_t i = f; i < n && i < f + up; ++i) {
            sum += in[i];
        }
        if (f + up - 1 >= n) {
            return;
        }
        out[f + up - 1] = scaled(sum);
        // The differences of the entering and leaving bars as a running total, four bars per step (one add of
        // latency per four bars), written once.
        double last = sum;
        std::size_t i = f + up;
        for (; i + 4 <= n; i += 4) {
            const double b0 = in[i] - in[i - up], b1 = in[i + 1] - in[i + 1 - up];
            const double b2 = in[i + 2] - in[i + 2 - up], b3 = in[i + 3] - in[i + 3 - up];
            const double c1 = b0 + b1;
            const double c2 = c1 + b2;
            const double c3 = c2 + b3;
            out[i] = scaled(last + b0);
            out[i + 1] = scaled(last + c1);
            out[i + 2] = scaled(last + c2);
            last += c3;
            out[i + 3] = scaled(last);
        }
        for (; i < n; ++i) {
            last += in[i] - in[i - up];
            out[i] = scaled(last);
        }
        return;
    }
    double sum = 0;
    std::size_t nulls = 0;
    for (std::size_t i = f; i < n; ++i) {
        if (IsNull(in[i])) {
            ++nulls;
        } else {
            sum += in[i];
        }
        if (i >= f + up) {
            if (IsNull(in[i - up])) {
                --nulls;
            } else {
                sum -= in[i - up];
            }
        }
        if (i + 1 >= f + up) {
            out[i] = nulls ? kNull : scaled(sum);
        }
    }
}

} // namespace

// Simple moving average: the window sum times 1/p.
TICKSIEVE_VECTOR_CLONES void Ma(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<true>(in, n, p, p > 0 ? 1.0 / p : 1.0, out);
}

TICKSIEVE_VECTOR_CLONES void Sum(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<false>(in, n, p, 1.0, out);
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

// Two EMAs of one input at once (as for MACD): each as Ema(); their common stretch runs as one paired loop.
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

// Linearly weighted average, weights p for the newest bar down to 1 for the oldest.
void Wma(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    const double divisor = p * (p + 1) / 2.0;
    if (HasNullAfter(in, n, f)) {
        for (std::size_t i = f + up - 1; i < n; ++i) {
            double w = 0;
            for (std::size_t k = 0; k < up; ++k) {
                w += static_cast<double>(p - static_cast<int>(k)) * in[i - k];
            }
            out[i] = w / divisor;
        }
        return;
    }
    double sum = 0, weighted = 0;
    for (std::size_t k = 0; k + 1 < up && f + k < n; ++k) {
        sum += in[f + k];
        weighted += static_cast<double>(k + 1) * in[f + k];
    }
    const std::size_t first = f + up - 1;
    if (first < n) {
        weighted += p * in[first];
        sum += in[first];
        out[first] = weighted / divisor;
    }
    for (std::size_t i = first + 1; i < n; ++i) {
        // Adding the new bar with weight p shifts every other weight down by one.
        weighted += p * in[i] - sum;
        sum += in[i] - in[i - up];
        out[i] = weighted / divisor;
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
void Ama(const double* in, std::size_t n, const double* factor, bool factorIsScalar, double* out)
{
    const std::size_t f = FirstDefined(in, n);
    FillNull(out, f);
    if (f >= n) {
        return;
    }
    double prev = in[f];
    out[f] = prev;
    for (std::size_t i = f + 1; i < n; ++i) {
        const double k = factorIsScalar ? factor[0] : factor[i];
        if (IsNull(in[i]) || IsNull(k)) {
            out[i] = kNull;
            continue;
        }
        prev = k * in[i] + (1 - k) * prev;
        out[i] = prev;
    }
}

// out[i] = s a[i] + fb out[i-1]; the first defined bar is taken as it is.
void Ama2(const double* in, std::size_t n, const double* s, bool sScalar, const double* fb, bool fbScalar, double* out)
{
    const std::size_t f = FirstDefined(in, n);
    FillNull(out, f);
    if (f >= n) {
        return;
    }
    double prev = in[f];
    out[f] = prev;
    for (std::size_t i = f + 1; i < n; ++i) {
        const double a = sScalar ? s[0] : s[i];
        const double b = fbScalar ? fb[0] : fb[i];
        if (IsNull(in[i]) || IsNull(a) || IsNull(b)) {
            out[i] = kNull;
            continue;
        }
        prev = a * in[i] + b * prev;
        out[i] = prev;
    }
}

// Mean plus width times the population standard deviation over p bars, for inputs without inner Nulls: window
// sums of the values and their squares (taken relative to the first value to keep precision) as running totals.
// Returns false when the input has inner Nulls.
TICKSIEVE_VECTOR_CLONES static bool MeanAndDeviation(const double* in, std::size_t n, int p, double meanWeight, double width, double* out)
{
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    if (HasNullAfter(in, n, f)) {
        return false;
    }
    FillNull(out, std::min(n, f + up - 1));
    if (f + up - 1 >= n) {
        return true;
    }
    static thread_local std::vector<double> squares;
    squares.resize(std::max(squares.size(), n));
    double* s2 = squares.data();
    const double shift = in[f];
    double first1 = 0, first2 = 0;
    for (std::size_t i = f; i < f + up; ++i) {
        const double x = in[i] - shift;
        first1 += x;
        first2 += x * x;
    }
    const std::size_t start = f + up - 1;
    out[start] = first1;
    s2[start] = first2;
    // The differences of the entering and leaving bars (and of their squares) as two running totals, four bars
    // per step so that the two dependency chains overlap; one pass.
    const auto differences = [&](std::size_t i, double& d1, double& d2) {
        const double x = in[i] - shift, y = in[i - up] - shift;
        d1 = x - y;
        d2 = x * x - y * y;
    };
    double l1 = first1, l2 = first2;
    std::size_t i = start + 1;
    for (; i + 4 <= n; i += 4) {
        double a0, a1, a2, a3, q0, q1, q2, q3;
        differences(i, a0, q0);
        differences(i + 1, a1, q1);
        differences(i + 2, a2, q2);
        differences(i + 3, a3, q3);
        const double y1 = a0 + a1, z1 = q0 + q1;
        const double y2 = y1 + a2, z2 = z1 + q2;
        const double y3 = y2 + a3, z3 = z2 + q3;
        out[i] = a0 + l1;
        s2[i] = q0 + l2;
        out[i + 1] = l1 + y1;
        s2[i + 1] = l2 + z1;
        out[i + 2] = l1 + y2;
        s2[i + 2] = l2 + z2;
        l1 += y3;
        l2 += z3;
        out[i + 3] = l1;
        s2[i + 3] = l2;
    }
    for (; i < n; ++i) {
        double a, q;
        differences(i, a, q);
        l1 += a;
        l2 += q;
        out[i] = l1;
        s2[i] = l2;
    }
    const double k = 1.0 / p;
    for (std::size_t j = start; j < n; ++j) {
        const double mean = out[j] * k;
        out[j] = meanWeight * (shift + mean) + width * std::sqrt(std::max(0.0, s2[j] * k - mean * mean));
    }
    return true;
}

// Population standard deviation over p bars (sums taken relative to the first value to keep precision).
void StDev(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    if (MeanAndDeviation(in, n, p, 0.0, 1.0, out)) {
        return;
    }
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    if (f >= n) {
        return;
    }
    const double shift = in[f];
    double s1 = 0, s2 = 0;
    std::size_t nulls = 0;
    const double k = 1.0 / p;
    for (std::size_t i = f; i < n; ++i) {
        const double x = in[i] - shift;
        if (IsNull(x)) {
            ++nulls;
        } else {
            s1 += x;
            s2 += x * x;
        }
        if (i >= f + up) {
            const double y = in[i - up] - shift;
            if (IsNull(y)) {
                --nulls;
            } else {
                s1 -= y;
                s2 -= y * y;
            }
        }
        if (i + 1 >= f + up) {
            const double mean = s1 * k;
            out[i] = nulls ? kNull : std::sqrt(std::max(0.0, s2 * k - mean * mean));
        }
    }
}

// Bollinger: MA(a,p) + width * population standard deviation over p.
void BBand(const double* in, std::size_t n, int p, double width, double* out)
{
    if (p > 0 && MeanAndDeviation(in, n, p, 1.0, width, out)) {
        return;
    }
    std::vector<double> ma(n);
    Ma(in, n, p, ma.data());
    StDev(in, n, p, out);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = ma[i] + width * out[i];
    }
}

// RSI of a series without Nulls, out[j] for bar j + 1: four bars per step, their gains and losses and their four
// quotients computed as vectors, the smoothing of gain and loss as one pair of lanes (four bars per step as in
// LinearRecurrence). Every lane does the scalar loop's arithmetic, so the bits are the same. One pass, so reading
// the input overlaps the arithmetic.
TICKSIEVE_VECTOR_CLONES void RsiNullFree(const double* in, std::size_t n, double keep, double k, double* out)
{
    const std::size_t m = n - 1;
    const Pair a = Pair{keep, keep}, a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    const Quad zero{0, 0, 0, 0}, null{kNull, kNull, kNull, kNull};
    Pair last{0, 0};
    std::size_t j = 0;
    for (; j + 4 <= m; j += 4) {
        Quad before, after;
        std::memcpy(&before, in + j, sizeof before);
        std::memcpy(&after, in + j + 1, sizeof after);
        const Quad d = after - before, e = -d;
        const Quad gain = k * (d < zero ? zero : d), loss = k * (e < zero ? zero : e); // as k * std::max(d, 0.0)
        const Pair b0{gain[0], loss[0]}, b1{gain[1], loss[1]}, b2{gain[2], loss[2]}, b3{gain[3], loss[3]};
        const Pair c1 = a * b0 + b1;
        const Pair c2 = a * c1 + b2;
        const Pair c3 = a * c2 + b3;
        const Pair y0 = a * last + b0, y1 = a2 * last + c1, y2 = a3 * last + c2;
        last = a4 * last + c3;
        const Quad up{y0[0], y1[0], y2[0], last[0]};
        const Quad total = up + Quad{y0[1], y1[1], y2[1], last[1]};
        const Quad rsi = total > zero ? 100.0 * up / total : null;
        std::memcpy(out + j, &rsi, sizeof rsi);
    }
    for (; j < m; ++j) {
        const double d = in[j + 1] - in[j];
        last = a * last + Pair{k * std::max(d, 0.0), k * std::max(-d, 0.0)};
        const double total = last[0] + last[1];
        out[j] = total > 0 ? 100.0 * last[0] / total : kNull;
    }
}

// The guide's RSIa loop: P = N = 0; for each bar after the first, P = ((p-1)P + gain)/p and likewise N with the
// loss; RSI = 100 P/(P + N); Null for the first p bars. Null where P + N is 0 (no move yet).
TICKSIEVE_VECTOR_CLONES void RsiA(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    const std::size_t f = FirstDefined(in, n);
    FillNull(out, std::min(n, f + static_cast<std::size_t>(p)));
    const double keep = (p - 1.0) / p, k = 1.0 / p;
    if (f + 1 < n && !HasNullAfter(in, n, f)) {
        RsiNullFree(in + f, n - f, keep, k, out + f + 1);
        FillNull(out, std::min(n, f + static_cast<std::size_t>(p)));
        return;
    }
    double up = 0, down = 0;
    double prev = f < n ? in[f] : 0;
    for (std::size_t i = f + 1; i < n; ++i) {
        const double x = in[i];
        if (IsNull(x)) {
            out[i] = kNull;
            continue;
        }
        const double d = x - prev;
        prev = x;
        up = keep * up + k * std::max(d, 0.0);
        down = keep * down + k * std::max(-d, 0.0);
        if (i >= f + static_cast<std::size_t>(p)) {
            const double total = up + down;
            out[i] = total > 0 ? 100.0 * up / total : kNull;
        }
    }
}

// Lambert, Commodities (1980): (a - MA(a,p)) / (0.015 * mean absolute deviation from that average over p).
void CciA(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    std::vector<double> ma(n);
    Ma(in, n, p, ma.data());
    const auto up = static_cast<std::size_t>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (IsNull(ma[i])) {
            out[i] = kNull;
            continue;
        }
        double dev = 0;
        for (std::size_t k = 0; k < up; ++k) {
            dev += std::fabs(in[i - k] - ma[i]);
        }
        dev /= p;
        out[i] = dev > 0 ? (in[i] - ma[i]) / (0.015 * dev) : kNull;
    }
}

// True range (Wilder 1978): max(H, C[-1]) - min(L, C[-1]); the first bar has no previous close: H - L.
void TrueRange(const double* h, const double* l, const double* c, std::size_t n, double* out)
{
    if (n == 0) {
        return;
    }
    out[0] = h[0] - l[0];
    for (std::size_t i = 1; i < n; ++i) {
        out[i] = std::max(h[i], c[i - 1]) - std::min(l[i], c[i - 1]);
    }
}

// Wilder 1978: ATR = Wilder smoothing of the true range, the first value the mean of the first p true ranges.
void Atr(const double* h, const double* l, const double* c, std::size_t n, int p, double* out)
{
    std::vector<double> tr(n);
    TrueRange(h, l, c, n, tr.data());
    Wilders(tr.data(), n, p, out);
}

// Wilder 1978, directional movement: +DM = H - H[-1] when it exceeds L[-1] - L and is positive, else 0 (and
// the mirror for -DM); TR, +DM and -DM smoothed by Wilder's method over p from the second bar; DI = 100 sm(DM) /
// sm(TR); DX = 100 |+DI - -DI| / (+DI + -DI); ADX = Wilder smoothing of DX over p.
void Directional(const double* h, const double* l, const double* c, std::size_t n, int p, int which, double* out)
{
    if (p <= 0 || n < 2) {
        FillNull(out, n);
        return;
    }
    std::vector<double> tr(n, kNull), plus(n, kNull), minus(n, kNull);
    for (std::size_t i = 1; i < n; ++i) {
        tr[i] = std::max(h[i], c[i - 1]) - std::min(l[i], c[i - 1]);
        const double upMove = h[i] - h[i - 1], downMove = l[i - 1] - l[i];
        plus[i] = upMove > downMove && upMove > 0 ? upMove : 0;
        minus[i] = downMove > upMove && downMove > 0 ? downMove : 0;
    }
    std::vector<double> str(n), splus(n), sminus(n);
    WilderFrom(tr.data(), n, 1, p, str.data());
    WilderFrom(plus.data(), n, 1, p, splus.data());
    WilderFrom(minus.data(), n, 1, p, sminus.data());
    std::vector<double> dx(n, kNull);
    for (std::size_t i = 0; i < n; ++i) {
        const double pdi = str[i] > 0 ? 100 * splus[i] / str[i] : (IsNull(str[i]) ? kNull : 0);
        const double mdi = str[i] > 0 ? 100 * sminus[i] / str[i] : (IsNull(str[i]) ? kNull : 0);
        if (which == 0) {
            out[i] = pdi;
        } else if (which == 1) {
            out[i] = mdi;
        } else {
            const double sum = pdi + mdi;
            dx[i] = sum > 0 ? 100 * std::fabs(pdi - mdi) / sum : (IsNull(sum) ? kNull : 0);
        }
    }
    if (which == 2) {
        Wilders(dx.data(), n, p, out);
    }
}

// Accumulation/distribution (Chaikin): cumulative V ((C - L) - (H - C)) / (H - L), adding 0 when H == L.
void AccDist(const double* h, const double* l, const double* c, const double* v, std::size_t n, double* out)
{
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double range = h[i] - l[i];
        if (range > 0) {
            total += v[i] * ((c[i] - l[i]) - (h[i] - c[i])) / range;
        }
        out[i] = total;
    }
}

// On-balance volume (Granville 1963): starts at 0 on the first bar, then adds V on up closes and subtracts it on
// down closes.
void Obv(const double* c, const double* v, std::size_t n, double* out)
{
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            total += c[i] > c[i - 1] ? v[i] : (c[i] < c[i - 1] ? -v[i] : 0);
        }
        out[i] = total;
    }
}

// Negative volume index (Fosback, Stock Market Logic 1976): starts at 1000; on bars with less volume than the
// bar before it changes by the percentage change of the close, else it stays.
void Nvi(const double* c, const double* v, std::size_t n, double* out)
{
    double index = 1000;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && v[i] < v[i - 1] && c[i - 1] != 0) {
            index *= c[i] / c[i - 1];
        }
        out[i] = index;
    }
}

// 100 (a - a[-p]) / a[-p]; with absolute, the denominator is |a[-p]|. Null for the first p bars.
void Roc(const double* in, std::size_t n, int p, bool absolute, double* out)
{
    const auto up = static_cast<std::size_t>(std::max(p, 0));
    for (std::size_t i = 0; i < n; ++i) {
        if (i < up) {
            out[i] = kNull;
            continue;
        }
        const double base = absolute ? std::fabs(in[i - up]) : in[i - up];
        out[i] = base != 0 ? 100 * (in[i] - in[i - up]) / base : kNull;
    }
}

// Wilder 1978, parabolic SAR. The trend of the first bar pair is long when the second high rises above the first
// (else short); the first SAR is the first bar's low (long) or high (short), the first extreme the second bar's
// high or low. SAR += AF (EP - SAR), never inside the last two bars' range; a close through the SAR reverses it to
// the extreme point. AF starts at acceleration, rises by it at each new extreme and never exceeds maximum.
void Sar(const double* h, const double* l, std::size_t n, double acceleration, double maximum, double* out)
{
    if (n < 2) {
        FillNull(out, n);
        return;
    }
    out[0] = kNull;
    const double afStart = std::min(acceleration, maximum);
    bool longTrend = h[1] > h[0];
    double sar = longTrend ? l[0] : h[0];
    double ep = longTrend ? h[1] : l[1];
    double af = afStart;
    out[1] = sar;
    for (std::size_t i = 2; i < n; ++i) {
        sar += af * (ep - sar);
        if (longTrend) {
            sar = std::min({sar, l[i - 1], l[i - 2]});
            if (l[i] < sar) {
                longTrend = false;
                sar = ep;
                ep = l[i];
                af = afStart;
            } else if (h[i] > ep) {
                ep = h[i];
                af = std::min(af + acceleration, maximum);
            }
        } else {
            sar = std::max({sar, h[i - 1], h[i - 2]});
            if (h[i] > sar) {
                longTrend = true;
                sar = ep;
                ep = h[i];
                af = afStart;
            } else if (l[i] < ep) {
                ep = l[i];
                af = std::min(af + acceleration, maximum);
            }
        }
        out[i] = sar;
    }
}

// Lane's stochastic: 100 (C - LLV(L,p)) / (HHV(H,p) - LLV(L,p)); Null when the range is 0.
void FastK(const double* h, const double* l, const double* c, std::size_t n, int p, double* out)
{
    std::vector<double> hh(n), ll(n);
    Hhv(h, n, p, hh.data());
    Llv(l, n, p, ll.data());
    for (std::size_t i = 0; i < n; ++i) {
        const double range = hh[i] - ll[i];
        out[i] = range > 0 ? 100 * (c[i] - ll[i]) / range : kNull;
    }
}

// Hutson, Stocks & Commodities (1983): one-bar percent rate of change of EMA(EMA(EMA(a,p),p),p).
void Trix(const double* in, std::size_t n, int p, double* out)
{
    std::vector<double> e1(n), e2(n), e3(n);
    Ema(in, n, p, e1.data());
    Ema(e1.data(), n, p, e2.data());
    Ema(e2.data(), n, p, e3.data());
    Roc(e3.data(), n, 1, false, out);
}

// Williams, Ultimate Oscillator (1985): BP = C - min(L, C[-1]), TR = max(H, C[-1]) - min(L, C[-1]);
// A_x = Sum(BP,x)/Sum(TR,x); UO = 100 (4 A_a + 2 A_b + A_c) / 7. From the second bar.
void Ultimate(const double* h, const double* l, const double* c, std::size_t n, int a, int b, int cc, double* out)
{
    std::vector<double> bp(n, kNull), tr(n, kNull);
    for (std::size_t i = 1; i < n; ++i) {
        const double low = std::min(l[i], c[i - 1]);
        bp[i] = c[i] - low;
        tr[i] = std::max(h[i], c[i - 1]) - low;
    }
    std::vector<double> sb(n), st(n), ua(n), ub(n), uc(n);
    const auto average = [&](int p, std::vector<double>& into) {
        Sum(bp.data(), n, p, sb.data());
        Sum(tr.data(), n, p, st.data());
        for (std::size_t i = 0; i < n; ++i) {
            into[i] = st[i] > 0 ? sb[i] / st[i] : (IsNull(st[i]) ? kNull : 0);
        }
    };
    average(a, ua);
    average(b, ub);
    average(cc, uc);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = 100 * (4 * ua[i] + 2 * ub[i] + uc[i]) / 7;
    }
}

// Money flow index (Quong and Soudack, Stocks & Commodities 1989): TP = (H+L+C)/3; TP V counts as positive flow
// when TP rises, negative when it falls; MFI = 100 - 100 / (1 + Sum(pos,p)/Sum(neg,p)); 100 without negative flow.
void Mfi(const double* h, const double* l, const double* c, const double* v, std::size_t n, int p, double* out)
{
    std::vector<double> pos(n, kNull), neg(n, kNull);
    double prev = n ? (h[0] + l[0] + c[0]) / 3 : 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double tp = (h[i] + l[i] + c[i]) / 3;
        pos[i] = tp > prev ? tp * v[i] : 0;
        neg[i] = tp < prev ? tp * v[i] : 0;
        prev = tp;
    }
    std::vector<double> sp(n);
    Sum(pos.data(), n, p, sp.data());
    Sum(neg.data(), n, p, out);
    for (std::size_t i = 0; i < n; ++i) {
        const double sn = out[i];
        out[i] = IsNull(sn) || IsNull(sp[i]) ? kNull : (sn > 0 ? 100 - 100 / (1 + sp[i] / sn) : 100);
    }
}

// Altman, Stocks & Commodities (Feb 1993): RSI of the momentum a - a[-m]: Wilder-smoothed up and down moves over
// p; RMI = 100 up / (up + down).
void Rmi(const double* in, std::size_t n, int p, int momentum, double* out)
{
    const auto m = static_cast<std::size_t>(std::max(momentum, 1));
    std::vector<double> up(n, kNull), down(n, kNull);
    for (std::size_t i = m; i < n; ++i) {
        const double d = in[i] - in[i - m];
        up[i] = std::max(d, 0.0);
        down[i] = std::max(-d, 0.0);
    }
    std::vector<double> su(n);
    Wilders(up.data(), n, p, su.data());
    Wilders(down.data(), n, p, out);
    for (std::size_t i = 0; i < n; ++i) {
        const double total = su[i] + out[i];
        out[i] = total > 0 ? 100 * su[i] / total : kNull;
    }
}

// Poulos, Stocks & Commodities (1991): RWIHi = max over n in [min,max] of (H - L[-n]) / (ATR(n) sqrt(n)),
// RWILo = max of (H[-n] - L) / (ATR(n) sqrt(n)); Null until every length in the range has its values.
void Rwi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, int which,
         double* out)
{
    minimum = std::max(minimum, 1);
    maximum = std::max(maximum, minimum);
    std::vector<double> hi(n, kNull), lo(n, kNull), atr(n);
    std::vector<double> tr(n);
    TrueRange(h, l, c, n, tr.data());
    for (int len = minimum; len <= maximum; ++len) {
        Wilders(tr.data(), n, len, atr.data());
        const double root = std::sqrt(static_cast<double>(len));
        const auto ul = static_cast<std::size_t>(len);
        for (std::size_t i = ul; i < n; ++i) {
            const double scale = atr[i] * root;
            if (!(scale > 0)) {
                continue;
            }
            const double a = (h[i] - l[i - ul]) / scale;
            const double b = (h[i - ul] - l[i]) / scale;
            hi[i] = IsNull(hi[i]) ? a : std::max(hi[i], a);
            lo[i] = IsNull(lo[i]) ? b : std::max(lo[i], b);
        }
    }
    const auto ready = static_cast<std::size_t>(maximum);
    for (std::size_t i = 0; i < n; ++i) {
        const double value = which == 1 ? hi[i] : which == 2 ? lo[i] : hi[i] - lo[i];
        out[i] = i < ready ? kNull : value;
    }
}

void Ref(const double* in, std::size_t n, long offset, double* out)
{
    const auto sn = static_cast<long>(n);
    for (long i = 0; i < sn; ++i) {
        const long from = i + offset;
        out[i] = from >= 0 && from < sn ? in[from] : kNull;
    }
}

void Hhv(const double* in, std::size_t n, int p, double* out)
{
    Extreme(in, n, p, out, [](double a, double b) { return a > b; });
}

void Llv(const double* in, std::size_t n, int p, double* out)
{
    Extreme(in, n, p, out, [](double a, double b) { return a < b; });
}

// Bars since the condition was last true: 0 on a true bar; Null before it was first true. A Null condition counts
// as not true.
void BarsSince(const double* in, std::size_t n, double* out)
{
    double count = kNull;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = in[i];
        count = (x != 0 && !IsNull(x)) ? 0 : count + 1;
        out[i] = count;
    }
}

// 1 on the bar where a moves above b: a > b and a[-1] <= b[-1]. Equal values are not above, so touching b is no
// cross, and moving up from equal is one. 0 on the first bar and wherever a needed value is Null.
TICKSIEVE_VECTOR_CLONES void Cross(const double* a, bool aScalar, const double* b, bool bScalar, std::size_t n, double* out)
{
    if (n) {
        out[0] = 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double a0 = aScalar ? a[0] : a[i], a1 = aScalar ? a[0] : a[i - 1];
        const double b0 = bScalar ? b[0] : b[i], b1 = bScalar ? b[0] : b[i - 1];
        out[i] = (a0 > b0 && a1 <= b1) ? 1.0 : 0.0;
    }
}

} // namespace ticksieve::engine::kernels
