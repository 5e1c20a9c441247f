#include "HostWindow.h"

#include "CustomTools.h"
#include "HostAutomation.h"
#include "SymbolPane.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <xcb/xcb.h>

#include <cstdlib>

// The help pages are linked in from a static library, so their resource is registered by hand.
static void RegisterHostHelp()
{
    Q_INIT_RESOURCE(HostHelp);
}

namespace ticksieve::standin {
namespace {

// The host's own options live beside its tools list.
void UseHostBranch(CProgramSettings& settings, const char* section)
{
    UseCustomToolsBranch(settings);
    settings.SetSection(section);
}

QString ApplyToText(int applyTo, const QString& currentSymbol)
{
    if (applyTo != 1)
        return QStringLiteral("all symbols");
    return currentSymbol.isEmpty() ? QStringLiteral("current symbol")
                                   : QStringLiteral("current symbol (%1)").arg(currentSymbol);
}

int ReadNumber(CProgramSettings& settings, const char* key, int fallback)
{
    bool ok = false;
    const int value = QString::fromStdString(settings.ReadEntry(key, "")).toInt(&ok);
    return ok ? value : fallback;
}

QString RangeText(int mode, int n)
{
    switch (mode) {
    case 0: return QStringLiteral("all quotes");
    case 1: return QStringLiteral("last %1 bar(s)").arg(n);
    case 2: return QStringLiteral("last %1 day(s)").arg(n);
    default: return QStringLiteral("range mode %1, n = %2").arg(mode).arg(n);
    }
}

} // namespace

QString HostWindowTitle(const QString& databaseFolder)
{
    const QString name = QFileInfo(databaseFolder).fileName();
    return QStringLiteral("AmiBroker stand-in - ") + (name.isEmpty() ? QStringLiteral("(no database)") : name);
}

AnalysisWindow::AnalysisWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("Analysis"));
    auto* layout = new QVBoxLayout(this);
    settingsLabel_ = new QLabel(this);
    settingsLabel_->setObjectName(QStringLiteral("analysisSettings"));
    settingsLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formula_ = new QPlainTextEdit(this);
    formula_->setObjectName(QStringLiteral("analysisFormula"));
    formula_->setReadOnly(true);
    layout->addWidget(settingsLabel_);
    layout->addWidget(formula_, 1);
    // Room for the result list and the chart below it, within the screen.
    QSize size(760, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.95);
    resize(size);
}

void AnalysisWindow::Show(const AnalysisSettings& settings, QWidget* result)
{
    settingsLabel_->setText(
        QStringLiteral("%1 of %2\nApply to: %3\nRange: %4")
            .arg(settings.Scan ? QStringLiteral("Scan") : QStringLiteral("Exploration"),
                 settings.FormulaPath.isEmpty() ? QStringLiteral("(no formula loaded)") : settings.FormulaPath,
                 ApplyToText(settings.ApplyTo, settings.CurrentSymbol),
                 RangeText(settings.RangeMode, settings.RangeN)));
    formula_->setPlainText(settings.FormulaText);
    delete result_;
    result_ = result;
    // With a result list the formula takes a few lines, the list the rest.
    formula_->setMaximumHeight(result != nullptr ? 120 : QWIDGETSIZE_MAX);
    if (result != nullptr)
        static_cast<QVBoxLayout*>(layout())->addWidget(result, 1);
    show();
    raise();
}

