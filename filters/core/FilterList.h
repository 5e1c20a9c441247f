#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// The five categories of the filter list, in file and tree order.
enum FilterSection : int
{
    MarketsSection = 0,
    GroupsSection,
    SectorsSection,
    IndustriesSection,
    WatchlistsSection
};
inline constexpr int FilterSectionCount = 5;

// Entry states; in the filter tree the state is also the entry's picture number.
inline constexpr int StateNotUsed = 0;
inline constexpr int StateInclude = 1;
inline constexpr int StateExclude = 2;

// Picture numbers of the root and category nodes.
inline constexpr int PictureClosedFolder = 3;
inline constexpr int PictureOpenFolder = 4;

inline constexpr std::string_view FilterRootKey = "R";
inline constexpr std::string_view FilterRootText = "Filter Selections";

struct FilterSectionInfo
{
    std::string_view Key;      // node key and first letter of its entries' keys
    std::string_view Text;     // category node text, also the section header name
    std::string_view Function; // AFL function that names the symbol's market, group, ... (empty for watchlists)
};

const FilterSectionInfo& SectionInfo(int section);

struct FilterEntry
{
    std::string Key;  // category letter + entry number
    std::string Text; // the name, UTF-8
    int State = StateNotUsed;

    bool operator==(const FilterEntry&) const = default;
};

struct FilterCategoryNode
{
    std::string Key;
    std::string Text;
    std::vector<FilterEntry> Entries;

    bool operator==(const FilterCategoryNode&) const = default;
};

// The filter tree as plain data: root, five categories, their entries.
struct FilterList
{
    std::array<FilterCategoryNode, FilterSectionCount> Categories;

    FilterList(); // five empty categories

    // Appends an entry keyed by its position, as the reader numbers them.
    void AppendEntry(int section, std::string text, int state);

    bool operator==(const FilterList&) const = default;
};

// Two placeholders in each of the first four categories and the 64 watchlists, all not used.
FilterList DefaultFilterList();

// The number after a key's first letter; nullopt when the rest is not a plain decimal number.
std::optional<int> KeyNumber(std::string_view key);

// 0 -> 1 -> 2 -> 0; any other state counts as 0.
int NextState(int state);

// Key for an entry appended to the category: its letter + 0 when empty, else the last entry's number + 1.
std::string NextEntryKey(const FilterCategoryNode& category);

// "New Markets" when the category node is selected, "New Market" (text less its last letter) for an entry.
std::string NewEntryText(const FilterCategoryNode& category, bool categorySelected);

// Every entry of every category set to not used.
void UncheckAll(FilterList& list);

enum class NameProblem
{
    None,
    Empty,
    Quote,
    Backslash,
    LineBreakOrTab,
    ControlCharacter,
    NotInCodePage
};

// Whether a name typed by the user may become an entry. Names go into the file as one line and into the
// formula between double quotes, so quotes, backslashes, tabs, line breaks and control characters are refused,
// as are characters the file's code page cannot hold.
NameProblem CheckEntryName(std::string_view utf8);
std::string NameProblemText(NameProblem problem);

// Names the host reports for one of the first four categories replace that category's entries, in the host's
// order, keeping the state of every name that was already there; keys are renumbered from 0. Names that cannot
// be stored in the file (empty, tabs, line breaks, outside the code page) and repeats are left out; their
// number is added to *skipped. For watchlists only the labels change (numbers and states are kept).
void ImportSectionNames(FilterList& list, int section, const std::vector<std::string>& names, int* skipped);

} // namespace ticksieve
