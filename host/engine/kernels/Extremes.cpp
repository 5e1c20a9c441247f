// Highest and lowest values over a window of bars.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

// A window of a length known at compile time: one pass, the inner loop unrolled, the outer one vectorised.
template <int P, typename Better>
TICKSIEVE_VECTOR_CLONES void ExtremeFixed(const double* __restrict in, std::size_t start, std::size_t n,
                                          double* __restrict out, Better better)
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

// Over an input without Nulls from f and a window of up to 16 bars: one streaming pass per window position, each
// of which vectorises. Must equal QueueExtreme exactly.
template <typename Better>
void StreamingExtreme(const double* in, std::size_t n, std::size_t f, std::size_t up, double* out, Better better)
{
    const std::size_t start = f + up - 1;
    if (start >= n) {
        return;
    }
    switch (up) {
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
}

// The plain loop over any input and window: a monotonic queue of candidate positions, O(n) for any window length.
template <typename Better>
void QueueExtreme(const double* in, std::size_t n, std::size_t f, std::size_t up, double* out, Better better)
{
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

// Window maximum or minimum over p bars; Null while the window holds a Null or is not yet full. The first defined
// bar into f; false without a period.
bool StartExtreme(const double* in, std::size_t n, int p, std::size_t& f, double* out)
{
    f = FirstDefined(in, n);
    FillNull(out, std::min(n, f + static_cast<std::size_t>(p) - 1));
    if (p <= 0) {
        FillNull(out, n);
        return false;
    }
    return true;
}

template <typename Better> void Extreme(const double* in, std::size_t n, int p, double* out, Better better)
{
    std::size_t f = 0;
    if (!StartExtreme(in, n, p, f, out)) {
        return;
    }
    const auto up = static_cast<std::size_t>(p);
    if (!HasNullAfter(in, n, f) && p <= 16) {
        StreamingExtreme(in, n, f, up, out, better);
    } else {
        QueueExtreme(in, n, f, up, out, better);
    }
}

template <typename Better> void PlainExtreme(const double* in, std::size_t n, int p, double* out, Better better)
{
    std::size_t f = 0;
    if (StartExtreme(in, n, p, f, out)) {
        QueueExtreme(in, n, f, static_cast<std::size_t>(p), out, better);
    }
}

constexpr auto kHigher = [](double a, double b) { return a > b; };
constexpr auto kLower = [](double a, double b) { return a < b; };

} // namespace

void Hhv(const double* in, std::size_t n, int p, double* out)
{
    Extreme(in, n, p, out, kHigher);
}

void Llv(const double* in, std::size_t n, int p, double* out)
{
    Extreme(in, n, p, out, kLower);
}

void plain::Hhv(const double* in, std::size_t n, int p, double* out)
{
    PlainExtreme(in, n, p, out, kHigher);
}

void plain::Llv(const double* in, std::size_t n, int p, double* out)
{
    PlainExtreme(in, n, p, out, kLower);
}

} // namespace ticksieve::engine::kernels
