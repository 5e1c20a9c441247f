// Where a bar stands among its neighbours: a value some bars away, the bars since a condition was true, the bar on
// which one value crosses above another.
#include "KernelSupport.h"

namespace ticksieve::engine::kernels {

// in[i + offset], Null where that bar does not exist.
void Ref(const double* in, std::size_t n, long offset, double* out)
{
    const auto sn = static_cast<long>(n);
    for (long i = 0; i < sn; ++i) {
        const long from = i + offset;
        out[i] = from >= 0 && from < sn ? in[from] : kNull;
    }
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
TICKSIEVE_VECTOR_CLONES void Cross(Operand a, Operand b, std::size_t n, double* out)
{
    if (n) {
        out[0] = 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double a0 = a[i], a1 = a[i - 1];
        const double b0 = b[i], b1 = b[i - 1];
        out[i] = (a0 > b0 && a1 <= b1) ? 1.0 : 0.0;
    }
}

} // namespace ticksieve::engine::kernels
