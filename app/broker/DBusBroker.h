#pragma once
// The automation object of a host reached over the session bus.

#include "BrokerApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

namespace ticksieve {

class DBusBroker : public BrokerApplication, private BrokerAnalysis
{
public:
    // Throws BrokerError(kBrokerNotRunning) when no session bus or no host is there.
    explicit DBusBroker(QDBusConnection bus, int timeoutMs = kDefaultTimeoutMs);

    static constexpr int kDefaultTimeoutMs = 2000;
    // The time given to a host whose last call ran out of time.
    static constexpr int kRecheckTimeoutMs = 200;

    std::string DatabasePath() override;
    std::string Version() override;
    BrokerAnalysis& Analysis() override;
    using BrokerApplication::CategoryNames;
    std::optional<std::vector<std::string>> CategoryNames(FilterCategory category) override;

private:
    void LoadFormula(const std::string& path) override;
    void ClearFilters() override;
    void SetApplyTo(int applyTo) override;
    void SetRangeMode(int rangeMode) override;
    void SetRangeN(int n) override;
    void Explore() override;
    void Scan() override;

    // `what` names the operation in error texts (the method when null).
    QDBusMessage Call(const char* path, const char* interface, const char* method, const QVariantList& arguments,
                      const std::string& what = {});
    QVariant GetProperty(const char* path, const char* interface, const char* name);
    void SetProperty(const char* path, const char* interface, const char* name, const QVariant& value);

    QDBusConnection bus_;
    int timeoutMs_;
    bool stoppedAnswering_ = false;
};

// The error number a failed reply stands for: a host that vanished or stopped answering is
// kBrokerUnstable, a refused or malformed call kBrokerCallFailed.
std::int32_t BrokerErrorCodeFor(const QString& dbusErrorName);

} // namespace ticksieve
