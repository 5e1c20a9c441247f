// Window sums and simple moving averages, exact (see the exact sums in KernelSupport.h): the sum of a window is
// the exact one rounded once, the mean the exact sum divided by p rounded once.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

enum class WindowValue
{
    Sum,
    Mean
};

// The running totals of an array's parts for exact window sums, kept per thread for the symbol's quote arrays
// (used by several averages of one run over it) and made afresh for other arrays.
struct Totals
{
    std::vector<double> High, Low;
    const double* Of = nullptr; // the quote array they belong to, or null
    unsigned long long Generation = 0;
    std::size_t From = 0, Size = 0;
    double Sigma = 0;
};

thread_local Totals tQuoteTotals[8];
thread_local Totals tOtherTotals;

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
TICKSIEVE_VECTOR_CLONES void WindowFromTotalsPlain(const double* high, const double* low, std::size_t f, std::size_t n,
                                                   std::size_t up, double* out)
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
    if (const int slot = NullFreeSlot(in); slot >= 0) {
        t = &tQuoteTotals[slot];
        if (t->Of == in && t->Generation == NullFreeGeneration() && t->From == f && t->Size == n) {
            return t->Sigma != 0 ? t : nullptr;
        }
    }
    t->Of = t == &tOtherTotals ? nullptr : in;
    t->Generation = NullFreeGeneration();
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

// The window's first bar f + up - 1 and Null before it; false where no window is needed (no period, or too few
// bars).
bool StartWindows(const double* in, std::size_t n, int p, std::size_t& f, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return false;
    }
    f = FirstDefined(in, n);
    const auto up = static_cast<std::size_t>(p);
    FillNull(out, std::min(n, f + up - 1));
    return f + up - 1 < n;
}

// The plain loop over any input: two running totals over the window's clean values, cut as above, and a count of
// the Nulls in it; a window holding a Null gives Null. Without a cut sigma is 0 and every value is its own high part.
template <WindowValue V> void SlidingWindows(const double* in, std::size_t n, int p, double* out)
{
    std::size_t f = 0;
    if (!StartWindows(in, n, p, f, out)) {
        return;
    }
    const auto up = static_cast<std::size_t>(p);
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
            out[i] =
                nulls ? kNull : (V == WindowValue::Sum ? hi : (sigma != 0 ? MeanOf<false>(hi, lo, dp, k) : hi / dp));
        }
    }
}

// Sum or mean over p bars. An input without Nulls takes the vectorised differences of running totals, which must
// equal the plain loop SlidingWindows.
template <WindowValue V> void WindowSum(const double* in, std::size_t n, int p, double* out)
{
    std::size_t f = 0;
    if (!StartWindows(in, n, p, f, out)) {
        return;
    }
    const auto up = static_cast<std::size_t>(p);
    if (!HasNullAfter(in, n, f) && up < (1u << 26)) {
        if (const Totals* t = RunningTotals(in, f, n)) {
            WindowFromTotals<V>(t->High.data(), t->Low.data(), f, n, up, out);
            return;
        }
    }
    SlidingWindows<V>(in, n, p, out);
}

} // namespace

void Ma(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<WindowValue::Mean>(in, n, p, out);
}

void Sum(const double* in, std::size_t n, int p, double* out)
{
    WindowSum<WindowValue::Sum>(in, n, p, out);
}

void plain::Ma(const double* in, std::size_t n, int p, double* out)
{
    SlidingWindows<WindowValue::Mean>(in, n, p, out);
}

void plain::Sum(const double* in, std::size_t n, int p, double* out)
{
    SlidingWindows<WindowValue::Sum>(in, n, p, out);
}

} // namespace ticksieve::engine::kernels
