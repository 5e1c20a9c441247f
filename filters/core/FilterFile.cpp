#include "FilterFile.h"

#include "Cp1252.h"
#include "FilterExpression.h"

#include <optional>
#include <vector>

namespace ticksieve {
namespace {

std::string Header(int section)
{
    return "[" + std::string(SectionInfo(section).Text) + "]";
}

std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string_view FirstField(std::string_view line)
{
    return line.substr(0, line.find('\t'));
}

// The entry state of a first field: decimal digits with an optional sign; nullopt when it is not a number.
std::optional<int> ParseState(std::string_view field)
{
    bool negative = false;
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty())
        return std::nullopt;
    bool zero = true;
    bool one = false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (c != '0') {
            one = zero && c == '1';
            zero = false;
        } else if (one) {
            one = false;
        }
    }
    if (zero)
        return StateNotUsed;
    return (one && !negative) ? StateInclude : StateExclude;
}

} // namespace

std::string FilterFileText(const FilterList& list)
{
    std::string text;
    for (const auto& category : list.Categories) {
        text += "[" + EncodeCp1252Replacing(category.Text) + "]\r\n";
        for (const auto& entry : category.Entries) {
            text += std::to_string(entry.State);
            text += '\t';
            text += EncodeCp1252Replacing(entry.Text);
            text += "\r\n";
        }
    }
    return text;
}

std::string DefaultFilterFileText()
{
    return FilterFileText(DefaultFilterList());
}

FilterFileReading ReadFilterFileText(std::string_view bytes)
{
    FilterFileReading result;
    const auto fail = [&result](std::size_t line, std::string problem) {
        result.Damaged = true;
        result.Line = line;
        result.Problem = std::move(problem);
        return result;
    };
    if (bytes.size() > MaxFilterFileBytes)
        return fail(0, "the file is too large to be a filter list");

    const auto lines = SplitLines(bytes);
    FilterExpressionBuilder builder(TermStyle::LoadTime);
    std::size_t next = 0;
    for (int section = 0; section < FilterSectionCount; ++section) {
        if (next >= lines.size())
            return fail(next + 1, "the file ends before " + Header(section));
        if (FirstField(lines[next]) != Header(section))
            return fail(next + 1, "expected " + Header(section));
        ++next;
        const bool last = section + 1 == FilterSectionCount;
        const std::string following = last ? std::string() : Header(section + 1);
        int number = 0;
        while (last ? next < lines.size() : true) {
            if (next >= lines.size())
                return fail(next + 1, "the file ends before " + following);
            const std::string_view line = lines[next];
            if (!last && FirstField(line) == following)
                break;
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos)
                return fail(next + 1, "a line without TAB");
            const auto state = ParseState(line.substr(0, tab));
            if (!state)
                return fail(next + 1, "the state is not a number");
            std::string_view name = line.substr(tab + 1);
            name = name.substr(0, name.find('\t'));
            std::string text = DecodeCp1252(name);
            builder.Add(section, number, text, *state);
            result.List.AppendEntry(section, std::move(text), *state);
            ++number;
            ++next;
        }
    }
    result.Expression = builder.Expression();
    return result;
}

} // namespace ticksieve
