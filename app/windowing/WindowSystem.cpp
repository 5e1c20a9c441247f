#include "WindowSystem.h"

#include <cstddef>

namespace ticksieve {
namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::vector<std::string_view> CodePoints(std::string_view text)
{
    std::vector<std::string_view> points;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
        if (i + n > text.size())
            n = text.size() - i;
        points.push_back(text.substr(i, n));
        i += n;
    }
    return points;
}

} // namespace

bool TitleMatches(std::string_view title, std::string_view pattern)
{
    const auto t = CodePoints(title);
    const auto p = CodePoints(pattern);
    // Greedy matching with back-tracking to the last star: linear in practice, no recursion.
    std::size_t ti = 0, pi = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*")
        ++pi;
    return pi == p.size();
}

std::string TruncateTitle(std::string_view title, std::size_t maxCharacters)
{
    std::size_t bytes = 0, count = 0;
    while (bytes < title.size() && count < maxCharacters) {
        std::size_t n = SequenceLength(static_cast<unsigned char>(title[bytes]));
        bytes = bytes + n > title.size() ? title.size() : bytes + n;
        ++count;
    }
    return std::string(title.substr(0, bytes));
}

WindowRect DefaultClientArea(int width, int height)
{
    const int top = height > kDefaultMenuBarHeight ? kDefaultMenuBarHeight : 0;
    return {0, top, width > 0 ? width : 0, height > top ? height - top : 0};
}

WindowHandle WindowSystem::FindWindowByTitle(std::string_view pattern)
{
    for (const auto& window : TopLevelWindows())
        if (window.handle != 0 && TitleMatches(TruncateTitle(window.title), pattern))
            return window.handle;
    return 0;
}

} // namespace ticksieve