HostWindow::HostWindow(CProgramSettings& settings, std::unique_ptr<QuotesBackend> backend, HostAnalysis& analysis)
    : settings_(settings), backend_(std::move(backend)), analysis_(analysis)
{
    setObjectName(QStringLiteral("HostWindow"));
    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("&Open Database..."), this, &HostWindow::OpenDatabaseClicked);
    QAction* import = fileMenu->addAction(QStringLiteral("&Import ASCII..."), this, [this] {
        backend_->Import(this);
        summary_->setText(QStringLiteral("Database: %1 - %2").arg(databaseFolder_, backend_->Summary()));
        ReloadSymbols();
    });
    connect(fileMenu, &QMenu::aboutToShow, import, [this, import] { import->setEnabled(backend_->CanImport()); });
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    auto* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    showPanes_ = viewMenu->addAction(QStringLiteral("&Symbols and Chart"));
    showPanes_->setObjectName(QStringLiteral("mShowPanes"));
    showPanes_->setCheckable(true);
    showPanes_->setChecked(true);
    showPanes_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    auto* watchMenu = menuBar()->addMenu(QStringLiteral("&Watchlists"));
    watchMenu->setObjectName(QStringLiteral("mWatchlists"));
    BuildWatchListMenu(watchMenu);
    toolsMenu_ = menuBar()->addMenu(QStringLiteral("&Tools"));
    connect(toolsMenu_, &QMenu::aboutToShow, this, &HostWindow::RebuildToolsMenu);
    RebuildToolsMenu();
    auto* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* engineHelp = helpMenu->addAction(QStringLiteral("&Formula Engine..."), this, &HostWindow::ShowEngineHelp);
    engineHelp->setObjectName(QStringLiteral("mEngineHelp"));

    // The status line names the database.
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("hostSummary"));
    statusBar()->addWidget(summary_, 1);
    BuildPanes();
    connect(showPanes_, &QAction::toggled, sidePane_, &QWidget::setVisible);
    analysisWindow_ = new AnalysisWindow(this);
    connect(&analysis_, &HostAnalysis::RunRequested, this, &HostWindow::Run);
    setWindowTitle(HostWindowTitle({}));
    RestoreLayout();
}

// The host's own panes on the left (the symbol list above the chart of the current symbol); the rest of the
// window is the area a docked program fills.
void HostWindow::BuildPanes()
{
    symbols_ = new SymbolPane;
    auto* chartPane = new QWidget;
    chartPane->setObjectName(QStringLiteral("chartPane"));
    currentLabel_ = new QLabel(chartPane);
    currentLabel_->setObjectName(QStringLiteral("lblCurrentSymbol"));
    currentLabel_->setWordWrap(true);
    currentLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chart_ = backend_->CreateChart(chartPane);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(4, 0, 4, 0);
    chartLayout->setSpacing(2);
    chartLayout->addWidget(currentLabel_);
    if (chart_ != nullptr) {
        chart_->setMinimumHeight(150);
        chartLayout->addWidget(chart_, 1);
    }

    sideSplit_ = new QSplitter(Qt::Vertical);
    sideSplit_->setObjectName(QStringLiteral("sideSplitter"));
    sideSplit_->addWidget(symbols_);
    sideSplit_->addWidget(chartPane);
    sideSplit_->setStretchFactor(0, 3);
    sideSplit_->setStretchFactor(1, 2);
    sideSplit_->setChildrenCollapsible(false);
    sidePane_ = sideSplit_;
    sidePane_->setMinimumWidth(200);

    dockArea_ = new QWidget;
    dockArea_->setObjectName(QStringLiteral("dockArea"));
    dockArea_->installEventFilter(this);
    // The panes' clicks are seen before their widgets handle them (see eventFilter).
    qApp->installEventFilter(this);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("hostSplitter"));
    split_->addWidget(sidePane_);
    split_->addWidget(dockArea_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setCollapsible(1, false);
    setCentralWidget(split_);

    connect(symbols_, &SymbolPane::CurrentSymbolChanged, this, &HostWindow::OnCurrentSymbolChanged);
    connect(symbols_, &SymbolPane::ContextMenuRequested, this, &HostWindow::ShowSymbolContextMenu);
}

// Opens within the screen's available area at the size it had when it was closed (first start: 1180 x 760 or
// less); the panes keep the widths the user gave them.
void HostWindow::RestoreLayout()
{
    UseHostBranch(settings_, "Settings");
    QSize size(ReadNumber(settings_, "WindowWidth", 1180), ReadNumber(settings_, "WindowHeight", 760));
    QRect available(0, 0, 1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    size = size.expandedTo(QSize(640, 480)).boundedTo(available.size());
    resize(size);
    const QByteArray split = QByteArray::fromBase64(QByteArray::fromStdString(settings_.ReadEntry("PaneSizes", "")));
    const QByteArray side = QByteArray::fromBase64(QByteArray::fromStdString(settings_.ReadEntry("SidePaneSizes", "")));
    if (split.isEmpty() || !split_->restoreState(split)) {
        // A quarter of the width for the symbols, the rest for the docked program.
        const int pane = std::clamp(size.width() / 4, 240, 340);
        split_->setSizes({pane, size.width() - pane});
    }
    if (side.isEmpty() || !sideSplit_->restoreState(side))
        sideSplit_->setSizes({size.height() * 3 / 5, size.height() * 2 / 5});
    const bool shown = settings_.ReadEntry("ShowPanes", "1") != "0";
    showPanes_->setChecked(shown);
    sidePane_->setVisible(shown);
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the host's own panes takes the keyboard back from a docked program.
    if (event->type() == QEvent::MouseButtonPress && sidePane_ != nullptr) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == sidePane_ || sidePane_->isAncestorOf(widget)))
            TakeKeyboard();
    }
    if (watched == dockArea_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PublishClientArea();
    return QMainWindow::eventFilter(watched, event);
}

