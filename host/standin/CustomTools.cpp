#include "CustomTools.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ticksieve::standin {
namespace {

int ToNumber(const std::string& text, int fallback)
{
    int value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : fallback;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

void UseCustomToolsBranch(CProgramSettings& settings)
{
    settings.SetRootKey(RootKey::CurrentUser);
    settings.SetMainBranch("SOFTWARE");
    settings.SetRegBase("TJP");
    settings.SetProgram("Broker");
    settings.SetSection("Custom Tools");
}

std::vector<CustomTool> ReadCustomTools(CProgramSettings& settings)
{
    std::vector<CustomTool> tools;
    const int count = std::max(0, ToNumber(settings.ReadEntry("Count", "0"), 0));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        CustomTool tool;
        tool.Name = settings.ReadEntry(n + "Name", "");
        if (tool.Name.empty())
            break;
        tool.Command = settings.ReadEntry(n + "Command", "");
        tool.Args = settings.ReadEntry(n + "Args", "");
        tool.InitDir = settings.ReadEntry(n + "InitDir", "");
        tool.PromptForArgs = ToNumber(settings.ReadEntry(n + "PromptForArgs", "0"), 0) != 0;
        tools.push_back(std::move(tool));
    }
    return tools;
}

bool AddCustomTool(CProgramSettings& settings, const CustomTool& tool)
{
    const auto tools = ReadCustomTools(settings);
    if (std::any_of(tools.begin(), tools.end(), [&](const CustomTool& t) { return Lower(t.Name) == Lower(tool.Name); }))
        return false;
    const auto i = static_cast<std::int32_t>(tools.size());
    const std::string n = std::to_string(i);
    settings.WriteEntry(n + "Name", tool.Name);
    settings.WriteEntry(n + "Command", tool.Command);
    settings.WriteEntry(n + "Args", tool.Args);
    settings.WriteEntry(n + "InitDir", tool.InitDir);
    settings.WriteDWordEntry(n + "PromptForArgs", tool.PromptForArgs ? 1 : 0);
    settings.WriteDWordEntry("Count", i + 1);
    return true;
}

} // namespace ticksieve::standin
