#include "Evaluator.h"

#include "FunctionCall.h"
#include "Functions.h"
#include "Indicators.h"
#include "Vectorise.h"

#include <cmath>

namespace ticksieve::engine {

namespace k = kernels;

// Free buffers of the current bar count, handed out as shared vectors that come back when released.
struct Evaluator::Pool
{
    std::vector<std::unique_ptr<std::vector<double>>> Free;
    std::size_t Size = 0;

    std::shared_ptr<std::vector<double>> Take()
    {
        std::unique_ptr<std::vector<double>> buffer;
        if (!Free.empty()) {
            buffer = std::move(Free.back());
            Free.pop_back();
        } else {
            buffer = std::make_unique<std::vector<double>>();
        }
        if (buffer->size() < Size) {
            buffer->resize(Size); // buffers only grow, so a run touches fresh memory once per worker
        }
        // The deleter runs inside shared_ptr's destructor and must not throw: a buffer that cannot be kept
        // when memory has run out is freed instead (also when the shared_ptr's own control block could not be
        // allocated, which hands the buffer to the deleter before throwing).
        return std::shared_ptr<std::vector<double>>(buffer.release(), [this](std::vector<double>* b) noexcept {
            try {
                Free.emplace_back(b);
            } catch (...) {
                delete b;
            }
        });
    }
};

Evaluator::Evaluator(const Program& program, const DatabaseSnapshot& data)
    : program_(program), data_(data), pool_(std::make_unique<Pool>())
{}

Evaluator::~Evaluator()
{
    kernels::SetNullFreeArrays({});
    memo_.clear();
    columns_.clear();
    variables_.clear();
}

void Evaluator::Fail(const Node& at, const std::string& message)
{
    throw EvaluationError{{at.Line, at.Column, message}};
}

Value Evaluator::NewArray()
{
    Value v;
    v.What = Value::Kind::Array;
    v.Owner = pool_->Take();
    v.Data = v.Owner->data();
    return v;
}

void Evaluator::Run(std::size_t symbol)
{
    memo_.clear();
    columns_.clear();
    variables_.assign(program_.VariableNames.size(), Value{});
    assigned_.assign(program_.VariableNames.size(), false);
    symbol_ = symbol;
    quotes_ = &data_.Quotes[symbol];
    n_ = quotes_->Size();
    pool_->Size = n_;
    if (symbol < data_.NullFree.size() && data_.NullFree[symbol]) {
        const QuoteSeries& q = *quotes_;
        k::SetNullFreeArrays(
            {q.Open.data(), q.High.data(), q.Low.data(), q.Close.data(), q.Volume.data(), q.OpenInt.data()});
    } else {
        k::SetNullFreeArrays({});
    }
    for (const Statement& s : program_.Statements) {
        Value v = Evaluate(*s.Expression);
        if (s.Target >= 0) {
            variables_[static_cast<std::size_t>(s.Target)] = std::move(v);
            assigned_[static_cast<std::size_t>(s.Target)] = true;
        } else if (IsAddColumnCall(*s.Expression)) {
            columns_.push_back(std::move(v));
        }
    }
}

Value Evaluator::Builtin(BuiltinArray which)
{
    Value v;
    v.What = Value::Kind::Array;
    switch (which) {
    case BuiltinArray::Open: v.Data = quotes_->Open.data(); break;
    case BuiltinArray::High: v.Data = quotes_->High.data(); break;
    case BuiltinArray::Low: v.Data = quotes_->Low.data(); break;
    case BuiltinArray::Close: v.Data = quotes_->Close.data(); break;
    case BuiltinArray::Volume: v.Data = quotes_->Volume.data(); break;
    case BuiltinArray::OpenInt: v.Data = quotes_->OpenInt.data(); break;
    case BuiltinArray::Avg: {
        auto it = memo_.find("$avg");
        if (it != memo_.end()) {
            return it->second;
        }
        Value a = NewArray();
        double* out = a.Owner->data();
        for (std::size_t i = 0; i < n_; ++i) {
            out[i] = (quotes_->High[i] + quotes_->Low[i] + quotes_->Close[i]) / 3.0;
        }
        memo_.emplace("$avg", a);
        return a;
    }
    }
    return v;
}

Value Evaluator::Evaluate(const Node& node)
{
    switch (node.Kind) {
    case NodeKind::Number: return NumberValue(node.Number);
    case NodeKind::String: {
        Value v;
        v.What = Value::Kind::Text;
        v.Text = node.Text;
        return v;
    }
    case NodeKind::Builtin: return Builtin(static_cast<BuiltinArray>(node.Index));
    case NodeKind::Variable: return variables_[static_cast<std::size_t>(node.Index)];
    case NodeKind::Unary: return Unary(node, Evaluate(*node.Args[0]));
    case NodeKind::Binary: {
        if (node.Args[0]->Kind != NodeKind::Binary) {
            Value a = Evaluate(*node.Args[0]);
            Value b = Evaluate(*node.Args[1]);
            return Binary(node, a, b);
        }
        // A chain of operators (a AND b AND c ...) hangs down its left side: it is walked in a loop, so that
        // only right operands and brackets nest calls.
        std::vector<const Node*> chain;
        const Node* bottom = &node;
        while (bottom->Kind == NodeKind::Binary) {
            chain.push_back(bottom);
            bottom = bottom->Args[0].get();
        }
        Value a = Evaluate(*bottom);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Value b = Evaluate(*(*it)->Args[1]);
            a = Binary(**it, a, b);
        }
        return a;
    }
    case NodeKind::Call: return EvaluateCall(node);
    }
    Fail(node, "internal error: unknown expression");
}

