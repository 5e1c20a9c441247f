#pragma once
// The stand-in host's main window: its title names the open database, File opens another
// database, Tools lists the user's tools, and the analysis window shows each run.

#include "ProgramSettings.h"
#include "QuotesBackend.h"

#include <QMainWindow>
#include <QMutex>
#include <QPointer>

#include <memory>

class QLabel;
class QTextBrowser;
class QMenu;
class QPlainTextEdit;
class QSplitter;

namespace ticksieve::standin {

class HostAnalysis;
class SymbolPane;

// Caption of the host's main window for a database folder.
QString HostWindowTitle(const QString& databaseFolder);

class AnalysisWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AnalysisWindow(QWidget* parent = nullptr);
    void Show(const AnalysisSettings& settings, QWidget* result);

private:
    QLabel* settingsLabel_ = nullptr;
    QPlainTextEdit* formula_ = nullptr;
    QPointer<QWidget> result_;
};

class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    HostWindow(CProgramSettings& settings, std::unique_ptr<QuotesBackend> backend, HostAnalysis& analysis);

    // The open database folder, absolute, without a trailing separator. Safe from any thread.
    QString DatabaseFolder() const;
    // Opens (and remembers) a database folder; false with a message box when it cannot be used.
    bool OpenDatabase(const QString& folder, bool createDemo = false);
    // Safe from any thread.
    std::optional<std::vector<std::string>> CategoryNames(int category);

    // The remembered database folder; empty on the first start.
    QString RememberedDatabase();

    // The symbol selected in the symbol list: the current symbol of a run. Safe from any thread.
    QString CurrentSymbol() const;
    // Selects a symbol in the list; false when the database has no such symbol.
    bool SetCurrentSymbol(const QString& ticker);
    SymbolPane* Symbols() const { return symbols_; }

    // Watchlist commands, also on the symbol list's and the result list's context menus. Each reports a failure
    // in a message box and returns false.
    bool NewWatchList(const QString& name, int* number = nullptr);
    bool AddToWatchList(int list, const QStringList& tickers);
    bool RemoveFromWatchList(int list, const QStringList& tickers);

    // The place a docked program fills: the widget `dockArea`, whose rectangle in this window is
    // published on the top-level X window as _TICKSIEVE_CLIENT_AREA whenever it changes.
    QWidget* DockArea() const { return dockArea_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PublishClientArea();
    void TakeKeyboard();
    void FitToScreen();
    void BuildPanes();
    void BuildWatchListMenu(QMenu* menu);
    void FillAddToMenu(QMenu* menu, const QStringList& tickers);
    void ShowSymbolContextMenu(const QPoint& at);
    void ShowResultContextMenu(QWidget* result, const QPoint& at);
    void NewWatchListClicked(const QStringList& tickers = {});
    void RenameWatchListClicked();
    void DeleteWatchListClicked();
    void ImportWatchListClicked();
    // Asks for one of the watchlists; -1 when there is none or the user cancelled.
    int ChooseWatchList(const QString& title, const QString& label);
    void OnCurrentSymbolChanged(const QString& ticker);
    void ReloadSymbols();
    void RestoreLayout();
    void OpenDatabaseClicked();
    void RebuildToolsMenu();
    void ShowEngineHelp();
    void StartTool(int index);
    void Run(bool scan);

    CProgramSettings& settings_;
    std::unique_ptr<QuotesBackend> backend_;
    HostAnalysis& analysis_;
    // The automation objects answer on a thread of their own: these two are shared with it.
    mutable QMutex shared_;
    QString databaseFolder_;
    QString currentSymbol_;
    QLabel* summary_ = nullptr;
    SymbolPane* symbols_ = nullptr;
    QWidget* chart_ = nullptr;
    QLabel* currentLabel_ = nullptr;
    QWidget* sidePane_ = nullptr;
    QSplitter* split_ = nullptr;
    QSplitter* sideSplit_ = nullptr;
    QWidget* dockArea_ = nullptr;
    // The published rectangle and the X window it is on; the window is checked once against the
    // screen when its frame is known.
    QRect publishedArea_;
    WId publishedOn_ = 0;
    bool fittedToScreen_ = false;
    QAction* showPanes_ = nullptr;
    QTextBrowser* engineHelp_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    AnalysisWindow* analysisWindow_ = nullptr;
    bool running_ = false;
    QList<bool> pendingRuns_;
};

} // namespace ticksieve::standin
