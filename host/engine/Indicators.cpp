#include "Indicators.h"

#include "Vectorise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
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

// The running totals of an array's parts for exact window sums (see WindowSum), kept per thread for the symbol's
// quote arrays above (used by several averages of one run over it) and made afresh for other arrays.
struct Totals
{
    std::vector<double> High, Low;
    const double* Of = nullptr; // the quote array they belong to, or null
    std::size_t From = 0, Size = 0;
    double Sigma = 0;
};

thread_local Totals tQuoteTotals[8];
thread_local Totals tOtherTotals;

} // namespace

void SetNullFreeArrays(std::initializer_list<const double*> arrays)
{
    tNullFreeCount = 0;
    for (Totals& t : tQuoteTotals) {
        t.Of = nullptr; // the arrays of another symbol may sit at the same addresses
    }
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

// Exact window sums. Each value x is cut at one binary digit chosen from the largest magnitude in the array: its
// high part xh = (x + sigma) - sigma is a multiple of that digit's value g = ulp(sigma), and its low part
// xl = x - xh (exact) is below g. The cut is chosen so that the total of all high parts stays below 2^52 g: every
// running total of high parts, and every difference of two, is then exact. Running totals of the low parts are
// exact as long as the array's values do not reach more than about 100 binary digits below n times the largest
// one (real quotes use fewer than 60); beyond that they err far below the last digit of any window sum. Exact sums
// do not depend on their order, so the running totals are kept four bars at a time.
//
// A window's sum is then the difference of the running totals at its ends, high and low parts apart, rounded once:
// the exact sum whenever that is a double (zero over a window of zeros, 7 x over seven bars of x). The mean is
// rounded once from the exact sum (x over a window of x, whatever the sum's rounding would be).


template <typename V = Quad> [[gnu::always_inline]] inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> [[gnu::always_inline]] inline void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }

// Running totals of four bars' values d: {d0, d0 + d1, d0 + d1 + d2, d0 + ... + d3}.
template <typename V> [[gnu::always_inline]] inline V PrefixSums(V d)
{
    const V zero{0, 0, 0, 0};
    const V s = d + __builtin_shufflevector(zero, d, 0, 4, 5, 6);
    return s + __builtin_shufflevector(zero, s, 0, 1, 4, 5);
}

template <typename V> [[gnu::always_inline]] inline V Last(V s) { return __builtin_shufflevector(s, s, 3, 3, 3, 3); }

// The exact sum hi + lo (|lo| <= ulp(hi) / 2) of a high total h and a low total l. h is a multiple of the cut's
// digit g and every low total is below 2^52 g, so h is a multiple of ulp(l); then the three-operation form (Dekker's
// fast two-sum) is exact even where |h| < |l|: h + l is a multiple of ulp(l) below 2 |l|, so it is exact or off by
// ulp(l), and l minus that error is a double.
template <typename T> [[gnu::always_inline]] inline void TwoSum(T h, T l, T& hi, T& lo)
{
    hi = h + l;
    lo = l - (hi - h);
}

// (hi + lo) / p rounded once: q = hi / p to about an ulp, the remainder hi - q p exactly, and the quotient of
// remainder and lo added. The remainder is one fused multiply-add where the build has them (Fused), else q is cut
// in two halves of 26 bits, each product with p < 2^26 exact. When the exact mean is a double this gives it exactly.
template <bool Fused, typename T> [[gnu::always_inline]] inline T MeanOf(T hi, T lo, double p, double k)
{
    const T q = hi * k;
    T r;
    if constexpr (Fused && std::is_same_v<T, double>) {
        r = std::fma(-q, p, hi);
    } else if constexpr (Fused) {
        r = T{std::fma(-q[0], p, hi[0]), std::fma(-q[1], p, hi[1]), std::fma(-q[2], p, hi[2]), std::fma(-q[3], p, hi[3])};
    } else {
        const T t = q * 134217729.0; // 2^27 + 1
        const T qh = t - (t - q);
        const T ql = q - qh;
        r = (hi - qh * p) - ql * p;
    }
    return q + (r + lo) * k;
}

