// Volume: accumulation/distribution, on-balance volume and the negative volume index.
#include "KernelSupport.h"

namespace ticksieve::engine::kernels {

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

} // namespace ticksieve::engine::kernels
