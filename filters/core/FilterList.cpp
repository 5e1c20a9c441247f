#include "FilterList.h"

#include "Cp1252.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace ticksieve {
namespace {

constexpr std::array<FilterSectionInfo, FilterSectionCount> Sections = {{
    {"M", "Markets", "MarketID"},
    {"G", "Groups", "GroupID"},
    {"S", "Sectors", "SectorID"},
    {"I", "Industries", "IndustryID"},
    {"W", "Watchlists", ""},
}};

// Tabs and line breaks would split the entry's line in the file.
bool StorableInFile(std::string_view name)
{
    return !name.empty() && name.find_first_of("\t\r\n") == std::string_view::npos && IsRepresentable(name);
}

} // namespace

const FilterSectionInfo& SectionInfo(int section)
{
    return Sections.at(static_cast<std::size_t>(section));
}

FilterList::FilterList()
{
    for (int s = 0; s < FilterSectionCount; ++s) {
        auto& category = Categories[static_cast<std::size_t>(s)];
        category.Key = SectionInfo(s).Key;
        category.Text = SectionInfo(s).Text;
    }
}

void FilterList::AppendEntry(int section, std::string text, int state)
{
    auto& category = Categories.at(static_cast<std::size_t>(section));
    category.Entries.push_back({category.Key + std::to_string(category.Entries.size()), std::move(text), state});
}

FilterList DefaultFilterList()
{
    FilterList list;
    const std::array<std::string_view, 4> placeholders = {"Market ", "Group ", "Sector ", "Industry "};
    for (int s = 0; s < WatchlistsSection; ++s)
        for (int n = 1; n <= 2; ++n)
            list.AppendEntry(s, std::string(placeholders[static_cast<std::size_t>(s)]) + std::to_string(n),
                             StateNotUsed);
    for (int n = 0; n < 64; ++n)
        list.AppendEntry(WatchlistsSection, "Watchlist " + std::to_string(n), StateNotUsed);
    return list;
}

std::optional<int> KeyNumber(std::string_view key)
{
    if (key.size() < 2)
        return std::nullopt;
    const std::string_view digits = key.substr(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return value;
}

int NextState(int state)
{
    switch (state) {
    case StateInclude: return StateExclude;
    case StateExclude: return StateNotUsed;
    default: return StateInclude;
    }
}

std::string NextEntryKey(const FilterCategoryNode& category)
{
    if (category.Entries.empty())
        return category.Key + "0";
    // A key that lost its number cannot happen through the window; fall back to the count then.
    const auto last = KeyNumber(category.Entries.back().Key);
    const auto next = last ? static_cast<std::size_t>(*last) + 1 : category.Entries.size();
    return category.Key + std::to_string(next);
}

std::string NewEntryText(const FilterCategoryNode& category, bool categorySelected)
{
    if (categorySelected || category.Text.empty())
        return "New " + category.Text;
    return "New " + category.Text.substr(0, category.Text.size() - 1);
}

void UncheckAll(FilterList& list)
{
    for (auto& category : list.Categories)
        for (auto& entry : category.Entries)
            entry.State = StateNotUsed;
}

NameProblem CheckEntryName(std::string_view utf8)
{
    if (utf8.empty())
        return NameProblem::Empty;
    if (utf8.find('"') != std::string_view::npos)
        return NameProblem::Quote;
    if (utf8.find('\\') != std::string_view::npos)
        return NameProblem::Backslash;
    if (utf8.find_first_of("\t\r\n") != std::string_view::npos)
        return NameProblem::LineBreakOrTab;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return NameProblem::ControlCharacter;
    }
    if (!IsRepresentable(utf8))
        return NameProblem::NotInCodePage;
    return NameProblem::None;
}

std::string NameProblemText(NameProblem problem)
{
    switch (problem) {
    case NameProblem::None: return {};
    case NameProblem::Empty: return "The name is empty.";
    case NameProblem::Quote: return "A name cannot contain a double quote (\").";
    case NameProblem::Backslash: return "A name cannot contain a backslash (\\).";
    case NameProblem::LineBreakOrTab: return "A name cannot contain a tab or a line break.";
    case NameProblem::ControlCharacter: return "A name cannot contain control characters.";
    case NameProblem::NotInCodePage: return "The name holds characters that the filter list file cannot store.";
    }
    return {};
}

void ImportSectionNames(FilterList& list, int section, const std::vector<std::string>& names, int* skipped)
{
    auto& category = list.Categories.at(static_cast<std::size_t>(section));
    int left = 0;
    if (section == WatchlistsSection) {
        const std::size_t count = std::min(names.size(), category.Entries.size());
        for (std::size_t n = 0; n < count; ++n) {
            if (StorableInFile(names[n]))
                category.Entries[n].Text = names[n];
            else if (!names[n].empty())
                ++left;
        }
    } else {
        std::unordered_map<std::string, int> oldStates;
        for (const auto& entry : category.Entries)
            oldStates.emplace(entry.Text, entry.State);
        std::unordered_set<std::string> seen;
        category.Entries.clear();
        for (const auto& name : names) {
            if (!StorableInFile(name) || !seen.insert(name).second) {
                ++left;
                continue;
            }
            const auto old = oldStates.find(name);
            list.AppendEntry(section, name, old == oldStates.end() ? StateNotUsed : old->second);
        }
    }
    if (skipped)
        *skipped += left;
}

} // namespace ticksieve
