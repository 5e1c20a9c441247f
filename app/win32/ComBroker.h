#pragma once

#include "BrokerApp.h"

#include <memory>
#include <string>

namespace ticksieve {

// The host's automation object reached through COM, late bound: every member is looked
// up by name (GetIDsOfNames) and called through IDispatch::Invoke, so any server that
// answers to the names will do.
//
// Failures become BrokerError: kBrokerNotRunning when the object cannot be created;
// kBrokerUnstable when the server goes away or breaks down during a call; kBrokerCallFailed
// when it answers but refuses (an unknown member, a wrong argument, an error of its own).
class ComBroker : public BrokerApplication
{
public:
    // Creates the object registered under `progId` (initialising COM on this thread if needed).
    explicit ComBroker(const std::string& progId = "Broker.Application");
    ~ComBroker() override;
    ComBroker(const ComBroker&) = delete;
    ComBroker& operator=(const ComBroker&) = delete;

    std::string DatabasePath() override;
    std::string Version() override;
    BrokerAnalysis& Analysis() override;
    // The automation object has no member for the database's categories.
    using BrokerApplication::CategoryNames;
    std::optional<std::vector<std::string>> CategoryNames(FilterCategory category) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ticksieve
