#include "HostAutomation.h"

#include "HostWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>

namespace ticksieve::standin {

void HostAnalysis::Log(const QString& call)
{
    {
        QMutexLocker lock(&mutex_);
        callLog_.append(call);
    }
    emit Changed();
}

short HostAnalysis::ApplyTo() const
{
    QMutexLocker lock(&mutex_);
    return applyTo_;
}

short HostAnalysis::RangeMode() const
{
    QMutexLocker lock(&mutex_);
    return rangeMode_;
}

int HostAnalysis::RangeN() const
{
    QMutexLocker lock(&mutex_);
    return rangeN_;
}

QString HostAnalysis::FormulaPath() const
{
    QMutexLocker lock(&mutex_);
    return formulaPath_;
}

QString HostAnalysis::FormulaText() const
{
    QMutexLocker lock(&mutex_);
    return formulaText_;
}

QStringList HostAnalysis::CallLog() const
{
    QMutexLocker lock(&mutex_);
    return callLog_;
}

void HostAnalysis::SetApplyTo(short value)
{
    {
        QMutexLocker lock(&mutex_);
        applyTo_ = value;
    }
    Log(QStringLiteral("ApplyTo=%1").arg(value));
}

void HostAnalysis::SetRangeMode(short value)
{
    {
        QMutexLocker lock(&mutex_);
        rangeMode_ = value;
    }
    Log(QStringLiteral("RangeMode=%1").arg(value));
}

void HostAnalysis::SetRangeN(int value)
{
    {
        QMutexLocker lock(&mutex_);
        rangeN_ = value;
    }
    Log(QStringLiteral("RangeN=%1").arg(value));
}

bool HostAnalysis::LoadFormula(const QString& path)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        // Formula files are single-byte text; Latin-1 shows them as the host reads them.
        const QString text = QString::fromLatin1(file.readAll());
        QMutexLocker lock(&mutex_);
        formulaText_ = text;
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
{}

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

QString HostApplication::CurrentSymbol() const
{
    return window_.CurrentSymbol();
}

bool HostApplication::SetCurrentSymbol(const QString& ticker)
{
    if (thread() == window_.thread())
        return window_.SetCurrentSymbol(ticker);
    bool ok = false;
    QMetaObject::invokeMethod(
        &window_, [&] { ok = window_.SetCurrentSymbol(ticker); }, Qt::BlockingQueuedConnection);
    return ok;
}

bool HostApplication::LoadDatabase(const QString& folder)
{
    // The window does the opening on its own thread; the caller waits for the outcome.
    if (thread() == window_.thread())
        return window_.OpenDatabase(folder);
    bool ok = false;
    QMetaObject::invokeMethod(
        &window_, [&] { ok = window_.OpenDatabase(folder); }, Qt::BlockingQueuedConnection);
    return ok;
}

void HostApplication::Quit()
{
    QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
}

} // namespace ticksieve::standin
