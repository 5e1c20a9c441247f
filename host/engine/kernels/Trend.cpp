// Trend: Wilder's directional movement (+DI, -DI, ADX) and parabolic SAR, and Poulos' random walk index.
#include "KernelSupport.h"

#include <algorithm>
#include <vector>

namespace ticksieve::engine::kernels {

namespace {

// Wilder 1978, directional movement: +DM = H - H[-1] when it exceeds L[-1] - L and is positive, else 0 (and
// the mirror for -DM); TR, +DM and -DM smoothed by Wilder's method over p from the second bar; DI = 100 sm(DM) /
// sm(TR). Writes +DI into pdi and -DI into mdi.
void DirectionalIndicators(const double* h, const double* l, const double* c, std::size_t n, int p, double* pdi,
                           double* mdi)
{
    if (p <= 0 || n < 2) {
        FillNull(pdi, n);
        FillNull(mdi, n);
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
    for (std::size_t i = 0; i < n; ++i) {
        pdi[i] = str[i] > 0 ? 100 * splus[i] / str[i] : (IsNull(str[i]) ? kNull : 0);
        mdi[i] = str[i] > 0 ? 100 * sminus[i] / str[i] : (IsNull(str[i]) ? kNull : 0);
    }
}

// Poulos, Stocks & Commodities (1991): RWIHi = max over n in [min,max] of (H - L[-n]) / (ATR(n) sqrt(n)),
// RWILo = max of (H[-n] - L) / (ATR(n) sqrt(n)), into hi and lo. Returns the first bar at which every length in
// the range has its values; the caller makes the bars before it Null.
std::size_t RandomWalk(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum,
                       double* hi, double* lo)
{
    minimum = std::max(minimum, 1);
    maximum = std::max(maximum, minimum);
    FillNull(hi, n);
    FillNull(lo, n);
    std::vector<double> atr(n), tr(n);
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
    return std::min(n, static_cast<std::size_t>(maximum));
}

} // namespace

void Pdi(const double* h, const double* l, const double* c, std::size_t n, int p, double* out)
{
    std::vector<double> mdi(n);
    DirectionalIndicators(h, l, c, n, p, out, mdi.data());
}

void Mdi(const double* h, const double* l, const double* c, std::size_t n, int p, double* out)
{
    std::vector<double> pdi(n);
    DirectionalIndicators(h, l, c, n, p, pdi.data(), out);
}

// Wilder 1978: DX = 100 |+DI - -DI| / (+DI + -DI); ADX = Wilder smoothing of DX over p.
void Adx(const double* h, const double* l, const double* c, std::size_t n, int p, double* out)
{
    if (p <= 0 || n < 2) {
        FillNull(out, n);
        return;
    }
    std::vector<double> pdi(n), mdi(n), dx(n);
    DirectionalIndicators(h, l, c, n, p, pdi.data(), mdi.data());
    for (std::size_t i = 0; i < n; ++i) {
        const double sum = pdi[i] + mdi[i];
        dx[i] = sum > 0 ? 100 * std::fabs(pdi[i] - mdi[i]) / sum : (IsNull(sum) ? kNull : 0);
    }
    Wilders(dx.data(), n, p, out);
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

// RWI: RWIHi - RWILo.
void Rwi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out)
{
    std::vector<double> hi(n), lo(n);
    const std::size_t ready = RandomWalk(h, l, c, n, minimum, maximum, hi.data(), lo.data());
    FillNull(out, ready);
    for (std::size_t i = ready; i < n; ++i) {
        out[i] = hi[i] - lo[i];
    }
}

void RwiHi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out)
{
    std::vector<double> lo(n);
    FillNull(out, RandomWalk(h, l, c, n, minimum, maximum, out, lo.data()));
}

void RwiLo(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out)
{
    std::vector<double> hi(n);
    FillNull(out, RandomWalk(h, l, c, n, minimum, maximum, hi.data(), out));
}

} // namespace ticksieve::engine::kernels