bool HostWindow::event(QEvent* event)
{
    const bool done = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::WinIdChange:
        publishedOn_ = 0;
        PublishClientArea();
        break;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::LayoutRequest: PublishClientArea(); break;
    case QEvent::Move: FitToScreen(); break;
    default: break;
    }
    return done;
}

// A window manager's frame becomes known once the window is on the screen: the window, frame
// included, then fits the screen's available area. Done once; the user's own size is kept later.
void HostWindow::FitToScreen()
{
    if (fittedToScreen_ || !isVisible() || frameGeometry() == geometry())
        return;
    fittedToScreen_ = true;
    const QScreen* screen = this->screen();
    if (screen == nullptr || isMaximized() || isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    const QSize size = geometry().size().boundedTo(available.marginsRemoved(margins).size());
    resize(size);
    const QSize frameSize = size.grownBy(margins);
    move(std::clamp(frame.left(), available.left(),
                    std::max(available.left(), available.right() + 1 - frameSize.width())),
         std::clamp(frame.top(), available.top(),
                    std::max(available.top(), available.bottom() + 1 - frameSize.height())));
}

// The keyboard goes to the window system's focus window. After a click into a docked program that is the
// program's window, and without a window manager nothing gives it back to the host when the host's own panes are
// clicked (the host still counts as the active window, so the toolkit does not ask for it): ask here.
void HostWindow::TakeKeyboard()
{
    const WId window = internalWinId();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (window == 0 || x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool ours = focus != nullptr && focus->focus == static_cast<xcb_window_t>(window);
    std::free(focus);
    if (ours)
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// The docked program's place, in the top-level window's own coordinates, for whoever docks into it.
void HostWindow::PublishClientArea()
{
    const WId window = internalWinId();
    if (window == 0 || dockArea_ == nullptr)
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    const QRect area(dockArea_->mapTo(this, QPoint(0, 0)), dockArea_->size());
    if (window == publishedOn_ && area == publishedArea_)
        return;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "_TICKSIEVE_CLIENT_AREA";
    auto cookie = xcb_intern_atom(connection, 0, sizeof kName - 1, kName);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (atom == nullptr)
        return;
    const std::uint32_t values[4] = {
        static_cast<std::uint32_t>(std::max(0, area.x())), static_cast<std::uint32_t>(std::max(0, area.y())),
        static_cast<std::uint32_t>(std::max(0, area.width())), static_cast<std::uint32_t>(std::max(0, area.height()))};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 4, values);
    xcb_flush(connection);
    std::free(atom);
    publishedOn_ = window;
    publishedArea_ = area;
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    UseHostBranch(settings_, "Settings");
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    settings_.WriteEntry("WindowWidth", std::to_string(size.width()));
    settings_.WriteEntry("WindowHeight", std::to_string(size.height()));
    settings_.WriteEntry("PaneSizes", split_->saveState().toBase64().toStdString());
    settings_.WriteEntry("SidePaneSizes", sideSplit_->saveState().toBase64().toStdString());
    settings_.WriteEntry("ShowPanes", showPanes_->isChecked() ? "1" : "0");
    settings_.WriteEntry("CurrentSymbol", CurrentSymbol().toStdString());
    QMainWindow::closeEvent(event);
}

QString HostWindow::CurrentSymbol() const
{
    QMutexLocker lock(&shared_);
    return currentSymbol_;
}

bool HostWindow::SetCurrentSymbol(const QString& ticker)
{
    return symbols_->SelectSymbol(ticker);
}

void HostWindow::OnCurrentSymbolChanged(const QString& ticker)
{
    {
        QMutexLocker lock(&shared_);
        currentSymbol_ = ticker;
    }
    QString text = ticker.isEmpty() ? QStringLiteral("No symbol selected.") : ticker;
    for (const SymbolEntry& s : backend_->Symbols()) {
        if (s.Ticker != ticker)
            continue;
        if (!s.Name.isEmpty())
            text += QStringLiteral(" - ") + s.Name;
        QStringList where;
        for (const QString& c : {s.Market, s.Sector, s.Industry})
            if (!c.isEmpty())
                where << c;
        if (!where.isEmpty())
            text += QStringLiteral(" (%1)").arg(where.join(QStringLiteral(", ")));
        break;
    }
    currentLabel_->setText(QStringLiteral("Current symbol: ") + text);
    if (chart_ != nullptr)
        backend_->ShowChart(chart_, ticker);
}

void HostWindow::ReloadSymbols()
{
    UseHostBranch(settings_, "Settings");
    symbols_->Reload(*backend_, QString::fromStdString(settings_.ReadEntry("CurrentSymbol", "")));
}

void HostWindow::BuildWatchListMenu(QMenu* menu)
{
    QAction* create = menu->addAction(QStringLiteral("&New Watchlist..."), this, [this] { NewWatchListClicked(); });
    create->setObjectName(QStringLiteral("mNewWatchlist"));
    QAction* rename =
        menu->addAction(QStringLiteral("&Rename Watchlist..."), this, &HostWindow::RenameWatchListClicked);
    rename->setObjectName(QStringLiteral("mRenameWatchlist"));
    QAction* remove =
        menu->addAction(QStringLiteral("&Delete Watchlist..."), this, &HostWindow::DeleteWatchListClicked);
    remove->setObjectName(QStringLiteral("mDeleteWatchlist"));
    menu->addSeparator();
    QMenu* addTo = menu->addMenu(QStringLiteral("&Add Selected Symbols To"));
    addTo->setObjectName(QStringLiteral("mAddToWatchlist"));
    connect(addTo, &QMenu::aboutToShow, this, [this, addTo] { FillAddToMenu(addTo, symbols_->SelectedTickers()); });
    QAction* takeOut =
        menu->addAction(QStringLiteral("Re&move Selected Symbols from the Shown Watchlist"), this,
                        [this] { RemoveFromWatchList(symbols_->ShownWatchList(), symbols_->SelectedTickers()); });
    takeOut->setObjectName(QStringLiteral("mRemoveFromWatchlist"));
    menu->addSeparator();
    QAction* import = menu->addAction(QStringLiteral("&Import Tickers..."), this, &HostWindow::ImportWatchListClicked);
    import->setObjectName(QStringLiteral("mImportWatchlist"));
    connect(menu, &QMenu::aboutToShow, this, [=, this] {
        const bool has = backend_->HasWatchLists();
        for (QAction* a : {create, rename, remove, import})
            a->setEnabled(has);
        addTo->setEnabled(has && !symbols_->SelectedTickers().isEmpty());
        takeOut->setEnabled(has && symbols_->ShownWatchList() >= 0 && !symbols_->SelectedTickers().isEmpty());
    });
}

// One entry per watchlist, then a new list made of the tickers.
void HostWindow::FillAddToMenu(QMenu* menu, const QStringList& tickers)
{
    menu->clear();
    const QStringList names = backend_->WatchListNames();
    for (int n = 0; n < names.size(); ++n)
        if (!names[n].isEmpty())
            menu->addAction(names[n], this, [this, n, tickers] { AddToWatchList(n, tickers); });
    if (!menu->isEmpty())
        menu->addSeparator();
    menu->addAction(QStringLiteral("New Watchlist..."), this, [this, tickers] { NewWatchListClicked(tickers); });
}

void HostWindow::ShowSymbolContextMenu(const QPoint& at)
{
    const QStringList tickers = symbols_->SelectedTickers();
    if (tickers.isEmpty() || !backend_->HasWatchLists())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("symbolContextMenu"));
    QMenu* addTo =
        menu.addMenu(tickers.size() == 1 ? QStringLiteral("Add %1 to Watchlist").arg(tickers.front())
                                         : QStringLiteral("Add %1 Symbols to Watchlist").arg(tickers.size()));
    addTo->setObjectName(QStringLiteral("mContextAddTo"));
    FillAddToMenu(addTo, tickers);
    const int shown = symbols_->ShownWatchList();
    if (shown >= 0) {
        const QString name = backend_->WatchListNames().value(shown);
        menu.addAction(QStringLiteral("Remove from \"%1\"").arg(name), this,
                       [this, shown, tickers] { RemoveFromWatchList(shown, tickers); });
    }
    menu.exec(at);
}

// The result list offers its row's symbol for a watchlist.
void HostWindow::ShowResultContextMenu(QWidget* result, const QPoint& at)
{
    auto* view = qobject_cast<QAbstractItemView*>(result);
    if (view == nullptr || !backend_->HasWatchLists())
        return;
    QStringList tickers;
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0))
        if (!tickers.contains(index.data().toString()))
            tickers << index.data().toString();
    if (tickers.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("resultContextMenu"));
    QMenu* addTo =
        menu.addMenu(tickers.size() == 1 ? QStringLiteral("Add %1 to Watchlist").arg(tickers.front())
                                         : QStringLiteral("Add %1 Symbols to Watchlist").arg(tickers.size()));
    FillAddToMenu(addTo, tickers);
    // The watchlists that hold one of the symbols, to take them out again.
    QMenu* removeFrom =
        menu.addMenu(tickers.size() == 1 ? QStringLiteral("Remove %1 from Watchlist").arg(tickers.front())
                                         : QStringLiteral("Remove %1 Symbols from Watchlist").arg(tickers.size()));
    const QStringList names = backend_->WatchListNames();
    for (int n = 0; n < names.size(); ++n) {
        const QStringList members = backend_->WatchListMembers(n);
        if (!names[n].isEmpty() &&
            std::any_of(tickers.begin(), tickers.end(), [&](const QString& t) { return members.contains(t); }))
            removeFrom->addAction(names[n], this, [this, n, tickers] { RemoveFromWatchList(n, tickers); });
    }
    removeFrom->setEnabled(!removeFrom->isEmpty());
    menu.addAction(QStringLiteral("Show %1 in the Symbol List").arg(tickers.front()), this,
                   [this, ticker = tickers.front()] { SetCurrentSymbol(ticker); });
    menu.exec(view->viewport()->mapToGlobal(at));
}

