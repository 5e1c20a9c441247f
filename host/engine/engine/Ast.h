#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ticksieve::engine {

enum class NodeKind
{
    Number,
    String,
    Builtin,  // a quote array: Index is a BuiltinArray
    Variable, // Index is the variable's slot
    Unary,
    Binary,
    Call, // Index is the function's entry in the function registry (Functions.h)
};

enum class BuiltinArray
{
    Open,
    High,
    Low,
    Close,
    Volume,
    OpenInt,
    Avg,
};

enum class Operator
{
    Power,
    Negate,
    Multiply,
    Divide,
    Modulo,
    Add,
    Subtract,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Equal,
    NotEqual,
    BitAnd,
    BitOr,
    Not,
    And,
    Or,
};

struct Node
{
    NodeKind Kind = NodeKind::Number;
    Operator Op = Operator::Add;
    int Index = 0;
    double Number = 0;
    std::string Text; // string literal; for calls the canonical text used to share results of pure calls
    bool Pure = true; // depends only on the symbol's quotes and constants
    int Depth = 1;    // levels of the expression tree below and including this node
    int Line = 0;
    int Column = 0;
    std::vector<std::unique_ptr<Node>> Args;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();
};

struct Statement
{
    int Target = -1; // variable slot, or -1 for a statement that is only an expression (AddColumn)
    std::unique_ptr<Node> Expression;
    int Line = 0;
    int Column = 0;
};

struct Program
{
    std::vector<Statement> Statements;
    std::vector<std::string> VariableNames; // by slot, lower case
    std::unordered_map<std::string, int> SlotOfName;
    // The slot of a variable, or -1.
    int Slot(const std::string& lowerName) const;
    // The slot of a variable, given a new one when it has none yet.
    int AddVariable(const std::string& lowerName);
};

} // namespace ticksieve::engine
