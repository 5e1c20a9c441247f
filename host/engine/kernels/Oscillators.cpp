// Oscillators: RSI and its momentum form RMI, CCI, the rate of change and TRIX, the stochastic, the Ultimate
// Oscillator and the money flow index.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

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

// The plain loop over any input, out from bar f + 1 on: a Null bar gives Null and leaves the smoothing as it was.
TICKSIEVE_VECTOR_CLONES void PlainRsi(const double* in, std::size_t n, std::size_t f, int p, double keep, double k,
                                      double* out)
{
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

// The first defined bar, Null for the first p bars after it; false without a period.
bool StartRsi(const double* in, std::size_t n, int p, std::size_t& f, double* out)
{
    if (p <= 0) {
        FillNull(out, n);
        return false;
    }
    f = FirstDefined(in, n);
    FillNull(out, std::min(n, f + static_cast<std::size_t>(p)));
    return true;
}

} // namespace

// The guide's RSIa loop: P = N = 0; for each bar after the first, P = ((p-1)P + gain)/p and likewise N with the
// loss; RSI = 100 P/(P + N); Null for the first p bars. Null where P + N is 0 (no move yet). An input without Nulls
// takes RsiNullFree, which must equal the plain loop to a few units in the last place.
void RsiA(const double* in, std::size_t n, int p, double* out)
{
    std::size_t f = 0;
    if (!StartRsi(in, n, p, f, out)) {
        return;
    }
    const double keep = (p - 1.0) / p, k = 1.0 / p;
    if (f + 1 < n && !HasNullAfter(in, n, f)) {
        RsiNullFree(in + f, n - f, keep, k, out + f + 1);
        FillNull(out, std::min(n, f + static_cast<std::size_t>(p)));
        return;
    }
    PlainRsi(in, n, f, p, keep, k, out);
}

void plain::RsiA(const double* in, std::size_t n, int p, double* out)
{
    std::size_t f = 0;
    if (StartRsi(in, n, p, f, out)) {
        PlainRsi(in, n, f, p, (p - 1.0) / p, 1.0 / p, out);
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

} // namespace ticksieve::engine::kernels
