#pragma once

#include "ConditionCode.h"
#include "ProgramSettings.h"

namespace ticksieve {

// Indicator parameters as the user set them in the preferences: section
// "Settings\Indicator\<n>", values "1" to "3".
class SettingsParameterSource : public ParameterSource
{
public:
    explicit SettingsParameterSource(CProgramSettings& settings) : settings_(settings) {}
    std::string Parameter(int indicator, int position, const std::string& defaultValue) const override;

private:
    CProgramSettings& settings_;
};

} // namespace ticksieve
