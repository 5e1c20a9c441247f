#include "HostAutomation.h"

#include "HostWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>

namespace ticksieve::standin {

void HostAnalysis::Log(const QString& call)
{
    callLog_.append(call);
    emit Changed();
}

void HostAnalysis::SetApplyTo(short value)
{
    applyTo_ = value;
    Log(QStringLiteral("ApplyTo=%1").arg(value));
}

void HostAnalysis::SetRangeMode(short value)
{
    rangeMode_ = value;
    Log(QStringLiteral("RangeMode=%1").arg(value));
}

void HostAnalysis::SetRangeN(int value)
{
    rangeN_ = value;
    Log(QStringLiteral("RangeN=%1").arg(value));
}

bool HostAnalysis::LoadFormula(const QString& path)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        // Formula files are single-byte text; Latin-1 shows them as the host reads them.
        formulaText_ = QString::fromLatin1(file.readAll());
        formulaPath_ = path;
    }
    Log(QStringLiteral("LoadFormula(%1)").arg(path));
    return ok;
}

void HostAnalysis::ClearFilters()
{
    Log(QStringLiteral("ClearFilters"));
}

void HostAnalysis::Explore()
{
    Log(QStringLiteral("Explore"));
    QTimer::singleShot(0, this, [this] { emit RunRequested(false); });
}

void HostAnalysis::Scan()
{
    Log(QStringLiteral("Scan"));
    QTimer::singleShot(0, this, [this] { emit RunRequested(true); });
}

HostApplication::HostApplication(HostWindow& window, QString version, QObject* parent)
    : QObject(parent), window_(window), version_(std::move(version))
{
}

QString HostApplication::DatabasePath() const
{
    return window_.DatabaseFolder();
}

QStringList HostApplication::CategoryNames(int category)
{
    auto names = window_.CategoryNames(category);
    if (!names) {
        if (calledFromDBus())
            sendErrorReply(QStringLiteral("Broker.Error.NotAvailable"),
                           QStringLiteral("The open database has no category names."));
        return {};
    }
    QStringList list;
    for (const auto& name : *names)
        list.append(QString::fromStdString(name));
    return list;
}

bool HostApplication::LoadDatabase(const QString& folder)
{
    return window_.OpenDatabase(folder);
}

void HostApplication::Quit()
{
    QTimer::singleShot(0, &window_, &QWidget::close);
}

} // namespace ticksieve::standin