enum class WindowValue { Sum, Mean };

// The largest magnitude among in[from, n), Nulls skipped (NaN compares false).
TICKSIEVE_VECTOR_CLONES double LargestMagnitude(const double* in, std::size_t from, std::size_t n)
{
    const Quad zero{0, 0, 0, 0};
    Quad m = zero;
    std::size_t i = from;
    for (; i + 4 <= n; i += 4) {
        Quad a = Load(in + i);
        a = a < zero ? -a : a;
        m = a > m ? a : m;
    }
    double largest = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
    for (; i < n; ++i) {
        const double a = std::fabs(in[i]);
        largest = a > largest ? a : largest;
    }
    return largest;
}

// The cut for sums of up to count values of magnitude up to largest; 0 where there is none (an infinite value, all
// values 0, or magnitudes so extreme that the cut would leave the range of doubles).
double ChooseCut(double largest, std::size_t count)
{
    const double bound = 2 * static_cast<double>(count) * largest;
    if (!(bound < 0x1p900) || !(largest > 0x1p-900)) {
        return 0;
    }
    int exponent = 0;
    std::frexp(bound, &exponent); // bound <= 2^exponent
    return std::ldexp(1.5, exponent);
}

// Running totals of the high and low parts of in[f, n), with the cut sigma: high[i] and low[i] hold the totals
// over in[f..i]. Returns the largest magnitude met (NaN compares false), so that the caller can check the cut.
TICKSIEVE_VECTOR_CLONES double ExactRunningTotals(const double* in, std::size_t f, std::size_t n, double sigma,
                                                  double* high, double* low)
{
    const Quad zero{0, 0, 0, 0};
    Quad ch = zero, cl = zero, largest = zero;
    std::size_t i = f;
    for (; i + 4 <= n; i += 4) {
        const Quad x = Load(in + i);
        const Quad a = x < zero ? -x : x;
        largest = a > largest ? a : largest;
        const Quad h = (x + sigma) - sigma;
        const Quad sh = PrefixSums(h), sl = PrefixSums(x - h);
        Store(high + i, ch + sh);
        Store(low + i, cl + sl);
        ch += Last(sh);
        cl += Last(sl);
    }
    double th = ch[0], tl = cl[0];
    double most = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    for (; i < n; ++i) {
        const double a = std::fabs(in[i]);
        most = a > most ? a : most;
        const double h = (in[i] + sigma) - sigma;
        th += h;
        tl += in[i] - h;
        high[i] = th;
        low[i] = tl;
    }
    return most;
}

// Window sums or means over up bars for bars f + up - 1 .. n - 1 from the running totals of ExactRunningTotals.
template <WindowValue V, bool Fused>
[[gnu::always_inline]] inline void WindowFromTotalsBody(const double* high, const double* low, std::size_t f,
                                                        std::size_t n, std::size_t up, double* out)
{
    const double p = static_cast<double>(up), k = 1.0 / p;
    const auto finish = [=](auto h, auto l) {
        decltype(h) hi, lo;
        TwoSum(h, l, hi, lo);
        if constexpr (V == WindowValue::Sum) {
            return hi;
        } else {
            return MeanOf<Fused>(hi, lo, p, k);
        }
    };
    const std::size_t start = f + up - 1;
    out[start] = finish(high[start], low[start]);
    std::size_t i = start + 1;
    for (; i + 4 <= n; i += 4) {
        Store(out + i, finish(Load(high + i) - Load(high + i - up), Load(low + i) - Load(low + i - up)));
    }
    for (; i < n; ++i) {
        out[i] = finish(high[i] - high[i - up], low[i] - low[i - up]);
    }
}

template <WindowValue V>
TICKSIEVE_VECTOR_CLONES void WindowFromTotalsPlain(const double* high, const double* low, std::size_t f,
                                                   std::size_t n, std::size_t up, double* out)
{
    WindowFromTotalsBody<V, false>(high, low, f, n, up, out);
}

