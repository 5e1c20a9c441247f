#include "SettingsParameterSource.h"

namespace ticksieve {

std::string SettingsParameterSource::Parameter(int indicator, int position, const std::string& defaultValue) const
{
    settings_.SetSection("Settings\\Indicator\\" + std::to_string(indicator));
    return settings_.ReadEntry(std::to_string(position), defaultValue);
}

} // namespace ticksieve
