#pragma once
// The host's automation objects as published on the session bus: the application
// (database folder, version, category names) and its analysis window's settings.

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QStringList>

namespace ticksieve::standin {

// Lives on the automation thread; the host's window reads it from its own thread.
class HostAnalysis : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Broker.Analysis")
    Q_PROPERTY(short ApplyTo READ ApplyTo WRITE SetApplyTo)
    Q_PROPERTY(short RangeMode READ RangeMode WRITE SetRangeMode)
    Q_PROPERTY(int RangeN READ RangeN WRITE SetRangeN)
    Q_PROPERTY(QString FormulaPath READ FormulaPath)
    Q_PROPERTY(QString FormulaText READ FormulaText)
    // Every automation call received, in order ("LoadFormula(<path>)", "ApplyTo=1", "Explore", ...).
    Q_PROPERTY(QStringList CallLog READ CallLog)
public:
    using QObject::QObject;

    short ApplyTo() const;
    void SetApplyTo(short value);
    short RangeMode() const;
    void SetRangeMode(short value);
    int RangeN() const;
    void SetRangeN(int value);
    QString FormulaPath() const;
    QString FormulaText() const;
    QStringList CallLog() const;

public slots:
    // Loads the formula file as the current formula; false (and the old formula kept) when it cannot be read.
    bool LoadFormula(const QString& path);
    void ClearFilters();
    void Explore();
    void Scan();

signals:
    // Emitted after the call has been answered, so that a long analysis never holds the caller.
    void RunRequested(bool scan);
    void Changed();

private:
    void Log(const QString& call);

    mutable QMutex mutex_;
    short applyTo_ = 0;
    short rangeMode_ = 0;
    int rangeN_ = 1;
    QString formulaPath_;
    QString formulaText_;
    QStringList callLog_;
};

class HostWindow;

// Lives on the automation thread, so that a busy window never keeps a caller waiting.
class HostApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Broker.Application")
    Q_PROPERTY(QString DatabasePath READ DatabasePath)
    Q_PROPERTY(QString Version READ Version)
    // The symbol selected in the host's symbol list, the current symbol of a run.
    Q_PROPERTY(QString CurrentSymbol READ CurrentSymbol)
public:
    HostApplication(HostWindow& window, QString version, QObject* parent = nullptr);

    QString DatabasePath() const;
    QString Version() const { return version_; }
    QString CurrentSymbol() const;

public slots:
    // The names of one category of the open database (0 markets .. 4 watchlists).
    QStringList CategoryNames(int category);
    // Selects a symbol in the host's symbol list; false when the open database has no such symbol.
    bool SetCurrentSymbol(const QString& ticker);
    // Opens another database folder, as File > Open Database does.
    bool LoadDatabase(const QString& folder);
    // Closes the host.
    void Quit();

private:
    HostWindow& window_;
    QString version_;
};

} // namespace ticksieve::standin