#ifdef TICKSIEVE_FMA_BUILD
template <WindowValue V>
TICKSIEVE_AVX2_FMA void WindowFromTotalsFused(const double* high, const double* low, std::size_t f, std::size_t n,
                                              std::size_t up, double* out)
{
    WindowFromTotalsBody<V, true>(high, low, f, n, up, out);
}
#endif

template <WindowValue V>
void WindowFromTotals(const double* high, const double* low, std::size_t f, std::size_t n, std::size_t up, double* out)
{
#ifdef TICKSIEVE_FMA_BUILD
    static const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (V == WindowValue::Mean && fused) {
        WindowFromTotalsFused<V>(high, low, f, n, up, out);
        return;
    }
#endif
    WindowFromTotalsPlain<V>(high, low, f, n, up, out);
}

// The running totals of in[f, n) (an array without Nulls from f), or null where the values have no cut.
const Totals* RunningTotals(const double* in, std::size_t f, std::size_t n)
{
    Totals* t = &tOtherTotals;
    for (std::size_t k = 0; k < tNullFreeCount; ++k) {
        if (in == tNullFree[k]) {
            t = &tQuoteTotals[k];
            if (t->Of == in && t->From == f && t->Size == n) {
                return t->Sigma != 0 ? t : nullptr;
            }
        }
    }
    t->Of = t == &tOtherTotals ? nullptr : in;
    t->From = f;
    t->Size = n;
    if (t->High.size() < n) {
        t->High.resize(n);
        t->Low.resize(n);
    }
    // The cut from 256 times the largest of the first values, checked against the largest of all in the same
    // pass: one pass unless the values grow more than that, or have no cut.
    const double guess = 256 * LargestMagnitude(in, f, std::min(n, f + 64));
    t->Sigma = ChooseCut(guess, n - f);
    const double largest = t->Sigma != 0 ? ExactRunningTotals(in, f, n, t->Sigma, t->High.data(), t->Low.data())
                                         : LargestMagnitude(in, f, n);
    if (!(largest <= guess)) {
        t->Sigma = ChooseCut(largest, n - f);
        if (t->Sigma != 0) {
            ExactRunningTotals(in, f, n, t->Sigma, t->High.data(), t->Low.data());
        }
    }
    return t->Sigma != 0 ? t : nullptr;
}

// Sum or mean over p bars; a window holding a Null gives Null.
template <WindowValue V> void WindowSum(const double* in, std::size_t n, int p, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return;
    }
    const std::size_t f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    if (f + up - 1 >= n) {
        return;
    }
    const bool nullFree = !HasNullAfter(in, n, f);
    if (nullFree && up < (1u << 26)) {
        if (const Totals* t = RunningTotals(in, f, n)) {
            WindowFromTotals<V>(t->High.data(), t->Low.data(), f, n, up, out);
            return;
        }
    }
    // With inner Nulls (or without a cut): two running totals over the window's clean values, cut as above, and a
    // count of the Nulls in it. Without a cut sigma is 0 and every value is its own high part.
    const double sigma = up < (1u << 26) ? ChooseCut(LargestMagnitude(in, f, n), up) : 0.0;
    const double dp = static_cast<double>(up), k = 1.0 / dp;
    const auto high = [sigma](double x) { return sigma != 0 ? (x + sigma) - sigma : x; };
    double sh = 0, sl = 0;
    std::size_t nulls = 0;
    for (std::size_t i = f; i < n; ++i) {
        if (IsNull(in[i])) {
            ++nulls;
        } else {
            const double xh = high(in[i]);
            sh += xh;
            sl += in[i] - xh;
        }
        if (i >= f + up) {
            const double x = in[i - up];
            if (IsNull(x)) {
                --nulls;
            } else {
                const double xh = high(x);
                sh -= xh;
                sl -= x - xh;
            }
        }
        if (i + 1 >= f + up) {
            double hi, lo;
            TwoSum(sh, sl, hi, lo);
            out[i] = nulls ? kNull : (V == WindowValue::Sum ? hi : (sigma != 0 ? MeanOf<false>(hi, lo, dp, k) : hi / dp));
        }
    }
}

} // namespace