bool HostWindow::NewWatchList(const QString& name, int* number)
{
    int created = -1;
    const QString error = backend_->CreateWatchList(name.trimmed(), &created);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("New Watchlist"), error);
        return false;
    }
    if (number)
        *number = created;
    ReloadSymbols();
    return true;
}

bool HostWindow::AddToWatchList(int list, const QStringList& tickers)
{
    int added = 0;
    const QString error = backend_->ChangeWatchList(list, tickers, true, &added);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Watchlists"), error);
        return false;
    }
    const QString name = backend_->WatchListNames().value(list);
    statusBar()->showMessage(
        QStringLiteral("%1 added to \"%2\".")
            .arg(added == 1 ? QStringLiteral("1 symbol") : QStringLiteral("%1 symbols").arg(added), name),
        8000);
    ReloadSymbols();
    return true;
}

bool HostWindow::RemoveFromWatchList(int list, const QStringList& tickers)
{
    if (list < 0)
        return false;
    int removed = 0;
    const QString error = backend_->ChangeWatchList(list, tickers, false, &removed);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Watchlists"), error);
        return false;
    }
    statusBar()->showMessage(
        QStringLiteral("%1 removed from \"%2\".")
            .arg(removed == 1 ? QStringLiteral("1 symbol") : QStringLiteral("%1 symbols").arg(removed),
                 backend_->WatchListNames().value(list)),
        8000);
    ReloadSymbols();
    return true;
}

