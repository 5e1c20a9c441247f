#pragma once

#include <cstddef>
#include <initializer_list>

// Array kernels of the formula engine, one file of kernels/ per family. Every kernel has one shape: the arrays it
// reads, the bar count n, its parameters, and the buffer (or buffers) it writes n values into, apart from its
// inputs; NaN is Null. Leading Nulls of the input are skipped: a kernel starts at the first defined bar and its
// warm-up counts from there. The source of each definition is named at the kernel.
namespace ticksieve::engine::kernels {

// An input that is either n values or one value for every bar.
struct Operand
{
    const double* Values;
    bool Scalar;
    double operator[](std::size_t i) const { return Values[Scalar ? 0 : i]; }
};

// Arrays known to hold no Null (a symbol's quotes once checked): the kernels' Null checks skip them. Per thread;
// cleared with an empty list.
void SetNullFreeArrays(std::initializer_list<const double*> arrays);

std::size_t FirstDefined(const double* in, std::size_t n);
bool HasNullAfter(const double* in, std::size_t n, std::size_t from);
void FillNull(double* out, std::size_t n);

// kernels/WindowSums.cpp
void Ma(const double* in, std::size_t n, int p, double* out);
void Sum(const double* in, std::size_t n, int p, double* out);

// kernels/MovingAverages.cpp
void Ema(const double* in, std::size_t n, int p, double* out);
void EmaPair(const double* in, std::size_t n, int p1, int p2, double* out1, double* out2);
void Wma(const double* in, std::size_t n, int p, double* out);
void Dema(const double* in, std::size_t n, int p, double* out);
void Tema(const double* in, std::size_t n, int p, double* out);
void Wilders(const double* in, std::size_t n, int p, double* out);
void Ama(const double* in, Operand factor, std::size_t n, double* out);
void Ama2(const double* in, Operand factor, Operand feedback, std::size_t n, double* out);

// kernels/Volatility.cpp
void StDev(const double* in, std::size_t n, int p, double* out);
void BBand(const double* in, std::size_t n, int p, double width, double* out); // width < 0 for the bottom band
void TrueRange(const double* h, const double* l, const double* c, std::size_t n, double* out);
void Atr(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);

// kernels/Oscillators.cpp
void RsiA(const double* in, std::size_t n, int p, double* out);
void CciA(const double* in, std::size_t n, int p, double* out);
void Roc(const double* in, std::size_t n, int p, bool absolute, double* out);
void FastK(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
void Trix(const double* in, std::size_t n, int p, double* out);
void Ultimate(const double* h, const double* l, const double* c, std::size_t n, int a, int b, int cc, double* out);
void Mfi(const double* h, const double* l, const double* c, const double* v, std::size_t n, int p, double* out);
void Rmi(const double* in, std::size_t n, int p, int momentum, double* out);

// kernels/Trend.cpp
void Pdi(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
void Mdi(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
void Adx(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
void Sar(const double* h, const double* l, std::size_t n, double acceleration, double maximum, double* out);
void Rwi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out);
void RwiHi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out);
void RwiLo(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, double* out);

// kernels/Volume.cpp
void AccDist(const double* h, const double* l, const double* c, const double* v, std::size_t n, double* out);
void Obv(const double* c, const double* v, std::size_t n, double* out);
void Nvi(const double* c, const double* v, std::size_t n, double* out);

// kernels/Extremes.cpp
void Hhv(const double* in, std::size_t n, int p, double* out);
void Llv(const double* in, std::size_t n, int p, double* out);

// kernels/BarStates.cpp
void Ref(const double* in, std::size_t n, long offset, double* out);
void BarsSince(const double* in, std::size_t n, double* out);
void Cross(Operand a, Operand b, std::size_t n, double* out);

// The plain loops of the kernels that have a vectorised path for arrays without Null. The kernel runs its plain loop
// where an array holds a Null; over any other array its vectorised path must give the plain loop's values: the same
// Nulls, and the same numbers but for the rounding of sums taken in another order.
namespace plain {
void Ma(const double* in, std::size_t n, int p, double* out);
void Sum(const double* in, std::size_t n, int p, double* out);
void Ema(const double* in, std::size_t n, int p, double* out);
void Wma(const double* in, std::size_t n, int p, double* out);
void StDev(const double* in, std::size_t n, int p, double* out);
void BBand(const double* in, std::size_t n, int p, double width, double* out);
void RsiA(const double* in, std::size_t n, int p, double* out);
void Hhv(const double* in, std::size_t n, int p, double* out);
void Llv(const double* in, std::size_t n, int p, double* out);
} // namespace plain

} // namespace ticksieve::engine::kernels