// Simple moving average: the exact window sum divided by p, rounded once.
void Ma(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<WindowValue::Mean>(in, n, p, out);
}

void Sum(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<WindowValue::Sum>(in, n, p, out);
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

// Linearly weighted average, weights p for the newest bar down to 1 for the oldest; the exact weighted mean rounded
// once (the value itself over a window of equal values).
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
    if (f + up - 1 >= n) {
        return;
    }
    // The window sum and the weighted sum of the values' high and low parts as running totals, cut as for the
    // exact window sums (with room for the weights): exact, so the average is the exact one rounded once.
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

namespace {

// The sum of squared deviations from m over the window of up bars ending at i: exactly 0 on a window of equal
// values, whose mean is exact. Four values per step.
TICKSIEVE_VECTOR_CLONES double SquaredDeviations(const double* in, std::size_t i, std::size_t up, double m)
{
    const std::size_t first = i + 1 - up;
    Quad acc{0, 0, 0, 0};
    const Quad mm{m, m, m, m};
    std::size_t j = first;
    for (; j + 4 <= i + 1; j += 4) {
        const Quad d = Load(in + j) - mm;
        acc += d * d;
    }
    double s = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    for (; j <= i; ++j) {
        const double d = in[j] - m;
        s += d * d;
    }
    return s;
}

// Population variance over a short window (a few bars) for bars start .. n - 1 of an input without Nulls from
// start + 1 - up: the squared deviations from the exact mean summed directly, four bars per step.
TICKSIEVE_VECTOR_CLONES void DirectVariances(const double* in, std::size_t start, std::size_t n, std::size_t up,
                                             const double* mean, double* var)
{
    const double k = 1.0 / static_cast<double>(up);
    std::size_t i = start;
    for (; i + 4 <= n; i += 4) {
        const Quad m = Load(mean + i);
        Quad acc{0, 0, 0, 0};
        for (std::size_t j = 0; j < up; ++j) {
            const Quad d = Load(in + i - j) - m;
            acc += d * d;
        }
        Store(var + i, acc * k);
    }
    for (; i < n; ++i) {
        var[i] = SquaredDeviations(in, i, up, mean[i]) * k;
    }
}

// Population variance over up bars for bars start .. n - 1 of an input without Nulls from start + 1 - up, mean[i]
// being the exact window means. In blocks of 65 bars: the first bar's squared deviations D summed directly, then
// the sliding update D += (x - x_out)((x - m) + (x_out - m_before)) (Welford's, for a window that moves) as a running
// total four bars per step. Every partial total is a D of the block or the difference of two, so the rounding left
// in a running total is below 64 times 2^-52 of the block's largest D. Where D comes out below 1e-9 of that (flat
// and nearly flat windows, where the rounding could be all there is) it is summed directly instead.
TICKSIEVE_VECTOR_CLONES void RollingVariance(const double* in, std::size_t start, std::size_t n, std::size_t up,
                                             const double* mean, double* var)
{
    const double k = 1.0 / static_cast<double>(up);
    constexpr std::size_t kBlock = 65;
    for (std::size_t b = start; b < n; b += kBlock) {
        const std::size_t end = std::min(n, b + kBlock);
        const double first = SquaredDeviations(in, b, up, mean[b]);
        var[b] = first * k;
        Quad carry{first, first, first, first};
        Quad smallest = carry * k, largest = smallest;
        std::size_t i = b + 1;
        for (; i + 4 <= end; i += 4) {
            const Quad xn = Load(in + i), xo = Load(in + i - up);
            const Quad step = (xn - xo) * ((xn - Load(mean + i)) + (xo - Load(mean + i - 1)));
            const Quad d = PrefixSums(step);
            const Quad v = (carry + d) * k;
            Store(var + i, v);
            smallest = v < smallest ? v : smallest;
            largest = v > largest ? v : largest;
            carry += Last(d);
        }
        double total = carry[0];
        double low = std::min(std::min(smallest[0], smallest[1]), std::min(smallest[2], smallest[3]));
        double high = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
        for (; i < end; ++i) {
            const double xn = in[i], xo = in[i - up];
            total += (xn - xo) * ((xn - mean[i]) + (xo - mean[i - 1]));
            var[i] = total * k;
            low = std::min(low, var[i]);
            high = std::max(high, var[i]);
        }
        const double floor = 1e-9 * high;
        if (low <= floor) {
            for (std::size_t j = b + 1; j < end; ++j) {
                if (var[j] <= floor) {
                    var[j] = SquaredDeviations(in, j, up, mean[j]) * k;
                }
            }
        }
    }
}

// The window means (exact, as Ma) and population variances over p bars; both Null where the window holds a Null.
void MeanAndVariance(const double* in, std::size_t n, int p, double* mean, double* var)
{
    Ma(in, n, p, mean);
    if (p <= 0) {
        FillNull(var, n);
        return;
    }
    const auto up = static_cast<std::size_t>(p);
    const std::size_t start = FirstDefined(in, n) + up - 1;
    FillNull(var, std::min(n, start));
    if (start >= n) {
        return;
    }
    if (!HasNullAfter(in, n, start + 1 - up)) {
        // Over a few bars the direct sum costs no more than the sliding update, and neighbouring windows can
        // differ too much in spread for the update to stay as accurate.
        if (up <= 8) {
            DirectVariances(in, start, n, up, mean, var);
        } else {
            RollingVariance(in, start, n, up, mean, var);
        }
        return;
    }
    const double k = 1.0 / static_cast<double>(up);
    for (std::size_t i = start; i < n; ++i) {
        var[i] = IsNull(mean[i]) ? kNull : SquaredDeviations(in, i, up, mean[i]) * k;
    }
}

std::vector<double>& Scratch(std::size_t n)
{
    static thread_local std::vector<double> scratch;
    if (scratch.size() < n) {
        scratch.resize(n);
    }
    return scratch;
}

// a + width * sqrt(v) per bar (Null where either is Null; a rounding below 0 counts as 0), or sqrt(v) without a.
TICKSIEVE_VECTOR_CLONES void AddRoots(const double* __restrict a, const double* __restrict v, std::size_t n,
                                      double width, double* __restrict out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const double root = std::sqrt(std::max(0.0, v[i]));
        out[i] = (a ? a[i] : 0.0) + width * root + (v[i] - v[i]); // the last term keeps a Null v Null
    }
}

} // namespace

// Population standard deviation over p bars: 0 exactly on a window of equal values.
void StDev(const double* in, std::size_t n, int p, double* out)
{
    std::vector<double>& scratch = Scratch(2 * n);
    double* mean = scratch.data();
    double* var = mean + n;
    MeanAndVariance(in, n, p, mean, var);
    AddRoots(nullptr, var, n, 1.0, out);
}

// Bollinger: MA(a,p) + width * population standard deviation over p; the average itself on a window of equal values.
void BBand(const double* in, std::size_t n, int p, double width, double* out)
{
    std::vector<double>& scratch = Scratch(2 * n);
    double* mean = scratch.data();
    double* var = mean + n;
    MeanAndVariance(in, n, p, mean, var);
    AddRoots(mean, var, n, width, out);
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
// A_x = Sum(BP,x)/Sum(TR,x); UO = 100 (4 A_a + 2 A_b + A_c) / 7. From the second bar; Null where a true-range sum is 0
// (the sums are exact, so that is a window without any range).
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
            into[i] = st[i] > 0 ? sb[i] / st[i] : kNull; // no range over the window: no buying pressure to weigh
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