void HostWindow::NewWatchListClicked(const QStringList& tickers)
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("New Watchlist"), QStringLiteral("Name:"),
                                               QLineEdit::Normal, {}, &ok);
    int number = -1;
    if (!ok || !NewWatchList(name, &number))
        return;
    if (!tickers.isEmpty())
        AddToWatchList(number, tickers);
    symbols_->ShowWatchList(number);
}

int HostWindow::ChooseWatchList(const QString& title, const QString& label)
{
    const QStringList names = backend_->WatchListNames();
    QStringList items;
    QList<int> numbers;
    for (int n = 0; n < names.size(); ++n)
        if (!names[n].isEmpty()) {
            items << names[n];
            numbers << n;
        }
    if (items.isEmpty()) {
        QMessageBox::information(this, title, QStringLiteral("There is no watchlist yet."));
        return -1;
    }
    const int shown = symbols_->ShownWatchList();
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, title, label, items, std::max(0, int(numbers.indexOf(shown))), false, &ok);
    return ok ? numbers.value(int(items.indexOf(chosen)), -1) : -1;
}

void HostWindow::RenameWatchListClicked()
{
    const int list = ChooseWatchList(QStringLiteral("Rename Watchlist"), QStringLiteral("Watchlist:"));
    if (list < 0)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Rename Watchlist"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, backend_->WatchListNames().value(list), &ok);
    if (!ok)
        return;
    const QString error = backend_->RenameWatchList(list, name.trimmed());
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Rename Watchlist"), error);
    ReloadSymbols();
}

