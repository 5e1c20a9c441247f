/*
 * Keeps each message as a separate caption and text, in call order, so a test can compare either
 * part exactly.
 */
#pragma once

#include "SettingsMessageSink.h"

#include <string>
#include <utility>
#include <vector>

namespace ticksieve::test {

class MessageRecorder : public SettingsMessageSink
{
public:
    std::vector<std::pair<std::string, std::string>> Messages; // caption, text
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        Messages.emplace_back(caption, text);
    }
};

} // namespace ticksieve::test
