#pragma once
// The host application's automation object as TickSieve uses it. Toolkit-free: the
// session-bus client (Linux) and the late-bound COM client (Windows) implement it, and
// FakeBroker stands in for tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ticksieve {

// Error numbers a BrokerError carries.
// The host went away or stopped answering in the middle of a call: the program treats
// this as host instability and ends after saying so.
inline constexpr std::int32_t kBrokerUnstable = 61704; // 0xF108
// The automation object could not be created: no host is running (or none is installed).
inline constexpr std::int32_t kBrokerNotRunning = 429;
// The host answered, but refused the call or gave an answer of the wrong kind.
inline constexpr std::int32_t kBrokerCallFailed = 440;

class BrokerError : public std::runtime_error
{
public:
    BrokerError(std::int32_t code, const std::string& description) : std::runtime_error(description), code_(code) {}
    std::int32_t Code() const noexcept { return code_; }
    std::string Description() const { return what(); }

private:
    std::int32_t code_;
};

// The five symbol-filter categories of a host database, numbered as the filter list file does.
enum class FilterCategory : int
{
    Markets = 0,
    Groups = 1,
    Sectors = 2,
    Industries = 3,
    Watchlists = 4
};

// The host's analysis window. Every operation may throw BrokerError.
class BrokerAnalysis
{
public:
    virtual ~BrokerAnalysis() = default;
    virtual void LoadFormula(const std::string& path) = 0;
    virtual void ClearFilters() = 0;
    // 0 all tickers, 1 the current ticker (a 16-bit value on the host side).
    virtual void SetApplyTo(int applyTo) = 0;
    // 0 all bars, 1 the last n bars, 2 the last n days (a 16-bit value on the host side).
    virtual void SetRangeMode(int rangeMode) = 0;
    virtual void SetRangeN(int n) = 0;
    virtual void Explore() = 0;
    virtual void Scan() = 0;
};

// The host's application object. Every operation may throw BrokerError.
class BrokerApplication
{
public:
    virtual ~BrokerApplication() = default;
    // The folder of the open database, without a trailing separator.
    virtual std::string DatabasePath() = 0;
    virtual std::string Version() = 0;
    virtual BrokerAnalysis& Analysis() = 0;
    // The names of one category of the open database, in the host's numbering order;
    // an empty optional when the host cannot report them (an older host, or none).
    virtual std::optional<std::vector<std::string>> CategoryNames(FilterCategory category) = 0;
    // The same by number: 0 markets, 1 groups, 2 sectors, 3 industries, 4 watchlists.
    std::optional<std::vector<std::string>> CategoryNames(int category)
    {
        if (category < 0 || category > 4)
            return std::nullopt;
        return CategoryNames(static_cast<FilterCategory>(category));
    }
};

// Creates the automation object of the running host ("Broker.Application"); throws
// BrokerError with kBrokerNotRunning when no host is there. Each platform's client
// library (session bus, COM) defines it.
std::unique_ptr<BrokerApplication> CreateBrokerApp();

} // namespace ticksieve