void HostWindow::DeleteWatchListClicked()
{
    const int list = ChooseWatchList(QStringLiteral("Delete Watchlist"), QStringLiteral("Watchlist:"));
    if (list < 0)
        return;
    const QString name = backend_->WatchListNames().value(list);
    if (QMessageBox::question(
            this, QStringLiteral("Delete Watchlist"),
            QStringLiteral("Delete the watchlist \"%1\" (%2 symbols)? The symbols stay in the database.")
                .arg(name)
                .arg(backend_->WatchListMembers(list).size())) != QMessageBox::Yes)
        return;
    const QString error = backend_->DeleteWatchList(list);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Delete Watchlist"), error);
    ReloadSymbols();
}

// A file of tickers, one a line, into a watchlist chosen or named here (a new name creates the list).
void HostWindow::ImportWatchListClicked()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmImportWatchlist"));
    dialog.setWindowTitle(QStringLiteral("Import Tickers into a Watchlist"));
    auto* name = new QComboBox(&dialog);
    name->setObjectName(QStringLiteral("cboWatchlistName"));
    name->setEditable(true);
    for (const QString& n : backend_->WatchListNames())
        if (!n.isEmpty())
            name->addItem(n);
    name->setCurrentText(backend_->WatchListNames().value(symbols_->ShownWatchList()));
    auto* file = new QLineEdit(&dialog);
    file->setObjectName(QStringLiteral("txtTickerFile"));
    auto* browse = new QPushButton(QStringLiteral("&File..."), &dialog);
    browse->setObjectName(QStringLiteral("btnTickerFile"));
    auto* report = new QLabel(&dialog);
    report->setObjectName(QStringLiteral("lblWatchlistReport"));
    report->setWordWrap(true);
    report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    report->setText(QStringLiteral("One ticker a line; tickers that are not in the database are left out."));
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* run = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnImportTickers"));
    run->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnCloseImportTickers"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Watchlist:"), name);
    form->addRow(QStringLiteral("Ticker file:"), fileRow);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(report, 1);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, QStringLiteral("Ticker file"), file->text());
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(run, &QPushButton::clicked, &dialog, [&] {
        QString text;
        const QString listName = name->currentText().trimmed();
        const QString error = backend_->ImportWatchList(listName, file->text().trimmed(), &text);
        report->setText(text.isEmpty() ? error : text);
        ReloadSymbols();
        if (error.isEmpty()) {
            const QStringList names = backend_->WatchListNames();
            for (int n = 0; n < names.size(); ++n)
                if (names[n].compare(listName, Qt::CaseInsensitive) == 0)
                    symbols_->ShowWatchList(n);
        }
    });
    dialog.resize(520, 220);
    dialog.exec();
}

// How the host evaluates formulas: Null rules, warm-up, the choices where formulas leave room.
void HostWindow::ShowEngineHelp()
{
    if (engineHelp_ == nullptr) {
        RegisterHostHelp();
        engineHelp_ = new QTextBrowser(this);
        engineHelp_->setWindowFlag(Qt::Window);
        engineHelp_->setObjectName(QStringLiteral("EngineHelp"));
        engineHelp_->setWindowTitle(QStringLiteral("Formula Engine"));
        QFile page(QStringLiteral(":/help/engine.md"));
        if (page.open(QIODevice::ReadOnly))
            engineHelp_->setMarkdown(QString::fromUtf8(page.readAll()));
        engineHelp_->resize(720, 640);
    }
    engineHelp_->show();
    engineHelp_->raise();
}

