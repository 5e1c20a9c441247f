#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace ticksieve {
namespace {

// How long a later start waits for the running one to answer.
constexpr int kActivateTimeoutMs = 2000;

} // namespace

bool SingleInstance::Claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return true; // no session to share: nothing to find either
    const QString service = QString::fromLatin1(kInstanceService);
    bus.registerObject(QString::fromLatin1(kInstancePath), this, QDBusConnection::ExportScriptableSlots);
    // The bus hands the name to one caller only, so two starts at the same moment cannot both win.
    const auto reply = bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    bus.unregisterObject(QString::fromLatin1(kInstancePath));
    if (!reply.isValid() && !bus.interface()->isServiceRegistered(service).value())
        return true; // the bus refused for another reason: run rather than end without a word
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, QString::fromLatin1(kInstancePath),
                                       QString::fromLatin1(kInstanceInterface), QStringLiteral("Activate"));
    bus.call(call, QDBus::Block, kActivateTimeoutMs);
    return false;
}

void SingleInstance::Activate()
{
    if (activate_)
        activate_();
}

} // namespace ticksieve
