#include "BrokerFilterNames.h"

#include "BrokerApp.h"

namespace ticksieve {

ReportedFilterNames BrokerFilterNames::SectionNames(int section)
{
    try {
        return {broker_.CategoryNames(section), std::nullopt};
    } catch (const BrokerError& error) {
        return {std::nullopt, error.Description()};
    }
}

} // namespace ticksieve
