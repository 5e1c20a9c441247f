#pragma once

// Builds scan library bytes by hand for the tests, independently of the writer.

#include "ConditionRow.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ticksieve::test {

struct Bytes
{
    std::string data;

    Bytes& i16(int value)
    {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>(v >> 8);
        return *this;
    }
    Bytes& i32(std::int64_t value)
    {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f64(double value)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, &value, 8);
        for (int i = 0; i < 8; ++i)
            data += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Text already in the file's code page.
    Bytes& txt(const std::string& bytes)
    {
        i16(static_cast<int>(bytes.size()));
        data += bytes;
        return *this;
    }
    Bytes& empty() { return i16(0); }
    Bytes& tag3(std::int32_t value) { return i16(3).i32(value); }
    Bytes& raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
    Bytes& add(const Bytes& other) { return raw(other.data); }
};

// The bytes of one row, field by field in stored order; withBrackets false gives the older layout.
inline Bytes RowBytes(const ConditionRow& r, bool withBrackets = true)
{
    const auto tagged = [](Bytes& b, const std::optional<std::int32_t>& v) {
        if (v)
            b.tag3(*v);
        else
            b.empty();
    };
    Bytes b;
    tagged(b, r.ComparisonOperator);
    b.txt(r.CodeLeft).txt(r.CodeRight).txt(r.Connector);
    tagged(b, r.IndicatorA);
    b.txt(r.DetailA).i32(r.PeriodA).i16(r.ModifyA).f64(r.ModifyAmountA).txt(r.ModifyKindA).txt(r.CompareTo);
    tagged(b, r.IndicatorB);
    b.txt(r.DetailB).i32(r.PeriodB).i16(r.ModifyB).f64(r.ModifyAmountB).txt(r.ModifyKindB).txt(r.ModifyUnitB);
    b.f64(r.Value).i16(r.RowNumber);
    tagged(b, r.ScanNumber);
    b.txt(r.Sentence);
    if (withBrackets)
        b.i16(r.LeftBrackets).i16(r.RightBrackets);
    return b;
}

inline Bytes DefaultLibraryBytes()
{
    return Bytes{}.i32(0).i32(3).txt("Explorations").i32(1).txt("Buy Signals").i32(2).txt("Sell Signals").i32(3);
}

// Two rows as the editor would leave them (ScanNumber left for the caller).
inline ConditionRow RsiRow()
{
    ConditionRow r;
    r.ComparisonOperator = 3;
    r.CodeLeft = "RSIa( Close, 14 )";
    r.CodeRight = "> 70";
    r.Connector = "AND";
    r.IndicatorA = 5;
    r.CompareTo = "Value";
    r.Value = 70;
    r.RowNumber = 1;
    r.Sentence = "The RSI is greater than 70";
    return r;
}

inline ConditionRow CrossRow()
{
    ConditionRow r;
    r.ComparisonOperator = 0;
    r.CodeLeft = "Cross( Close";
    r.CodeRight = ", MA( Close, 20 ) * 1.025 )";
    r.Connector = "OR";
    r.IndicatorA = 0;
    r.DetailA = "Close";
    r.PeriodA = 2;
    r.CompareTo = "Indicator";
    r.IndicatorB = 2;
    r.DetailB = "Simple";
    r.PeriodB = 0;
    r.ModifyB = 1;
    r.ModifyAmountB = 2.5;
    r.ModifyKindB = "Increase";
    r.ModifyUnitB = "Percent";
    r.RowNumber = 2;
    r.Sentence = "OR (The close crosses above the 20 bar simple moving average increased by 2.5%)";
    r.LeftBrackets = 1;
    r.RightBrackets = 1;
    return r;
}

} // namespace ticksieve::test
