#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

struct Indicator
{
    int Number = 0;
    std::string Template;          // AFL with " A1", " A2", " A3" parameter placeholders
    std::string Name;              // shown in the lists and the sentences
    bool HasDetail = false;        // the detail box is shown and filled for it
    std::string DefaultParameters; // defaults for A1..A3 separated by single spaces
};

// What a comparison does with its operands. Its sentence, its code and the
// editor's controls all follow from it.
enum class ComparisonKind
{
    None,    // no comparison chosen, or a number outside the catalogue
    Cross,   // A crosses B within the bar count
    Compare, // A at one bar against B at another, or against a value
    HasBeen, // A has stayed on one side of B or a value for the bar count
    Reached, // A has reached a value within the bar count
    Extreme, // A is at its lowest or highest over the bar count
};

// What A may be compared with: the entries the editor's compare-to list offers.
enum class CompareTargets
{
    Nothing,
    Indicator,
    IndicatorOrValue,
    Value
};

// The attributes of a comparison kind, as the sentence, the code and the editor ask for them.
struct ComparisonTraits
{
    ComparisonKind Kind = ComparisonKind::None;
    CompareTargets Targets = CompareTargets::Nothing;
    // The bar counts are offsets into the past (Ref( A, -2 )) and both are written;
    // otherwise only the first is written, as a number of bars.
    bool BarsAgo = false;
    // A first bar count of 0 means 1: the condition must hold for at least one bar.
    bool AtLeastOneBar = false;
    // B is read over A's bar count; it has no bar count of its own.
    bool SharedBarCount = false;
};

// The traits of comparison number `comparison`; those of ComparisonKind::None
// for no comparison or a number outside the catalogue.
const ComparisonTraits& TraitsOf(std::optional<int> comparison);

struct Comparison
{
    int Number = 0;
    std::string Name;
    ComparisonKind Kind = ComparisonKind::None;
    std::vector<std::string> Templates; // fields 2.. of the entry: two, or four for comparisons 2 to 4
};

struct DetailEntry
{
    int Indicator = 0;
    std::string Text;
};

// One entry of a drop-down list: the text shown and the number the program works with.
struct ListItem
{
    std::string Text;
    int Data = 0;
    bool operator==(const ListItem&) const = default;
};

// The fixed vocabulary of the condition editor. The tables are built once from
// their literal ";"-separated entries and never change.
class Catalogues
{
public:
    static const Catalogues& Instance();

    // The literal entries, in table order.
    const std::vector<std::string>& IndicatorCatalogue() const { return indicatorTexts_; }
    const std::vector<std::string>& ComparableIndicators() const { return comparableTexts_; }
    const std::vector<std::string>& ComparisonCatalogue() const { return comparisonTexts_; }
    const std::vector<std::string>& AllowedComparisons() const { return allowedTexts_; }
    const std::vector<std::string>& DetailLists() const { return detailTexts_; }

    int IndicatorCount() const { return static_cast<int>(indicators_.size()); }
    int ComparisonCount() const { return static_cast<int>(comparisons_.size()); }
    bool IsIndicator(int n) const { return n >= 0 && n < IndicatorCount(); }
    bool IsComparison(int k) const { return k >= 0 && k < ComparisonCount(); }

    // Precondition: IsIndicator(n) / IsComparison(k).
    const Indicator& indicator(int n) const { return indicators_.at(static_cast<std::size_t>(n)); }
    const Comparison& comparison(int k) const { return comparisons_.at(static_cast<std::size_t>(k)); }
    const std::vector<DetailEntry>& details() const { return details_; }

    // List contents, in the order they are added to the list. The indicator
    // lists are sorted by the list itself; the comparison and detail lists are not.
    std::vector<ListItem> FirstOperandItems() const;
    std::vector<ListItem> SecondOperandItems(int firstOperand) const;
    std::vector<ListItem> ComparisonItems(int firstOperand) const;
    // Item data is the entry's position in DetailLists.
    std::vector<ListItem> DetailItems(int indicator) const;

    // Indicators whose template takes parameters (for the preferences window), in number order.
    std::vector<int> IndicatorsWithParameters() const;

    // Display order of a sorted indicator list.
    static void SortByText(std::vector<ListItem>& items);

private:
    Catalogues();

    std::vector<std::string> indicatorTexts_;
    std::vector<std::string> comparableTexts_;
    std::vector<std::string> comparisonTexts_;
    std::vector<std::string> allowedTexts_;
    std::vector<std::string> detailTexts_;

    std::vector<Indicator> indicators_;
    std::vector<std::vector<int>> comparable_;
    std::vector<Comparison> comparisons_;
    std::vector<std::vector<int>> allowed_;
    std::vector<DetailEntry> details_;
};

} // namespace ticksieve