QString HostWindow::DatabaseFolder() const
{
    QMutexLocker lock(&shared_);
    return databaseFolder_;
}

std::optional<std::vector<std::string>> HostWindow::CategoryNames(int category)
{
    QMutexLocker lock(&shared_);
    return backend_->CategoryNames(category);
}

QString HostWindow::RememberedDatabase()
{
    UseHostBranch(settings_, "Settings");
    return QString::fromStdString(settings_.ReadEntry("DatabasePath", ""));
}

bool HostWindow::OpenDatabase(const QString& folder, bool createDemo)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    {
        QMutexLocker lock(&shared_);
        error = backend_->Open(QDir::toNativeSeparators(absolute).toStdString(), createDemo);
        if (error.isEmpty())
            databaseFolder_ = QDir::toNativeSeparators(absolute);
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The database in %1 cannot be opened:\n%2").arg(absolute, error));
        return false;
    }
    UseHostBranch(settings_, "Settings");
    settings_.WriteEntry("DatabasePath", databaseFolder_.toStdString());
    setWindowTitle(HostWindowTitle(databaseFolder_));
    summary_->setText(QStringLiteral("Database: %1 - %2").arg(databaseFolder_, backend_->Summary()));
    ReloadSymbols();
    return true;
}

void HostWindow::OpenDatabaseClicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Database"), databaseFolder_);
    if (!folder.isEmpty())
        OpenDatabase(folder);
}

void HostWindow::RebuildToolsMenu()
{
    toolsMenu_->clear();
    UseCustomToolsBranch(settings_);
    const auto tools = ReadCustomTools(settings_);
    for (int i = 0; i < static_cast<int>(tools.size()); ++i)
        toolsMenu_->addAction(QString::fromStdString(tools[static_cast<std::size_t>(i)].Name), this,
                              [this, i] { StartTool(i); });
    if (tools.empty())
        toolsMenu_->addAction(QStringLiteral("(no tools)"))->setEnabled(false);
}

void HostWindow::StartTool(int index)
{
    UseCustomToolsBranch(settings_);
    const auto tools = ReadCustomTools(settings_);
    if (index < 0 || index >= static_cast<int>(tools.size()))
        return;
    const CustomTool& tool = tools[static_cast<std::size_t>(index)];
    QString args = QString::fromStdString(tool.Args);
    if (tool.PromptForArgs) {
        bool ok = false;
        args = QInputDialog::getText(this, QString::fromStdString(tool.Name), QStringLiteral("Arguments:"),
                                     QLineEdit::Normal, args, &ok);
        if (!ok)
            return;
    }
    // The command and its arguments are handed over as a list, never through a shell.
    if (!QProcess::startDetached(QString::fromStdString(tool.Command), QProcess::splitCommand(args),
                                 QString::fromStdString(tool.InitDir)))
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The tool \"%1\" could not be started:\n%2")
                                 .arg(QString::fromStdString(tool.Name), QString::fromStdString(tool.Command)));
}

void HostWindow::Run(bool scan)
{
    // A run asked for while one is going on (the event loop keeps turning during it) waits its turn.
    if (running_) {
        pendingRuns_.append(scan);
        return;
    }
    running_ = true;
    AnalysisSettings settings;
    settings.Scan = scan;
    settings.FormulaPath = analysis_.FormulaPath();
    settings.FormulaText = analysis_.FormulaText();
    settings.ApplyTo = analysis_.ApplyTo();
    settings.RangeMode = analysis_.RangeMode();
    settings.RangeN = analysis_.RangeN();
    settings.CurrentSymbol = CurrentSymbol();
    analysisWindow_->Show(settings, nullptr);
    QWidget* result = backend_->RunAnalysis(analysisWindow_, settings);
    analysisWindow_->Show(settings, result);
    if (result != nullptr)
        if (auto* view = result->findChild<QTableView*>(QStringLiteral("resultView"))) {
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(view, &QWidget::customContextMenuRequested, this,
                    [this, view](const QPoint& at) { ShowResultContextMenu(view, at); });
        }
    running_ = false;
    if (!pendingRuns_.isEmpty()) {
        const bool next = pendingRuns_.takeFirst();
        QTimer::singleShot(0, this, [this, next] { Run(next); });
    }
}

} // namespace ticksieve::standin
