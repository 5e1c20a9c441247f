#pragma once

#include "PreferenceFields.h"
#include "ProgramSettings.h"

namespace ticksieve {

// The indicator parameters in the program's settings: section "Settings\Indicator\<n>", value name the position.
// The same values the condition code reads.
class SettingsParameterStore : public IndicatorParameterStore
{
public:
    explicit SettingsParameterStore(CProgramSettings& settings) : settings_(settings) {}

    std::string ReadParameter(FieldId id, const std::string& defaultValue) override
    {
        settings_.SetSection(IndicatorSection(id.Indicator));
        return settings_.ReadEntry(std::to_string(id.Position), defaultValue);
    }

    void WriteParameter(FieldId id, const std::string& value) override
    {
        settings_.SetSection(IndicatorSection(id.Indicator));
        settings_.WriteEntry(std::to_string(id.Position), value);
    }

private:
    CProgramSettings& settings_;
};

} // namespace ticksieve
