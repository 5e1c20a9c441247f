#pragma once

// What the kernel families share: Null, the per-thread list of arrays known to hold no Null, the four-bar
// recurrences and the pieces of the exact window sums. Inside the engine only.
#include "Indicators.h"
#include "Vectorise.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ticksieve::engine::kernels {

inline constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

inline bool IsNull(double x)
{
    return x != x;
}

// The position of in among the arrays of SetNullFreeArrays, or -1; and a number that changes at every such call, so
// that what is kept for those arrays is known to belong to the current symbol.
int NullFreeSlot(const double* in);
unsigned long long NullFreeGeneration();

// y[i] = a y[i-1] + b[i] for i in [0, n), y[-1] = y0; b and y may be the same array. Returns the last y.
double LinearRecurrence(const double* b, std::size_t n, double a, double y0, double* y);
// Two recurrences over one input at once: y = ay y + by x from y0 and z = az z + bz x from z0.
void LinearRecurrencePair(const double* x, std::size_t n, double ay, double by, double az, double bz, double y0,
                          double z0, double* y, double* z);

// The seeded exponential average of MovingAverages.cpp: factor alpha, seeded at the p-th defined value from bar
// from on with the simple average of the first p values; Null before.
void EmaFrom(const double* in, std::size_t n, std::size_t from, int p, double alpha, double* out);
// Wilder's smoothing of in[from..]: the seeded average with the factor 1/p. Inner Nulls keep the running value and
// give Null on their own bar.
inline void WilderFrom(const double* in, std::size_t n, std::size_t from, int p, double* out)
{
    EmaFrom(in, n, from, p, 1.0 / p, out);
}

// ---- vector helpers ----

template <typename V = Quad> [[gnu::always_inline]] inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> [[gnu::always_inline]] inline void Store(double* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// Running totals of four bars' values d: {d0, d0 + d1, d0 + d1 + d2, d0 + ... + d3}.
template <typename V> [[gnu::always_inline]] inline V PrefixSums(V d)
{
    const V zero{0, 0, 0, 0};
    const V s = d + __builtin_shufflevector(zero, d, 0, 4, 5, 6);
    return s + __builtin_shufflevector(zero, s, 0, 1, 4, 5);
}

template <typename V> [[gnu::always_inline]] inline V Last(V s)
{
    return __builtin_shufflevector(s, s, 3, 3, 3, 3);
}

// ---- exact sums ----
//
// Each value x is cut at one binary digit chosen from the largest magnitude in the array: its high part
// xh = (x + sigma) - sigma is a multiple of that digit's value g = ulp(sigma), and its low part xl = x - xh (exact)
// is below g. The cut is chosen so that the total of all high parts stays below 2^52 g: every running total of high
// parts, and every difference of two, is then exact. Running totals of the low parts are exact as long as the
// array's values do not reach more than about 100 binary digits below n times the largest one (real quotes use
// fewer than 60); beyond that they err far below the last digit of any window sum. Exact sums do not depend on
// their order, so the running totals are kept four bars at a time.
//
// A window's sum is then the difference of the running totals at its ends, high and low parts apart, rounded once:
// the exact sum whenever that is a double (zero over a window of zeros, 7 x over seven bars of x). The mean is
// rounded once from the exact sum (x over a window of x, whatever the sum's rounding would be).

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
        r = T{std::fma(-q[0], p, hi[0]), std::fma(-q[1], p, hi[1]), std::fma(-q[2], p, hi[2]),
              std::fma(-q[3], p, hi[3])};
    } else {
        const T t = q * 134217729.0; // 2^27 + 1
        const T qh = t - (t - q);
        const T ql = q - qh;
        r = (hi - qh * p) - ql * p;
    }
    return q + (r + lo) * k;
}

// The largest magnitude among in[from, n), Nulls skipped (NaN compares false).
double LargestMagnitude(const double* in, std::size_t from, std::size_t n);

// The cut for sums of up to count values of magnitude up to largest; 0 where there is none (an infinite value, all
// values 0, or magnitudes so extreme that the cut would leave the range of doubles).
double ChooseCut(double largest, std::size_t count);

} // namespace ticksieve::engine::kernels
