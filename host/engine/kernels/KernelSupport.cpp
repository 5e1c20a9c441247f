#include "KernelSupport.h"

#include <algorithm>

namespace ticksieve::engine::kernels {

namespace {

thread_local const double* tNullFree[8] = {};
thread_local std::size_t tNullFreeCount = 0;
thread_local unsigned long long tNullFreeGeneration = 0;

} // namespace

void SetNullFreeArrays(std::initializer_list<const double*> arrays)
{
    tNullFreeCount = 0;
    ++tNullFreeGeneration; // the arrays of another symbol may sit at the same addresses
    for (const double* a : arrays) {
        if (tNullFreeCount < 8) {
            tNullFree[tNullFreeCount++] = a;
        }
    }
}

int NullFreeSlot(const double* in)
{
    int slot = -1;
    for (std::size_t k = 0; k < tNullFreeCount; ++k) {
        if (in == tNullFree[k]) {
            slot = static_cast<int>(k);
        }
    }
    return slot;
}

unsigned long long NullFreeGeneration()
{
    return tNullFreeGeneration;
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

// Two EMAs of x as one pair of lanes, four bars per step as in LinearRecurrence: each lane does its own scalar
// loop's arithmetic, so the bits are the same, with half the instructions.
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

// Four bars per step: the serial dependency (one multiply and one add) then spans four bars, so the loop runs at
// the speed of its independent arithmetic instead of its latency. Rounding differs from the plain loop by a few
// ulps. Built for AVX2 as its callers are: an AVX2 loop calling into baseline code would run it with the upper
// halves of the vector registers in use, which GCC does not always clear before such a call, and leave them so for
// all SSE code after.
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

} // namespace ticksieve::engine::kernels
