#pragma once

#include "FilterNameSource.h"

namespace ticksieve {

class BrokerApplication;

// The filter window's names from the host's automation object: the filter list's sections are numbered as the
// host's categories are, and a refused or broken call is reported with the host's description.
class BrokerFilterNames : public FilterNameSource
{
public:
    explicit BrokerFilterNames(BrokerApplication& broker) : broker_(broker) {}
    ReportedFilterNames SectionNames(int section) override;

private:
    BrokerApplication& broker_;
};

} // namespace ticksieve
