// Volatility: the population standard deviation over a window, Bollinger bands, the true range and its average.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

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

// The first bar with a variance, Null before it; false where there is none.
bool StartVariances(const double* in, std::size_t n, int p, double* var, std::size_t& start)
{
    if (p <= 0) {
        FillNull(var, n);
        return false;
    }
    start = FirstDefined(in, n) + static_cast<std::size_t>(p) - 1;
    FillNull(var, std::min(n, start));
    return start < n;
}

// The plain loop over any input: the squared deviations of each window summed from its mean; Null where the mean is.
void PlainVariances(const double* in, std::size_t n, int p, const double* mean, double* var)
{
    std::size_t start = 0;
    if (!StartVariances(in, n, p, var, start)) {
        return;
    }
    const auto up = static_cast<std::size_t>(p);
    const double k = 1.0 / static_cast<double>(up);
    for (std::size_t i = start; i < n; ++i) {
        var[i] = IsNull(mean[i]) ? kNull : SquaredDeviations(in, i, up, mean[i]) * k;
    }
}

// The population variances over p bars from the window means (exact, as Ma); Null where the window holds a Null.
// Over an input without Nulls they are updated as the window slides, which must equal PlainVariances to about
// 1e-9 of the block's spread.
void Variances(const double* in, std::size_t n, int p, const double* mean, double* var)
{
    std::size_t start = 0;
    if (!StartVariances(in, n, p, var, start)) {
        return;
    }
    const auto up = static_cast<std::size_t>(p);
    if (HasNullAfter(in, n, start + 1 - up)) {
        PlainVariances(in, n, p, mean, var);
        return;
    }
    // Over a few bars the direct sum costs no more than the sliding update, and neighbouring windows can differ too
    // much in spread for the update to stay as accurate.
    if (up <= 8) {
        DirectVariances(in, start, n, up, mean, var);
    } else {
        RollingVariance(in, start, n, up, mean, var);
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

using MeanKernel = void (*)(const double*, std::size_t, int, double*);
using VarianceKernel = void (*)(const double*, std::size_t, int, const double*, double*);

// a + width * the standard deviation over p bars, a being the window mean (withMean) or 0.
void Band(const double* in, std::size_t n, int p, double width, bool withMean, MeanKernel mean, VarianceKernel variance,
          double* out)
{
    std::vector<double>& scratch = Scratch(2 * n);
    double* m = scratch.data();
    double* var = m + n;
    mean(in, n, p, m);
    variance(in, n, p, m, var);
    AddRoots(withMean ? m : nullptr, var, n, width, out);
}

} // namespace

// Population standard deviation over p bars: 0 exactly on a window of equal values.
void StDev(const double* in, std::size_t n, int p, double* out)
{
    Band(in, n, p, 1.0, false, Ma, Variances, out);
}

// Bollinger: MA(a,p) + width * population standard deviation over p; the average itself on a window of equal values.
// A negative width gives the bottom band.
void BBand(const double* in, std::size_t n, int p, double width, double* out)
{
    Band(in, n, p, width, true, Ma, Variances, out);
}

void plain::StDev(const double* in, std::size_t n, int p, double* out)
{
    Band(in, n, p, 1.0, false, plain::Ma, PlainVariances, out);
}

void plain::BBand(const double* in, std::size_t n, int p, double width, double* out)
{
    Band(in, n, p, width, true, plain::Ma, PlainVariances, out);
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

} // namespace ticksieve::engine::kernels
