#pragma once

#include <string_view>

namespace ticksieve::engine {

class FunctionCall;
struct Node;
struct Value;

// One function a formula may call: the parser checks its name and argument count, and the evaluator runs its
// evaluation over the call's arguments. The registry (Functions.cpp) holds one entry for every function.
struct FunctionInfo
{
    std::string_view Name; // lower case
    int MinArgs;
    int MaxArgs;
    Value (*Evaluate)(FunctionCall& call);
    // AddColumn: its second argument is the column title in quotes, and its result is never shared between calls.
    bool AddsColumn = false;
};

// nullptr when the (lower-case) name is not a function.
const FunctionInfo* FindFunction(std::string_view lowerName);
const FunctionInfo& FunctionOf(int index);
int FunctionIndex(const FunctionInfo& info);
// Whether the node is a call of AddColumn.
bool IsAddColumnCall(const Node& node);

} // namespace ticksieve::engine
