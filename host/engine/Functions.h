#pragma once

#include <string_view>

namespace ticksieve::engine {

// Every function a formula may call. The parser checks names and argument counts against this table; the
// evaluator dispatches on the number.
enum class Function
{
    MA, EMA, WMA, DEMA, TEMA, Wilders, AMA, AMA2,
    RSI, RSIa, CCI, CCIa, PDI, MDI, ADX, ATR, MACD, Signal, OSCP, OSCV, Chaikin, AccDist, OBV, NVI, ROC, SAR,
    StochK, StochD, TRIX, Ultimate, MFI, BBandTop, BBandBot, RMI, RWI, RWIHi, RWILo, TRIN, ADLine,
    Ref, HHV, LLV, BarsSince, Cross, Sum, StDev, Abs, Max, Min, IIf, Nz, IsNull, IsEmpty, IsTrue, Sqrt, Log,
    Exp, Round, Floor, Ceil,
    MarketID, GroupID, SectorID, IndustryID, InWatchList, AddColumn,
};

struct FunctionInfo
{
    std::string_view Name; // lower case
    Function Id;
    int MinArgs;
    int MaxArgs;
};

// nullptr when the (lower-case) name is not a function.
const FunctionInfo* FindFunction(std::string_view lowerName);
const FunctionInfo& FunctionOf(int index);
int FunctionIndex(const FunctionInfo& info);

} // namespace ticksieve::engine
