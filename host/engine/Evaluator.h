#pragma once

#include "engine/Ast.h"
#include "engine/Formula.h"
#include "engine/QuotesDatabase.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ticksieve::engine {

// A value during evaluation: a number (spread over all bars when mixed with arrays), an array of the symbol's
// bar count, or a text.
struct Value
{
    enum class Kind
    {
        Number,
        Array,
        Text,
    };
    Kind What = Kind::Number;
    double Number = 0;
    const double* Data = nullptr;               // arrays: BarCount values
    std::shared_ptr<std::vector<double>> Owner; // the buffer behind Data unless it is a quote array
    std::string Text;

    bool IsArray() const { return What == Kind::Array; }
    double At(std::size_t i) const { return What == Kind::Array ? Data[i] : Number; }
};

// A run-time mistake (a text where a number belongs, a period that is an array).
struct EvaluationError
{
    FormulaError Error;
};

// Runs a parsed formula over one symbol at a time. Not shared between threads: each worker has its own, with
// its own buffer pool, so the memory of a run is the quotes plus a bounded number of arrays per worker.
class Evaluator
{
public:
    Evaluator(const Program& program, const DatabaseSnapshot& data);
    ~Evaluator();

    // Evaluates every statement for symbol s. Throws EvaluationError.
    void Run(std::size_t symbol);
    std::size_t BarCount() const { return n_; }
    const Value& Variable(int slot) const { return variables_[static_cast<std::size_t>(slot)]; }
    bool Assigned(int slot) const { return assigned_[static_cast<std::size_t>(slot)]; }
    // Values of the AddColumn statements in program order.
    const std::vector<Value>& Columns() const { return columns_; }

private:
    friend class FunctionCall;
    struct Pool;

    Value Evaluate(const Node& node);
    Value EvaluateCall(const Node& node);
    Value Binary(const Node& node, const Value& a, const Value& b);
    Value Unary(const Node& node, const Value& a);
    Value Builtin(BuiltinArray which);
    Value NewArray();
    const double* ArrayOf(const Value& v, const Node& at, Value& keep);
    int Period(const Value& v, const Node& at, const char* what);
    double Scalar(const Value& v, const Node& at, const char* what);
    [[noreturn]] void Fail(const Node& at, const std::string& message);

    const Program& program_;
    const DatabaseSnapshot& data_;
    std::unique_ptr<Pool> pool_;
    std::size_t symbol_ = 0;
    std::size_t n_ = 0;
    const QuoteSeries* quotes_ = nullptr;
    std::vector<Value> variables_;
    std::vector<bool> assigned_;
    std::vector<Value> columns_;
    std::unordered_map<std::string, Value> memo_; // results of pure calls of the current symbol
};

} // namespace ticksieve::engine
