#pragma once

#include <string>

namespace ticksieve {

// Where the settings class shows its failure messages: a message box with an OK
// button and no icon in the program, a recorder in tests.
class SettingsMessageSink
{
public:
    virtual ~SettingsMessageSink() = default;
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
};

} // namespace ticksieve
