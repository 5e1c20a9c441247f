#pragma once

#include <cstddef>
#include <initializer_list>

// Array kernels of the formula engine. Every kernel reads n input values and writes n output values into a
// separate buffer; NaN is Null. Leading Nulls of the input are skipped: a kernel starts at the first defined
// bar and its warm-up counts from there. The source of each definition is named at the kernel.
namespace ticksieve::engine::kernels {

// Arrays known to hold no Null (a symbol's quotes once checked): the kernels' Null checks skip them. Per thread;
// cleared with an empty list.
void SetNullFreeArrays(std::initializer_list<const double*> arrays);

std::size_t FirstDefined(const double* in, std::size_t n);
bool HasNullAfter(const double* in, std::size_t n, std::size_t from);
void FillNull(double* out, std::size_t n);

void Ma(const double* in, std::size_t n, int p, double* out);
void Sum(const double* in, std::size_t n, int p, double* out);
void Ema(const double* in, std::size_t n, int p, double* out);
void EmaPair(const double* in, std::size_t n, int p1, int p2, double* out1, double* out2);
void Wma(const double* in, std::size_t n, int p, double* out);
void Dema(const double* in, std::size_t n, int p, double* out);
void Tema(const double* in, std::size_t n, int p, double* out);
void Wilders(const double* in, std::size_t n, int p, double* out);
// factor: n values, or one value when factorIsScalar
void Ama(const double* in, std::size_t n, const double* factor, bool factorIsScalar, double* out);
void Ama2(const double* in, std::size_t n, const double* s, bool sScalar, const double* fb, bool fbScalar, double* out);
void StDev(const double* in, std::size_t n, int p, double* out);
void BBand(const double* in, std::size_t n, int p, double width, double* out); // width < 0 for the bottom band

void RsiA(const double* in, std::size_t n, int p, double* out);
void CciA(const double* in, std::size_t n, int p, double* out);
void TrueRange(const double* h, const double* l, const double* c, std::size_t n, double* out);
void Atr(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
// which: 0 +DI, 1 -DI, 2 ADX
void Directional(const double* h, const double* l, const double* c, std::size_t n, int p, int which, double* out);
void AccDist(const double* h, const double* l, const double* c, const double* v, std::size_t n, double* out);
void Obv(const double* c, const double* v, std::size_t n, double* out);
void Nvi(const double* c, const double* v, std::size_t n, double* out);
void Roc(const double* in, std::size_t n, int p, bool absolute, double* out);
void Sar(const double* h, const double* l, std::size_t n, double acceleration, double maximum, double* out);
// FastK over p bars
void FastK(const double* h, const double* l, const double* c, std::size_t n, int p, double* out);
void Trix(const double* in, std::size_t n, int p, double* out);
void Ultimate(const double* h, const double* l, const double* c, std::size_t n, int a, int b, int cc, double* out);
void Mfi(const double* h, const double* l, const double* c, const double* v, std::size_t n, int p, double* out);
void Rmi(const double* in, std::size_t n, int p, int momentum, double* out);
// which: 0 RWI (high minus low), 1 RWIHi, 2 RWILo
void Rwi(const double* h, const double* l, const double* c, std::size_t n, int minimum, int maximum, int which,
         double* out);

void Ref(const double* in, std::size_t n, long offset, double* out);
void Hhv(const double* in, std::size_t n, int p, double* out);
void Llv(const double* in, std::size_t n, int p, double* out);
void BarsSince(const double* in, std::size_t n, double* out);
// a and b: n values, or one when the Scalar flag is set
void Cross(const double* a, bool aScalar, const double* b, bool bScalar, std::size_t n, double* out);

} // namespace ticksieve::engine::kernels