const double* Evaluator::ArrayOf(const Value& v, const Node& at, Value& keep)
{
    if (v.What == Value::Kind::Array) {
        return v.Data;
    }
    if (v.What == Value::Kind::Text) {
        Fail(at, "a text cannot be used where numbers are expected");
    }
    keep = NewArray();
    std::fill_n(keep.Owner->data(), n_, v.Number);
    return keep.Data;
}

double Evaluator::Scalar(const Value& v, const Node& at, const char* what)
{
    if (v.What == Value::Kind::Text) {
        Fail(at, std::string(what) + " must be a number, not a text");
    }
    if (v.What == Value::Kind::Array) {
        Fail(at, std::string(what) + " must be a single number, not an array");
    }
    return v.Number;
}

int Evaluator::Period(const Value& v, const Node& at, const char* what)
{
    const double x = Scalar(v, at, what);
    if (!Defined(x) || std::fabs(x) > 1e8) {
        Fail(at, std::string(what) + " is out of range");
    }
    return static_cast<int>(std::lround(x));
}

Value Evaluator::Unary(const Node& node, const Value& a)
{
    if (a.What == Value::Kind::Text) {
        Fail(node, "a text cannot be negated or used with NOT");
    }
    const bool negate = node.Op == Operator::Negate;
    if (a.What == Value::Kind::Number) {
        const double x = a.Number;
        return NumberValue(negate ? -x : (Defined(x) ? (x == 0 ? 1.0 : 0.0) : kNull));
    }
    Value r = NewArray();
    double* out = r.Owner->data();
    const double* in = a.Data;
    if (negate) {
        for (std::size_t i = 0; i < n_; ++i) {
            out[i] = -in[i];
        }
    } else {
        for (std::size_t i = 0; i < n_; ++i) {
            const double x = in[i];
            out[i] = Defined(x) ? (x == 0 ? 1.0 : 0.0) : kNull;
        }
    }
    return r;
}

