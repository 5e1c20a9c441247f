#pragma once

#include "NumberText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace ticksieve {

// The values of the condition being edited, each normalised by its setter the
// way the editor's boxes need it. Setters take either a number or the text of
// a box; a text that is not a number stores 0.
class WorkingValues
{
public:
    // Bar counts: absolute value of the whole-number conversion (halves round to even).
    void SetTP1(double value) { tp1_ = BarCount(value); }
    void SetTP1(std::string_view text) { tp1_ = BarCount(ParseNumber(text).value_or(0)); }
    std::optional<std::int32_t> TP1() const { return tp1_; }
    std::int32_t TP1Value() const { return tp1_.value_or(0); }

    void SetTP2(double value) { tp2_ = BarCount(value); }
    void SetTP2(std::string_view text) { tp2_ = BarCount(ParseNumber(text).value_or(0)); }
    std::optional<std::int32_t> TP2() const { return tp2_; }
    std::int32_t TP2Value() const { return tp2_.value_or(0); }

    // Modifier amounts: absolute value; an empty value reads as 0.
    void SetModify1(double value) { modify1_ = std::fabs(value); }
    void SetModify1(std::string_view text) { modify1_ = std::fabs(ParseNumber(text).value_or(0)); }
    double Modify1() const { return modify1_.value_or(0); }

    void SetModify2(double value) { modify2_ = std::fabs(value); }
    void SetModify2(std::string_view text) { modify2_ = std::fabs(ParseNumber(text).value_or(0)); }
    double Modify2() const { return modify2_.value_or(0); }

    // The compared value keeps the text it was given when that is a number
    // (so the formula shows what the user typed); anything else stores "0".
    void SetValue1(double value) { value1_ = FormatNumber(value); }
    void SetValue1(std::string_view text) { value1_ = IsNumericText(text) ? std::string(text) : std::string("0"); }
    std::string Value1() const { return value1_.empty() ? std::string("0") : value1_; }
    double Value1Number() const { return ParseNumber(value1_).value_or(0); }

    void SetComparisonOperator(std::optional<int> k) { comparison_ = k; }
    std::optional<int> ComparisonOperator() const { return comparison_; }

    // Nothing chosen yet (start-up and Clear All).
    void Reset() { *this = WorkingValues{}; }

    bool operator==(const WorkingValues&) const = default;

private:
    static std::int32_t BarCount(double value)
    {
        const double whole = std::nearbyint(value);
        constexpr double limit = std::numeric_limits<std::int32_t>::max();
        if (!std::isfinite(whole) || std::fabs(whole) > limit)
            return 0;
        return static_cast<std::int32_t>(std::fabs(whole));
    }

    std::optional<std::int32_t> tp1_;
    std::optional<std::int32_t> tp2_;
    std::optional<double> modify1_;
    std::optional<double> modify2_;
    std::string value1_;
    std::optional<int> comparison_;
};

} // namespace ticksieve
