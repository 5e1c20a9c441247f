#include "DBusBroker.h"

#include "BrokerBus.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusVariant>
#include <QStringList>

namespace ticksieve {
namespace {

std::string ToUtf8(const QString& text)
{
    return text.toStdString();
}

const char* const kProperties = "org.freedesktop.DBus.Properties";

} // namespace

std::int32_t BrokerErrorCodeFor(const QString& name)
{
    static const QStringList gone = {
        QDBusError::errorString(QDBusError::NoReply),      QDBusError::errorString(QDBusError::Timeout),
        QDBusError::errorString(QDBusError::TimedOut),     QDBusError::errorString(QDBusError::ServiceUnknown),
        QDBusError::errorString(QDBusError::Disconnected), QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
    };
    return gone.contains(name) ? kBrokerUnstable : kBrokerCallFailed;
}

DBusBroker::DBusBroker(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs)
{
    if (!bus_.isConnected())
        throw BrokerError(kBrokerNotRunning, "Cannot create the automation object: no session bus is running.");
    // Ask the bus itself (always answers at once) whether a host owns the name; creating the
    // object never talks to the host, so a hung host cannot block here.
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner");
    ask << QString::fromLatin1(brokerbus::kService);
    QDBusMessage reply = bus_.call(ask, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool() != true)
        throw BrokerError(kBrokerNotRunning, "Cannot create the automation object \"Broker.Application\": "
                                             "the host is not running.");
}

QDBusMessage DBusBroker::Call(const char* path, const char* interface, const char* method,
                              const QVariantList& arguments, const std::string& what)
{
    const std::string operation = what.empty() ? std::string(method) : what;
    QDBusMessage message = QDBusMessage::createMethodCall(brokerbus::kService, path, interface, method);
    message.setArguments(arguments);
    // A host that let the last call run out of time is given only a short while
    // now: it is most likely hung still, and one user action (a run, then the
    // watch tick right after it) should wait for one timeout, not for one each.
    // The first answer in time gives it the whole timeout again.
    QDBusMessage reply = bus_.call(message, QDBus::Block, stoppedAnswering_ ? kRecheckTimeoutMs : timeoutMs_);
    stoppedAnswering_ = reply.type() == QDBusMessage::ErrorMessage &&
                        (reply.errorName() == QDBusError::errorString(QDBusError::NoReply) ||
                         reply.errorName() == QDBusError::errorString(QDBusError::Timeout) ||
                         reply.errorName() == QDBusError::errorString(QDBusError::TimedOut));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    const QString name = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName()
                                                                    : QDBusError::errorString(QDBusError::Disconnected);
    const std::int32_t code = BrokerErrorCodeFor(name);
    const std::string text = code == kBrokerUnstable
                                 ? "The host stopped answering (" + operation + ")."
                                 : "The host refused " + operation + ": " + ToUtf8(reply.errorMessage());
    throw BrokerError(code, text);
}

QVariant DBusBroker::GetProperty(const char* path, const char* interface, const char* name)
{
    QDBusMessage reply = Call(path, kProperties, "Get", {QString::fromLatin1(interface), QString::fromLatin1(name)},
                              std::string("reading ") + name);
    QVariant value = reply.arguments().value(0);
    if (value.canConvert<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (!value.isValid())
        throw BrokerError(kBrokerCallFailed, std::string("The host gave no value for ") + name + ".");
    return value;
}

void DBusBroker::SetProperty(const char* path, const char* interface, const char* name, const QVariant& value)
{
    // The reply is checked like any other: a refused Set is an error, never silently lost.
    Call(path, kProperties, "Set",
         {QString::fromLatin1(interface), QString::fromLatin1(name), QVariant::fromValue(QDBusVariant(value))},
         std::string("setting ") + name);
}

std::string DBusBroker::DatabasePath()
{
    return ToUtf8(
        GetProperty(brokerbus::kApplicationPath, brokerbus::kApplicationInterface, "DatabasePath").toString());
}

std::string DBusBroker::Version()
{
    return ToUtf8(GetProperty(brokerbus::kApplicationPath, brokerbus::kApplicationInterface, "Version").toString());
}

BrokerAnalysis& DBusBroker::Analysis()
{
    return *this;
}

std::optional<std::vector<std::string>> DBusBroker::CategoryNames(FilterCategory category)
{
    QDBusMessage reply;
    try {
        reply = Call(brokerbus::kApplicationPath, brokerbus::kApplicationInterface, "CategoryNames",
                     {static_cast<int>(category)});
    } catch (const BrokerError& e) {
        if (e.Code() == kBrokerCallFailed) // a host without the call
            return std::nullopt;
        throw;
    }
    const QVariant value = reply.arguments().value(0);
    if (!value.canConvert<QStringList>())
        return std::nullopt;
    std::vector<std::string> names;
    for (const QString& name : value.toStringList())
        names.push_back(ToUtf8(name));
    return names;
}

void DBusBroker::LoadFormula(const std::string& path)
{
    Call(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "LoadFormula", {QString::fromStdString(path)});
}

void DBusBroker::ClearFilters()
{
    Call(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "ClearFilters", {});
}

void DBusBroker::SetApplyTo(int applyTo)
{
    SetProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "ApplyTo",
                QVariant::fromValue(static_cast<qint16>(applyTo)));
}

void DBusBroker::SetRangeMode(int rangeMode)
{
    SetProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "RangeMode",
                QVariant::fromValue(static_cast<qint16>(rangeMode)));
}

void DBusBroker::SetRangeN(int n)
{
    SetProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "RangeN", QVariant::fromValue(n));
}

void DBusBroker::Explore()
{
    Call(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "Explore", {});
}

void DBusBroker::Scan()
{
    Call(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "Scan", {});
}

std::unique_ptr<BrokerApplication> CreateBrokerApp()
{
    return std::make_unique<DBusBroker>(QDBusConnection::sessionBus());
}

} // namespace ticksieve