namespace {

// One operator over numbers: NaN (Null) in gives Null out for arithmetic and comparisons; AND, OR and NOT follow
// three-valued logic (a false operand decides AND, a true one decides OR, otherwise Null stays Null).
// The comparison's 1 or 0, or Null when an operand is Null; no branch, so that the loops vectorise.
inline double Select(bool holds, double yes, double no, double x, double y)
{
    const double value = holds ? yes : no;
    return ((x != x) | (y != y)) ? kNull : value;
}

// & and | work on the operands' whole parts (truncated toward zero) as 64-bit two's complement numbers. Only
// values from -2^63 up to below 2^63 have one; Null, infinities and larger values give Null.
inline bool BitOperands(double x, double y)
{
    constexpr double kLimit = 0x1p63;
    return (x >= -kLimit) & (x < kLimit) & (y >= -kLimit) & (y < kLimit);
}

template <Operator Op> inline double Apply(double x, double y)
{
    if constexpr (Op == Operator::Add) {
        return x + y;
    } else if constexpr (Op == Operator::Subtract) {
        return x - y;
    } else if constexpr (Op == Operator::Multiply) {
        return x * y;
    } else if constexpr (Op == Operator::Divide) {
        return y != 0 ? x / y : kNull;
    } else if constexpr (Op == Operator::Modulo) {
        return y != 0 ? std::fmod(x, y) : kNull;
    } else if constexpr (Op == Operator::Power) {
        return std::pow(x, y);
    } else if constexpr (Op == Operator::Less) {
        return Select(x < y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::Greater) {
        return Select(x > y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::LessEqual) {
        return Select(x <= y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::GreaterEqual) {
        return Select(x >= y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::Equal) {
        return Select(x == y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::NotEqual) {
        return Select(x != y, 1.0, 0.0, x, y);
    } else if constexpr (Op == Operator::And) {
        // Written without short-circuits so that the loops vectorise.
        const double unlessFalse = ((x != x) | (y != y)) ? kNull : 1.0;
        return ((x == 0) | (y == 0)) ? 0.0 : unlessFalse;
    } else if constexpr (Op == Operator::Or) {
        const double unlessTrue = ((x != x) | (y != y)) ? kNull : 0.0;
        return (((x == x) & (x != 0)) | ((y == y) & (y != 0))) ? 1.0 : unlessTrue;
    } else if constexpr (Op == Operator::BitAnd) {
        return BitOperands(x, y) ? static_cast<double>(static_cast<long long>(x) & static_cast<long long>(y)) : kNull;
    } else {
        return BitOperands(x, y) ? static_cast<double>(static_cast<long long>(x) | static_cast<long long>(y)) : kNull;
    }
}

template <Operator Op>
TICKSIEVE_VECTOR_CLONES void Loop(const double* a, bool aArray, const double* b, bool bArray, double* out,
                                  std::size_t n)
{
    if (aArray && bArray) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Apply<Op>(a[i], b[i]);
        }
    } else if (aArray) {
        const double y = *b;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Apply<Op>(a[i], y);
        }
    } else {
        const double x = *a;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Apply<Op>(x, b[i]);
        }
    }
}

using LoopFunction = void (*)(const double*, bool, const double*, bool, double*, std::size_t);
using ScalarFunction = double (*)(double, double);

struct OperatorEntry
{
    LoopFunction Arrays;
    ScalarFunction Numbers;
};

// Indexed by Operator.
constexpr OperatorEntry kOperators[] = {
    {Loop<Operator::Power>, Apply<Operator::Power>},
    {nullptr, nullptr}, // Negate is unary
    {Loop<Operator::Multiply>, Apply<Operator::Multiply>},
    {Loop<Operator::Divide>, Apply<Operator::Divide>},
    {Loop<Operator::Modulo>, Apply<Operator::Modulo>},
    {Loop<Operator::Add>, Apply<Operator::Add>},
    {Loop<Operator::Subtract>, Apply<Operator::Subtract>},
    {Loop<Operator::Less>, Apply<Operator::Less>},
    {Loop<Operator::Greater>, Apply<Operator::Greater>},
    {Loop<Operator::LessEqual>, Apply<Operator::LessEqual>},
    {Loop<Operator::GreaterEqual>, Apply<Operator::GreaterEqual>},
    {Loop<Operator::Equal>, Apply<Operator::Equal>},
    {Loop<Operator::NotEqual>, Apply<Operator::NotEqual>},
    {Loop<Operator::BitAnd>, Apply<Operator::BitAnd>},
    {Loop<Operator::BitOr>, Apply<Operator::BitOr>},
    {nullptr, nullptr}, // Not is unary
    {Loop<Operator::And>, Apply<Operator::And>},
    {Loop<Operator::Or>, Apply<Operator::Or>},
};

} // namespace

Value Evaluator::Binary(const Node& node, const Value& a, const Value& b)
{
    if (a.What == Value::Kind::Text || b.What == Value::Kind::Text) {
        if (a.What == Value::Kind::Text && b.What == Value::Kind::Text) {
            switch (node.Op) {
            case Operator::Equal: return NumberValue(a.Text == b.Text ? 1.0 : 0.0);
            case Operator::NotEqual: return NumberValue(a.Text != b.Text ? 1.0 : 0.0);
            case Operator::Add: {
                Value v;
                v.What = Value::Kind::Text;
                v.Text = a.Text + b.Text;
                return v;
            }
            default: break;
            }
            Fail(node, "texts can only be compared with == and != or joined with +");
        }
        Fail(node, "a text cannot be compared with or combined with a number");
    }
    const OperatorEntry& entry = kOperators[static_cast<int>(node.Op)];
    if (!a.IsArray() && !b.IsArray()) {
        return NumberValue(entry.Numbers(a.Number, b.Number));
    }
    // Reuse an operand's buffer when nothing else holds it.
    Value r;
    if (a.Owner && a.Owner.use_count() == 1) {
        r = a;
    } else if (b.Owner && b.Owner.use_count() == 1) {
        r = b;
    } else {
        r = NewArray();
    }
    entry.Arrays(a.IsArray() ? a.Data : &a.Number, a.IsArray(), b.IsArray() ? b.Data : &b.Number, b.IsArray(),
                 r.Owner->data(), n_);
    return r;
}

Value Evaluator::EvaluateCall(const Node& node)
{
    if (node.Pure && !node.Text.empty()) {
        auto it = memo_.find(node.Text);
        if (it != memo_.end()) {
            return it->second;
        }
    }
    std::vector<Value> args;
    args.reserve(node.Args.size());
    for (const auto& a : node.Args) {
        args.push_back(Evaluate(*a));
    }
    FunctionCall call(*this, node, args);
    Value result = FunctionOf(node.Index).Evaluate(call);
    if (node.Pure && !node.Text.empty()) {
        memo_.emplace(node.Text, result);
    }
    return result;
}

} // namespace ticksieve::engine
