#pragma once
// Rows of parameterised cases: aggregates with a `name` that says which behaviour the row checks.

#include <ostream>
#include <string>

namespace ticksieve::test {

// Names each parameterised case after its row (the last argument of INSTANTIATE_TEST_SUITE_P).
inline constexpr auto CaseName = [](const auto& row) { return std::string(row.param.name); };

// A failing case shows its row name instead of its bytes. Google Test finds it by argument-dependent lookup, so a
// test brings it in with `using test::PrintTo;` in the namespace that declares its cases.
// clang-format 14 does not lay out a requires clause.
// clang-format off
template <typename Case>
    requires requires(const Case& c) { c.name; }
// clang-format on
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace ticksieve::test
