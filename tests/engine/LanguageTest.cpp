// The formula language: precedence, Null semantics, Ref/BarsSince/Cross edge cases, symbol filter terms and
// error messages with their positions.
#include "EngineTestSupport.h"

using namespace ticksieve::engine;
using namespace ticksieve::engine::testing;

namespace {

// Shorthand that keeps the Null entries in the tables below readable. It stands only in expected
// values and is recognised there with IsNull, never by comparing numbers.
const double N = kNull;

struct ValueCase
{
    // Also becomes the last part of the test's name through the lambda at the instantiation, so it
    // has to be unique in the suite and hold only characters googletest accepts there, with no
    // spaces or punctuation.
    const char* Name;
    std::string Expression;
    // One entry per bar. FromCloses turns these into the quotes, and Expected needs exactly as
    // many entries.
    std::vector<double> Closes;
    std::vector<double> Expected;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Expression : public ::testing::TestWithParam<ValueCase>
{};

TEST_P(Expression, Evaluates)
{
    const auto& c = GetParam();
    const auto got = Evaluate(FromCloses(c.Closes), c.Expression);
    // Has to be an ASSERT: the loop indexes both vectors by the same i, so a length mismatch must
    // end the test here.
    ASSERT_EQ(got.size(), c.Expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Null gets a branch of its own because it is a state to test for, not a number to
        // compare. The other values go through EXPECT_DOUBLE_EQ, which allows a few units in the
        // last place.
        if (IsNull(c.Expected[i])) {
            EXPECT_TRUE(IsNull(got[i])) << c.Expression << " bar " << i << " = " << got[i];
        } else {
            EXPECT_DOUBLE_EQ(got[i], c.Expected[i]) << c.Expression << " bar " << i;
        }
    }
}

// The values are picked so that a wrong grouping usually changes the result. "H + L / 2" on a
// close of 4 is 4 + 2 = 6, where adding first would give 4; this relies on FromCloses setting high
// and low to the close. "2 ^ 3 ^ 2" is 2 ^ 9 = 512, not 8 ^ 2 = 64. Cross needs the previous bar
// at or below and this bar strictly above: closes 4, 5, 6 against 5 fire only at the 6. In
// CrossWithNullIsNoCross bar 1 has 2 above 1, but the Null on the bar before it prevents a cross.
INSTANTIATE_TEST_SUITE_P(
    Language, Expression,
    ::testing::Values(
        ValueCase{"DivisionBindsTighterThanAddition", "H + L / 2", {4}, {6}},
        ValueCase{"PowerBindsTighterThanUnaryMinus", "-2 ^ 2", {1}, {-4}},
        ValueCase{"PowerIsRightAssociative", "2 ^ 3 ^ 2", {1}, {512}},
        ValueCase{"ComparisonBelowArithmetic", "1 + 2 > 2", {1}, {1}},
        ValueCase{"EqualityBelowRelation", "2 > 1 == 1", {1}, {1}},
        ValueCase{"NotBelowComparison", "NOT C > 2", {1, 3}, {1, 0}}, ValueCase{"AndBelowNot", "NOT 0 AND 0", {1}, {0}},
        ValueCase{"OrBelowAnd", "1 OR 0 AND 0", {1}, {1}},
        ValueCase{"ModuloAndBitOperators", "(7 % 4) + (6 & 3) * 10 + (4 | 1) * 100", {1}, {3 + 20 + 500}},
        // -6 & 7 = 2 in two's complement, 5 | 2 = 7.
        ValueCase{"BitOperatorsTruncateTowardZero", "(-6.7 & 7) + (5.9 | 2) * 10", {1}, {72}},
        // Whole numbers from -2^63 up to below 2^63 take part; beyond them, and infinities, the result is Null.
        ValueCase{"BitOperatorsOutsideTheIntegerRangeAreNull",
                  "C | 0",
                  {1e19, -1e19, 9.2e18, -0x1p63, 0x1p63, HUGE_VAL, -HUGE_VAL},
                  {N, N, 9.2e18, -0x1p63, N, N, N}},
        ValueCase{"BitAndOutsideTheIntegerRangeIsNull", "(1e19 & C) + (C & -1e300)", {1}, {N}},
        ValueCase{"BitOperatorsOnConstantsOutsideTheRange", "(1e19 | 0) + (0 | -1e19)", {1}, {N}},
        ValueCase{"NamesIgnoreCase", "close + CLOSE + c", {2}, {6}},
        ValueCase{"CommentsAreSkipped", "C /* a comment ; */ + // to the end\n 1", {2}, {3}},
        ValueCase{"ConstantsTrueFalse", "True + False * 5", {1}, {1}},
        ValueCase{"NullArithmeticIsNull", "Ref( C, -1 ) + 1", {1, 2}, {N, 2}},
        ValueCase{"NullComparisonIsNull", "Ref( C, -1 ) > 0", {1, 2}, {N, 1}},
        ValueCase{"FalseDecidesAndOverNull", "Ref( C, -1 ) > 0 AND C > 5", {1, 2}, {0, 0}},
        ValueCase{"TrueDecidesOrOverNull", "Ref( C, -1 ) > 0 OR C > 0", {1, 2}, {1, 1}},
        ValueCase{"NotOfNullIsNull", "NOT Ref( C, -1 )", {1, 0}, {N, 0}},
        ValueCase{"DivisionByZeroIsNull", "C / (C - 1)", {1, 2}, {N, 2}},
        ValueCase{"RefNegativeLooksBack", "Ref( C, -2 )", {1, 2, 3, 4}, {N, N, 1, 2}},
        ValueCase{"RefPositiveLooksForward", "Ref( C, 1 )", {1, 2, 3}, {2, 3, N}},
        ValueCase{"RefZeroIsTheArray", "Ref( C, 0 )", {1, 2}, {1, 2}},
        ValueCase{"RefBeyondTheDataIsNull", "Ref( C, -5 )", {1, 2}, {N, N}},
        ValueCase{"BarsSinceNullBeforeFirstTrue", "BarsSince( C > 5 )", {4, 6, 4, 4, 6}, {N, 0, 1, 2, 0}},
        ValueCase{"BarsSinceNeverTrue", "BarsSince( C > 9 )", {4, 6}, {N, N}},
        ValueCase{"CrossNeedsStrictlyAbove", "Cross( C, 5 )", {4, 5, 6, 5, 5, 6}, {0, 0, 1, 0, 0, 1}},
        ValueCase{"CrossOfEqualArraysNever", "Cross( C, C )", {1, 2, 3}, {0, 0, 0}},
        ValueCase{"CrossBelowSwapsArguments", "Cross( 5, C )", {6, 4, 6, 5}, {0, 1, 0, 0}},
        ValueCase{"CrossWithNullIsNoCross", "Cross( C, Ref( C, -1 ) )", {1, 2, 1, 3}, {0, 0, 0, 1}},
        ValueCase{"IIfPicksPerBar", "IIf( C > 2, C, -C )", {1, 3}, {-1, 3}},
        ValueCase{"NzReplacesNull", "Nz( Ref( C, -1 ), 7 )", {1, 2}, {7, 1}},
        ValueCase{"HasBeenGreaterTemplate", "Ref( HHV( C, 3 ), 0 ) > 4", {5, 1, 1, 1}, {N, N, 1, 0}},
        ValueCase{"LowestItHasBeenTemplate", "Ref( LLV( C, 2 ), -1 ) > C", {3, 2, 1, 2}, {N, N, 1, 0}}),
    [](const ::testing::TestParamInfo<ValueCase>& p) { return std::string(p.param.Name); });

struct ErrorCase
{
    const char* Name;
    std::string Formula;
    int Line;
    int Column;
    // Only a fragment that has to occur somewhere in the message, so the rest of the wording may
    // change. Names appear in lower case, as with "foo" for Foo.
    std::string MessagePart;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FormulaErrors : public ::testing::TestWithParam<ErrorCase>
{};

TEST_P(FormulaErrors, ReportPosition)
{
    const auto& c = GetParam();
    const ParseResult r = ParseFormula(c.Formula);
    // Guards the Errors[0] accesses below, which would be out of range on an empty list.
    ASSERT_FALSE(r.Errors.empty()) << c.Formula;
    // A formula with errors yields no code at all, so callers have to look at Errors before they
    // dereference Code.
    EXPECT_EQ(r.Code, nullptr);
    EXPECT_EQ(r.Errors[0].Line, c.Line) << r.Errors[0].Text();
    EXPECT_EQ(r.Errors[0].Column, c.Column) << r.Errors[0].Text();
    EXPECT_NE(r.Errors[0].Message.find(c.MessagePart), std::string::npos) << r.Errors[0].Text();
}

INSTANTIATE_TEST_SUITE_P(
    Language, FormulaErrors,
    ::testing::Values(ErrorCase{"UnknownFunction", "Filter = C > 1 AND\r\n  Foo( 3 );", 2, 3,
                                "unknown function \"foo\""},
                      ErrorCase{"UnknownName", "Filter = Closing > 1;", 1, 10, "unknown name \"closing\""},
                      ErrorCase{"MissingSemicolon", "Filter = C > 1\nAddColumn( C, \"x\" );", 2, 1, "expected \";\""},
                      ErrorCase{"AssignmentInsideExpression", "Filter = C = 1;", 1, 12, "use \"==\""},
                      ErrorCase{"WrongArgumentCount", "Filter = MA( C );", 1, 10, "takes 2 arguments, not 1"},
                      ErrorCase{"UnclosedBracket", "Filter = (C > 1;", 1, 16, "expected \")\""},
                      ErrorCase{"UnclosedComment", "x = 1; /* never closed", 1, 8, "not closed"},
                      ErrorCase{"UnclosedText", "AddColumn( C, \"Close );", 1, 15, "not closed"},
                      ErrorCase{"StrayCharacter", "Filter = C # 2;", 1, 12, "unexpected character '#'"},
                      ErrorCase{"BinaryByte", "Filter = C\x01;", 1, 11, "byte 0x01"},
                      ErrorCase{"TitleMustBeText", "AddColumn( C, C );", 1, 15, "title of AddColumn"},
                      ErrorCase{"FunctionWithoutBrackets", "Filter = RSIa > 5;", 1, 10, "needs its arguments"},
                      ErrorCase{"VariableUsedBeforeAssignment", "x = y + 1; y = 2;", 1, 5, "unknown name \"y\""},
                      ErrorCase{"EmptyArgument", "Filter = MA( C, );", 1, 17, "expected a value"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.Name); });

TEST(FormulaErrors, HostileNestingIsRefusedNotOverflowed)
{
    // Brackets, "^" chains and the prefix operators "-" and "!" are separate ways to nest, so each
    // has its own input and each must meet the depth limit.
    const std::string deepBrackets = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";";
    std::string powerChain = "x = 1"; // right-associative: every "^" nests
    for (int i = 0; i < 100000; ++i) {
        powerChain += " ^ 1";
    }
    powerChain += ";";
    for (const std::string& text :
         {deepBrackets, powerChain, "x = " + std::string(50000, '-') + "1;", "x = " + std::string(50000, '!') + "1;"}) {
        const ParseResult r = ParseFormula(text);
        // Exactly one error is expected: reaching the limit must not add a further message for
        // each open level or unmatched bracket.
        ASSERT_EQ(r.Errors.size(), 1u);
        EXPECT_NE(r.Errors[0].Message.find("nested too deeply"), std::string::npos) << r.Errors[0].Text();
    }
    // Brackets as deep as a screen ever uses are fine.
    const ParseResult ok = ParseFormula("x = " + std::string(100, '(') + "1" + std::string(100, ')') + ";");
    // Together with the 500 levels refused in LongChains this pins the limit from both sides: 100
    // bracket levels must pass, 500 must not.
    EXPECT_TRUE(ok.Errors.empty());
}

// A chain of operators is not nesting: a screen of 2,000 conditions (once refused as "nested too deeply" from
// about 398 on) runs, and a chain as long as a hostile text can make is parsed, evaluated and freed without
// deep recursion.
TEST(LongChains, RunAndGiveTheValueOfEveryLink)
{
    const QuoteSeries q = FromCloses({5, 50, 500, 1500, 2500});
    std::string conditions = "C > 0";
    for (int k = 1; k < 2000; ++k) {
        // Odd k adds "C > k" and even k adds "C >= k", up to "C > 1999". A close therefore has to
        // exceed 1999 to pass: 1500 still meets "C >= 1500" but fails "C > 1501", and only 2500
        // gets through.
        conditions += (k % 2 ? " AND C > " : " AND C >= ") + std::to_string(k);
    }
    EXPECT_EQ(Evaluate(q, conditions), (std::vector<double>{0, 0, 0, 0, 1}));
    // With OR and brackets that nest only a few levels.
    EXPECT_EQ(Evaluate(q, "(" + conditions + ") OR (C < 10 AND (C > 1 OR C < 0))"),
              (std::vector<double>{1, 0, 0, 0, 1}));

    std::string sum = "C";
    for (int i = 0; i < 200000; ++i) {
        // Of the 200,000 links half subtract 2 and half add 1, a net change of -100,000, so a
        // close of 5 ends at -99,995. All steps are whole numbers that a double holds exactly,
        // which is why the vectors can be compared with plain equality.
        sum += i % 2 ? " + 1" : " - 2";
    }
    EXPECT_EQ(Evaluate(q, sum), (std::vector<double>{-99995, -99950, -99500, -98500, -97500}));

    // Nesting inside a link still counts: 500 levels of brackets below one AND are refused.
    const std::string nested = "x = C > 0 AND " + std::string(500, '(') + "1" + std::string(500, ')') + ";";
    const ParseResult deep = ParseFormula(nested);
    ASSERT_EQ(deep.Errors.size(), 1u);
    EXPECT_NE(deep.Errors[0].Message.find("nested too deeply"), std::string::npos);
}

TEST(FormulaErrors, LaterStatementsAreStillChecked)
{
    const ParseResult r = ParseFormula("a = Foo(1);\nb = 2;\nc = Bar(2);");
    ASSERT_EQ(r.Errors.size(), 2u);
    EXPECT_EQ(r.Errors[1].Line, 3);
    EXPECT_EQ(r.Errors[0].Text(), "Line 1, column 5: unknown function \"foo\"");
}

// Symbol filter terms as the filter builders write them (both spacings, apostrophes doubled) select by name.
struct FilterCase
{
    const char* Name;
    // Pasted after "Filter = " and followed by "AND C > 0", so a term containing OR needs its own
    // outer brackets; otherwise AND would bind to its last part only.
    std::string Term;
    bool Passes;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FilterTerm : public ::testing::TestWithParam<FilterCase>
{};

TEST_P(FilterTerm, SelectsTheSymbol)
{
    // The one symbol has market 1, group 2 and sector 3, with industry 0. These numbers index the
    // name lists set below.
    DatabaseSnapshot snap = SnapshotOf({{SymbolInfo{"ABC", "", 1, 2, 3, 0}, FromCloses({1, 2})}});
    // The position in each list is the ID, hence the empty fillers: market 1 is "O'Neil Exchange",
    // group 2 "Large Cap", sector 3 "Energy". Renumbering the symbol means moving the names too.
    snap.Names[0] = {"NYSE", "O'Neil Exchange"};
    snap.Names[1] = {"", "", "Large Cap"};
    snap.Names[2] = {"", "", "", "Energy"};
    snap.Names[3] = {"Software"};
    // Entry 3 is the only one set, so InWatchList(3) is 1 and InWatchList(2) is 0. List 40 lies
    // past the end and has to read as not a member.
    snap.InList[0] = {0, 0, 0, 1};
    // Both closes are above 0, so the added condition holds on each bar and the result depends on
    // the term alone. It also checks that a formula continues across "\r\n".
    const ParseResult parsed = ParseFormula("Filter = " + GetParam().Term + "\r\nAND C > 0;");
    // Has to stop the test on failure, since Code is dereferenced next.
    ASSERT_TRUE(parsed.Errors.empty()) << parsed.Errors[0].Text();
    Evaluator e(*parsed.Code, snap);
    e.Run(0);
    // The variable is looked up as "filter" although the formula writes "Filter", because names
    // are kept in lower case. Run has to come first, and bar 1 is the last of the two.
    EXPECT_EQ(e.Variable(parsed.Code->Slot("filter")).At(1), GetParam().Passes ? 1.0 : 0.0);
}

// An argument of 1 makes the ID functions return the name, while 0 or no argument returns the
// number, as in "MarketID(0) == 1 AND SectorID() == 3". A doubled apostrophe in the term matches
// the single one in the stored name.
INSTANTIATE_TEST_SUITE_P(
    Language, FilterTerm,
    ::testing::Values(
        FilterCase{"MarketIncluded", "( MarketID(1) == \"O''Neil Exchange\" )", true},
        FilterCase{"MarketExcluded", "( MarketID(1) != \"O''Neil Exchange\" )", false},
        FilterCase{"GroupSavedSpacing", "( GroupID(1)  == \"Large Cap\" )", true},
        FilterCase{"SectorLoadedSpacing", "( SectorID(1) == \"Energy\" )", true},
        FilterCase{"IndustryOther", "( IndustryID(1) == \"Banks\" )", false},
        FilterCase{"NumbersWithModeZero", "( MarketID(0) == 1 AND SectorID() == 3 )", true},
        FilterCase{"WatchListIncludedLoadTime", "( InWatchList(3) == 1  )", true},
        FilterCase{"WatchListExcluded", "( InWatchList(3) == 0 )", false},
        FilterCase{"UnknownWatchList", "( InWatchList(40) == 1 )", false},
        FilterCase{
            "IncludeAndExclude",
            "(( MarketID(1) == \"NYSE\"\r\nOR MarketID(1) == \"O''Neil Exchange\" )\r\nAND ( InWatchList(2) == 0  ))",
            true}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.Name); });

TEST(RunTimeErrors, TextInArithmeticIsReportedAtItsPosition)
{
    const QuoteSeries q = FromCloses({1, 2});
    const DatabaseSnapshot snap = SnapshotOf({{SymbolInfo{"T", "", 0, 0, 0, 0}, q}});
    const ParseResult parsed = ParseFormula("x = 1;\nFilter = MarketID(1) > 2;");
    // The formula must parse: that MarketID(1) gives text is found only when the comparison runs,
    // so the error arrives as an exception from Run instead of in Errors.
    ASSERT_TRUE(parsed.Errors.empty());
    Evaluator e(*parsed.Code, snap);
    try {
        e.Run(0);
        FAIL() << "no error";
    } catch (const EvaluationError& error) {
        EXPECT_EQ(error.Error.Line, 2);
        // Column 22 is the ">" itself, not the start of MarketID in column 10: the error carries
        // the position of the operator that was handed the text.
        EXPECT_EQ(error.Error.Column, 22);
    }
}

} // namespace
