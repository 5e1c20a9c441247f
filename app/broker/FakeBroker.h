#pragma once
// An in-process host for tests: answers from plain fields and records every call in order.

#include "BrokerApp.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ticksieve {

class FakeBroker : public BrokerApplication, public BrokerAnalysis
{
public:
    std::string databasePath = "/data/Demo";
    std::string version = "5.00";
    std::map<FilterCategory, std::vector<std::string>> categories;
    bool reportsCategories = true;

    // Every call, in order: "DatabasePath", "Version", "Analysis", "LoadFormula(<path>)",
    // "ClearFilters", "ApplyTo=<n>", "RangeMode=<n>", "RangeN=<n>", "Explore", "Scan",
    // "CategoryNames(<n>)".
    std::vector<std::string> calls;

    // Makes the call whose record starts with `callPrefix` throw BrokerError(code) (after being recorded).
    void FailOn(const std::string& callPrefix, std::int32_t code = kBrokerUnstable) { failures_[callPrefix] = code; }
    // Runs before each call is answered (a host that closes while it is being called, for example).
    std::function<void(const std::string& call)> beforeCall;

    std::string DatabasePath() override
    {
        Record("DatabasePath");
        return databasePath;
    }
    std::string Version() override
    {
        Record("Version");
        return version;
    }
    BrokerAnalysis& Analysis() override
    {
        Record("Analysis");
        return *this;
    }
    using BrokerApplication::CategoryNames;
    std::optional<std::vector<std::string>> CategoryNames(FilterCategory category) override
    {
        Record("CategoryNames(" + std::to_string(static_cast<int>(category)) + ")");
        if (!reportsCategories)
            return std::nullopt;
        auto it = categories.find(category);
        return it == categories.end() ? std::vector<std::string>{} : it->second;
    }

    void LoadFormula(const std::string& path) override { Record("LoadFormula(" + path + ")"); }
    void ClearFilters() override { Record("ClearFilters"); }
    void SetApplyTo(int applyTo) override { Record("ApplyTo=" + std::to_string(applyTo)); }
    void SetRangeMode(int rangeMode) override { Record("RangeMode=" + std::to_string(rangeMode)); }
    void SetRangeN(int n) override { Record("RangeN=" + std::to_string(n)); }
    void Explore() override { Record("Explore"); }
    void Scan() override { Record("Scan"); }

private:
    void Record(const std::string& call)
    {
        if (beforeCall)
            beforeCall(call);
        calls.push_back(call);
        for (const auto& [prefix, code] : failures_)
            if (call.compare(0, prefix.size(), prefix) == 0)
                throw BrokerError(code, "Fake host failure in " + call);
    }

    std::map<std::string, std::int32_t> failures_;
};

} // namespace ticksieve
