#pragma once

#include "Evaluator.h"
#include "Indicators.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace ticksieve::engine {

// Null, the two questions an evaluation asks of a number, and a number as a result.
inline constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

inline bool Defined(double x)
{
    return x == x;
}
inline bool True(double x)
{
    return x == x && x != 0;
}

inline Value NumberValue(double x)
{
    Value v;
    v.Number = x;
    return v;
}

// One call of a function while a formula runs over a symbol: the evaluated arguments, and what an evaluation in the
// registry needs of the evaluator (the quotes, argument checks that name the argument in their message, fresh and
// shared result arrays).
class FunctionCall
{
public:
    // The most arguments a function in the registry takes.
    static constexpr std::size_t kMostArgs = 3;

    FunctionCall(Evaluator& evaluator, const Node& node, std::vector<Value>& args)
        : e_(evaluator), node_(node), args_(args)
    {}

    std::size_t Bars() const { return e_.n_; }
    const QuoteSeries& Quotes() const { return *e_.quotes_; }
    const DatabaseSnapshot& Data() const { return e_.data_; }
    std::size_t Symbol() const { return e_.symbol_; }

    std::size_t ArgCount() const { return args_.size(); }
    const Value& Arg(std::size_t i) const { return args_[i]; }
    const Node& ArgNode(std::size_t i) const { return *node_.Args[i]; }
    const Node& CallNode() const { return node_; }

    // Argument i as n values (a number spread over every bar); a text fails.
    const double* Array(std::size_t i) { return e_.ArrayOf(args_[i], ArgNode(i), keep_[i]); }
    // Argument i as a kernel operand: its n values, or the one number it is; what names it in the message of a text.
    kernels::Operand Operand(std::size_t i, const char* what)
    {
        if (args_[i].IsArray()) {
            return {args_[i].Data, false};
        }
        numbers_[i] = Scalar(i, what);
        return {&numbers_[i], true};
    }
    // Argument i as a period, or fallback when the call leaves it out.
    int Period(std::size_t i, int fallback)
    {
        return i < args_.size() ? e_.Period(args_[i], ArgNode(i), "the period") : fallback;
    }
    // Argument i as a single number, or fallback when the call leaves it out.
    double Number(std::size_t i, double fallback)
    {
        return i < args_.size() ? e_.Scalar(args_[i], ArgNode(i), "the parameter") : fallback;
    }
    double Scalar(std::size_t i, const char* what) { return e_.Scalar(args_[i], ArgNode(i), what); }

    // The call's result array, n values to be written.
    double* Fresh()
    {
        result_ = e_.NewArray();
        return result_.Owner->data();
    }
    const Value& Result() const { return result_; }

    // The result of a pure sub-indicator under key, computed into a new array once per symbol and shared with
    // identical calls in the formula.
    template <typename Compute> Value Shared(const std::string& key, Compute compute)
    {
        auto it = e_.memo_.find(key);
        if (it != e_.memo_.end()) {
            return it->second;
        }
        Value v = e_.NewArray();
        compute(v.Owner->data());
        e_.memo_.emplace(key, v);
        return v;
    }
    bool IsShared(const std::string& key) const { return e_.memo_.count(key) != 0; }
    void Share(const std::string& key, const Value& v) { e_.memo_.emplace(key, v); }
    Value NewArray() { return e_.NewArray(); }
    Value Builtin(BuiltinArray which) { return e_.Builtin(which); }

    [[noreturn]] void Fail(const Node& at, const std::string& message) { e_.Fail(at, message); }

private:
    Evaluator& e_;
    const Node& node_;
    std::vector<Value>& args_;
    std::array<Value, kMostArgs> keep_;
    std::array<double, kMostArgs> numbers_{};
    Value result_;
};

} // namespace ticksieve::engine
