// The registry of the functions a formula may call: for each its name, the argument counts the parser accepts and
// its evaluation. Adding a function is one entry in kFunctions.
#include "Functions.h"

#include "FunctionCall.h"
#include "Indicators.h"
#include "engine/Ast.h"

#include <algorithm>
#include <cmath>

namespace ticksieve::engine {

namespace k = kernels;

namespace {

const double* High(const FunctionCall& c)
{
    return c.Quotes().High.data();
}
const double* Low(const FunctionCall& c)
{
    return c.Quotes().Low.data();
}
const double* Close(const FunctionCall& c)
{
    return c.Quotes().Close.data();
}
const double* Volume(const FunctionCall& c)
{
    return c.Quotes().Volume.data();
}

// The EMA of in (known as inKey) over p bars, shared with every other use of it in the formula.
Value SharedEma(FunctionCall& c, const double* in, const std::string& inKey, int p)
{
    const std::size_t n = c.Bars();
    return c.Shared("ema(" + inKey + "," + std::to_string(p) + ")", [&](double* out) { k::Ema(in, n, p, out); });
}

// EMA(C, fast) - EMA(C, slow), the two averages computed together when neither is there yet.
Value SharedMacd(FunctionCall& c, int fast, int slow)
{
    const std::size_t n = c.Bars();
    const double* C = Close(c);
    return c.Shared("macd(" + std::to_string(fast) + "," + std::to_string(slow) + ")", [&](double* out) {
        const std::string fastKey = "ema($3," + std::to_string(fast) + ")";
        const std::string slowKey = "ema($3," + std::to_string(slow) + ")";
        if (!c.IsShared(fastKey) && !c.IsShared(slowKey)) {
            Value a = c.NewArray(), b = c.NewArray();
            k::EmaPair(C, n, fast, slow, a.Owner->data(), b.Owner->data());
            c.Share(fastKey, a);
            c.Share(slowKey, b);
        }
        const Value f = SharedEma(c, C, "$3", fast);
        const Value s = SharedEma(c, C, "$3", slow);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = f.Data[i] - s.Data[i];
        }
    });
}

Value Difference(FunctionCall& c, const Value& f, const Value& s)
{
    double* out = c.Fresh();
    for (std::size_t i = 0; i < c.Bars(); ++i) {
        out[i] = f.Data[i] - s.Data[i];
    }
    return c.Result();
}

// OSCP and OSCV: the fast EMA of in less the slow one.
Value EmaOscillator(FunctionCall& c, const double* in, const std::string& inKey)
{
    const Value f = SharedEma(c, in, inKey, c.Period(0, 9));
    const Value s = SharedEma(c, in, inKey, c.Period(1, 18));
    return Difference(c, f, s);
}

Value Chaikin(FunctionCall& c)
{
    const std::size_t n = c.Bars();
    const Value ad =
        c.Shared("accdist()", [&](double* out) { k::AccDist(High(c), Low(c), Close(c), Volume(c), n, out); });
    const Value f = SharedEma(c, ad.Data, "accdist()", c.Period(0, 3));
    const Value s = SharedEma(c, ad.Data, "accdist()", c.Period(1, 10));
    return Difference(c, f, s);
}

// The stochastic's %K smoothed over its second argument, shared between StochK and StochD.
Value SlowK(FunctionCall& c)
{
    const std::size_t n = c.Bars();
    const int p = c.Period(0, 14), smooth = c.Period(1, 3);
    const Value fastK = c.Shared("fastk(" + std::to_string(p) + ")",
                                 [&](double* out) { k::FastK(High(c), Low(c), Close(c), n, p, out); });
    return c.Shared("stochk(" + std::to_string(p) + "," + std::to_string(smooth) + ")",
                    [&](double* out) { k::Ma(fastK.Data, n, smooth, out); });
}

Value StochD(FunctionCall& c)
{
    const Value slowK = SlowK(c);
    k::Ma(slowK.Data, c.Bars(), c.Period(2, 3), c.Fresh());
    return c.Result();
}

Value Ama2(FunctionCall& c)
{
    const double* in = c.Array(0);
    const k::Operand factor = c.Operand(1, "the factor");
    const k::Operand feedback = c.Operand(2, "the feedback");
    k::Ama2(in, factor, feedback, c.Bars(), c.Fresh());
    return c.Result();
}

Value Roc(FunctionCall& c)
{
    const double* in = c.Array(0);
    const bool absolute = c.ArgCount() > 2 && True(c.Scalar(2, "the absolute mode"));
    k::Roc(in, c.Bars(), c.Period(1, 12), absolute, c.Fresh());
    return c.Result();
}

// BBandTop and BBandBot: the band at width standard deviations from the average (below it for a negative width).
Value Band(FunctionCall& c, double width)
{
    k::BBand(c.Array(0), c.Bars(), c.Period(1, 20), width, c.Fresh());
    return c.Result();
}

// TRIN and ADLine: market breadth is not in the stand-in host's data, so Null on every bar.
Value NoBreadthData(FunctionCall& c)
{
    k::FillNull(c.Fresh(), c.Bars());
    return c.Result();
}

Value Ref(FunctionCall& c)
{
    const int offset = c.Period(1, 0);
    if (!c.Arg(0).IsArray() || offset == 0) {
        return c.Arg(0);
    }
    k::Ref(c.Arg(0).Data, c.Bars(), offset, c.Fresh());
    return c.Result();
}

Value Cross(FunctionCall& c)
{
    const k::Operand a = c.Operand(0, "the first value");
    const k::Operand b = c.Operand(1, "the second value");
    k::Cross(a, b, c.Bars(), c.Fresh());
    return c.Result();
}

// A function of one number, bar by bar over an array.
template <double (*F)(double)> Value Elementwise(FunctionCall& c)
{
    if (!c.Arg(0).IsArray()) {
        return NumberValue(F(c.Scalar(0, "the value")));
    }
    const double* in = c.Arg(0).Data;
    double* out = c.Fresh();
    for (std::size_t i = 0; i < c.Bars(); ++i) {
        out[i] = F(in[i]);
    }
    return c.Result();
}

double AbsOf(double x)
{
    return std::fabs(x);
}
double SqrtOf(double x)
{
    return x >= 0 ? std::sqrt(x) : kNull;
}
double LogOf(double x)
{
    return x > 0 ? std::log(x) : kNull;
}
double ExpOf(double x)
{
    return std::exp(x);
}
double RoundOf(double x)
{
    return std::round(x);
}
double FloorOf(double x)
{
    return std::floor(x);
}
double CeilOf(double x)
{
    return std::ceil(x);
}
double NullOf(double x)
{
    return Defined(x) ? 0.0 : 1.0;
}
double TruthOf(double x)
{
    return True(x) ? 1.0 : 0.0;
}

// A function of two numbers, bar by bar where either is an array.
template <double (*F)(double, double)> Value Pairwise(FunctionCall& c, const Value& a, const Value& b)
{
    if (a.What == Value::Kind::Text || b.What == Value::Kind::Text) {
        c.Fail(c.CallNode(), "a text cannot be used where numbers are expected");
    }
    if (!a.IsArray() && !b.IsArray()) {
        return NumberValue(F(a.Number, b.Number));
    }
    double* out = c.Fresh();
    for (std::size_t i = 0; i < c.Bars(); ++i) {
        out[i] = F(a.At(i), b.At(i));
    }
    return c.Result();
}

double MaxOf(double x, double y)
{
    return Defined(x) && Defined(y) ? std::max(x, y) : kNull;
}
double MinOf(double x, double y)
{
    return Defined(x) && Defined(y) ? std::min(x, y) : kNull;
}
double NzOf(double x, double y)
{
    return Defined(x) ? x : y;
}

Value Nz(FunctionCall& c)
{
    const Value fallback = c.ArgCount() > 1 ? c.Arg(1) : NumberValue(0);
    return Pairwise<NzOf>(c, c.Arg(0), fallback);
}

Value IIf(FunctionCall& c)
{
    const Value& condition = c.Arg(0);
    const Value& yes = c.Arg(1);
    const Value& no = c.Arg(2);
    if (condition.What == Value::Kind::Text) {
        c.Fail(c.ArgNode(0), "the condition of IIf must be a number");
    }
    if (yes.What == Value::Kind::Text || no.What == Value::Kind::Text) {
        if (condition.IsArray()) {
            c.Fail(c.CallNode(), "IIf with texts needs a single-number condition");
        }
        return True(condition.Number) ? yes : no;
    }
    if (!condition.IsArray() && !yes.IsArray() && !no.IsArray()) {
        return True(condition.Number) ? yes : no;
    }
    double* out = c.Fresh();
    for (std::size_t i = 0; i < c.Bars(); ++i) {
        out[i] = True(condition.At(i)) ? yes.At(i) : no.At(i);
    }
    return c.Result();
}

// MarketID and the others: the symbol's category number, or its name when the argument is 1.
template <CategoryKind Kind, int SymbolInfo::*Entry> Value Category(FunctionCall& c)
{
    const int entry = c.Data().Symbols[c.Symbol()].*Entry;
    if (c.Period(0, 0) != 1) {
        return NumberValue(entry);
    }
    Value v;
    v.What = Value::Kind::Text;
    v.Text = c.Data().CategoryName(Kind, entry);
    return v;
}

Value InWatchList(FunctionCall& c)
{
    const int list = c.Period(0, 0);
    const auto& flags = c.Data().InList[c.Symbol()];
    const bool in = list >= 0 && static_cast<std::size_t>(list) < flags.size() && flags[static_cast<std::size_t>(list)];
    return NumberValue(in ? 1.0 : 0.0);
}

Value AddColumn(FunctionCall& c)
{
    if (c.Arg(0).What == Value::Kind::Text) {
        c.Fail(c.ArgNode(0), "AddColumn needs numbers, not a text");
    }
    return c.Arg(0);
}

using ArrayKernel = void (*)(const double*, std::size_t, int, double*);
using BarKernel = void (*)(const double*, const double*, const double*, std::size_t, int, double*);
using RangeKernel = void (*)(const double*, const double*, const double*, std::size_t, int, int, double*);

// A kernel of the first argument over the period of the second (Default where the call leaves it out).
template <ArrayKernel K, int Default> Value OfArray(FunctionCall& c)
{
    K(c.Array(0), c.Bars(), c.Period(1, Default), c.Fresh());
    return c.Result();
}

// A kernel of the closes over the period of the first argument.
template <ArrayKernel K, int Default> Value OfCloses(FunctionCall& c)
{
    K(Close(c), c.Bars(), c.Period(0, Default), c.Fresh());
    return c.Result();
}

// A kernel of the bars' high, low and close over the period of the first argument.
template <BarKernel K, int Default> Value OfBars(FunctionCall& c)
{
    K(High(c), Low(c), Close(c), c.Bars(), c.Period(0, Default), c.Fresh());
    return c.Result();
}

// RWI and its parts: over the lengths from the first argument to the second.
template <RangeKernel K> Value RandomWalkIndex(FunctionCall& c)
{
    K(High(c), Low(c), Close(c), c.Bars(), c.Period(0, 9), c.Period(1, 40), c.Fresh());
    return c.Result();
}

using Call = FunctionCall&;

constexpr FunctionInfo kFunctions[] = {
    // Averages and smoothings of an array.
    {"ma", 2, 2, OfArray<k::Ma, 0>},
    {"ema", 2, 2, OfArray<k::Ema, 0>},
    {"wma", 2, 2, OfArray<k::Wma, 0>},
    {"dema", 2, 2, OfArray<k::Dema, 0>},
    {"tema", 2, 2, OfArray<k::Tema, 0>},
    {"wilders", 1, 2, OfArray<k::Wilders, 14>},
    {"ama", 2, 2,
     [](Call c) {
         const double* in = c.Array(0);
         const k::Operand factor = c.Operand(1, "the factor");
         k::Ama(in, factor, c.Bars(), c.Fresh());
         return c.Result();
     }},
    {"ama2", 3, 3, Ama2},
    // Indicators of the quotes.
    {"rsi", 0, 1, OfCloses<k::RsiA, 14>},
    {"rsia", 1, 2, OfArray<k::RsiA, 14>},
    {"cci", 0, 1,
     [](Call c) {
         const Value avg = c.Builtin(BuiltinArray::Avg);
         k::CciA(avg.Data, c.Bars(), c.Period(0, 14), c.Fresh());
         return c.Result();
     }},
    {"ccia", 1, 2, OfArray<k::CciA, 14>},
    {"pdi", 0, 1, OfBars<k::Pdi, 14>},
    {"mdi", 0, 1, OfBars<k::Mdi, 14>},
    {"adx", 0, 1, OfBars<k::Adx, 14>},
    {"atr", 0, 1, OfBars<k::Atr, 14>},
    {"macd", 0, 2, [](Call c) { return SharedMacd(c, c.Period(0, 12), c.Period(1, 26)); }},
    {"signal", 0, 3,
     [](Call c) {
         const Value m = SharedMacd(c, c.Period(0, 12), c.Period(1, 26));
         k::Ema(m.Data, c.Bars(), c.Period(2, 9), c.Fresh());
         return c.Result();
     }},
    {"oscp", 2, 2, [](Call c) { return EmaOscillator(c, Close(c), "$3"); }},
    {"oscv", 2, 2, [](Call c) { return EmaOscillator(c, Volume(c), "$4"); }},
    {"chaikin", 0, 2, Chaikin},
    {"accdist", 0, 0,
     [](Call c) {
         k::AccDist(High(c), Low(c), Close(c), Volume(c), c.Bars(), c.Fresh());
         return c.Result();
     }},
    {"obv", 0, 0,
     [](Call c) {
         k::Obv(Close(c), Volume(c), c.Bars(), c.Fresh());
         return c.Result();
     }},
    {"nvi", 0, 0,
     [](Call c) {
         k::Nvi(Close(c), Volume(c), c.Bars(), c.Fresh());
         return c.Result();
     }},
    {"roc", 1, 3, Roc},
    {"sar", 0, 2,
     [](Call c) {
         k::Sar(High(c), Low(c), c.Bars(), c.Number(0, 0.02), c.Number(1, 0.2), c.Fresh());
         return c.Result();
     }},
    {"stochk", 0, 2, SlowK},
    {"stochd", 0, 3, StochD},
    {"trix", 0, 1, OfCloses<k::Trix, 9>},
    {"ultimate", 0, 3,
     [](Call c) {
         k::Ultimate(High(c), Low(c), Close(c), c.Bars(), c.Period(0, 7), c.Period(1, 14), c.Period(2, 28), c.Fresh());
         return c.Result();
     }},
    {"mfi", 0, 1,
     [](Call c) {
         k::Mfi(High(c), Low(c), Close(c), Volume(c), c.Bars(), c.Period(0, 14), c.Fresh());
         return c.Result();
     }},
    {"bbandtop", 3, 3, [](Call c) { return Band(c, c.Scalar(2, "the width")); }},
    {"bbandbot", 3, 3, [](Call c) { return Band(c, -c.Scalar(2, "the width")); }},
    {"rmi", 0, 2,
     [](Call c) {
         k::Rmi(Close(c), c.Bars(), c.Period(0, 20), c.Period(1, 5), c.Fresh());
         return c.Result();
     }},
    {"rwi", 0, 2, RandomWalkIndex<k::Rwi>},
    {"rwihi", 0, 2, RandomWalkIndex<k::RwiHi>},
    {"rwilo", 0, 2, RandomWalkIndex<k::RwiLo>},
    {"trin", 0, 0, NoBreadthData},
    {"adline", 0, 0, NoBreadthData},
    // Windows and bars.
    {"ref", 2, 2, Ref},
    {"hhv", 2, 2, OfArray<k::Hhv, 0>},
    {"llv", 2, 2, OfArray<k::Llv, 0>},
    {"barssince", 1, 1,
     [](Call c) {
         k::BarsSince(c.Array(0), c.Bars(), c.Fresh());
         return c.Result();
     }},
    {"cross", 2, 2, Cross},
    {"sum", 2, 2, OfArray<k::Sum, 0>},
    {"stdev", 2, 2, OfArray<k::StDev, 0>},
    // Arithmetic and logic, bar by bar.
    {"abs", 1, 1, Elementwise<AbsOf>},
    {"max", 2, 2, [](Call c) { return Pairwise<MaxOf>(c, c.Arg(0), c.Arg(1)); }},
    {"min", 2, 2, [](Call c) { return Pairwise<MinOf>(c, c.Arg(0), c.Arg(1)); }},
    {"iif", 3, 3, IIf},
    {"nz", 1, 2, Nz},
    {"isnull", 1, 1, Elementwise<NullOf>},
    {"isempty", 1, 1, Elementwise<NullOf>},
    {"istrue", 1, 1, Elementwise<TruthOf>},
    {"sqrt", 1, 1, Elementwise<SqrtOf>},
    {"log", 1, 1, Elementwise<LogOf>},
    {"exp", 1, 1, Elementwise<ExpOf>},
    {"round", 1, 1, Elementwise<RoundOf>},
    {"floor", 1, 1, Elementwise<FloorOf>},
    {"ceil", 1, 1, Elementwise<CeilOf>},
    // The symbol's categories and watch lists.
    {"marketid", 0, 1, Category<CategoryKind::Market, &SymbolInfo::Market>},
    {"groupid", 0, 1, Category<CategoryKind::Group, &SymbolInfo::Group>},
    {"sectorid", 0, 1, Category<CategoryKind::Sector, &SymbolInfo::Sector>},
    {"industryid", 0, 1, Category<CategoryKind::Industry, &SymbolInfo::Industry>},
    {"inwatchlist", 1, 1, InWatchList},
    {"addcolumn", 2, 3, AddColumn, true},
};

constexpr bool FitsFunctionCall()
{
    for (const FunctionInfo& f : kFunctions) {
        if (f.MinArgs > f.MaxArgs || static_cast<std::size_t>(f.MaxArgs) > FunctionCall::kMostArgs) {
            return false;
        }
    }
    return true;
}
static_assert(FitsFunctionCall(), "a function takes more arguments than a FunctionCall keeps");

} // namespace

const FunctionInfo* FindFunction(std::string_view lowerName)
{
    for (const auto& f : kFunctions) {
        if (f.Name == lowerName) {
            return &f;
        }
    }
    return nullptr;
}

const FunctionInfo& FunctionOf(int index)
{
    return kFunctions[index];
}

int FunctionIndex(const FunctionInfo& info)
{
    return static_cast<int>(&info - kFunctions);
}

bool IsAddColumnCall(const Node& node)
{
    return node.Kind == NodeKind::Call && FunctionOf(node.Index).AddsColumn;
}

} // namespace ticksieve::engine
