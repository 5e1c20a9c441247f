#include "HostWindow.h"

#include "CustomTools.h"
#include "HostAutomation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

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

QString ApplyToText(int applyTo)
{
    return applyTo == 1 ? QStringLiteral("current symbol") : QStringLiteral("all symbols");
}

QString RangeText(int mode, int n)
{
    switch (mode) {
    case 0:
        return QStringLiteral("all quotes");
    case 1:
        return QStringLiteral("last %1 bar(s)").arg(n);
    case 2:
        return QStringLiteral("last %1 day(s)").arg(n);
    default:
        return QStringLiteral("range mode %1, n = %2").arg(mode).arg(n);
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
    settingsLabel_->setText(QStringLiteral("%1 of %2\nApply to: %3\nRange: %4")
                                .arg(settings.Scan ? QStringLiteral("Scan") : QStringLiteral("Exploration"),
                                     settings.FormulaPath.isEmpty() ? QStringLiteral("(no formula loaded)")
                                                                    : settings.FormulaPath,
                                     ApplyToText(settings.ApplyTo), RangeText(settings.RangeMode, settings.RangeN)));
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
        summary_->setText(QStringLiteral("Database: %1\n%2").arg(databaseFolder_, backend_->Summary()));
    });
    connect(fileMenu, &QMenu::aboutToShow, import, [this, import] { import->setEnabled(backend_->CanImport()); });
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    toolsMenu_ = menuBar()->addMenu(QStringLiteral("&Tools"));
    connect(toolsMenu_, &QMenu::aboutToShow, this, &HostWindow::RebuildToolsMenu);
    RebuildToolsMenu();
    auto* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* engineHelp = helpMenu->addAction(QStringLiteral("&Formula Engine..."), this, &HostWindow::ShowEngineHelp);
    engineHelp->setObjectName(QStringLiteral("mEngineHelp"));

    summary_ = new QLabel(this);
    summary_->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    summary_->setMargin(8);
    setCentralWidget(summary_);
    analysisWindow_ = new AnalysisWindow(this);
    connect(&analysis_, &HostAnalysis::RunRequested, this, &HostWindow::Run);
    setWindowTitle(HostWindowTitle({}));
    resize(1180, 760);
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
    summary_->setText(QStringLiteral("Database: %1\n%2").arg(databaseFolder_, backend_->Summary()));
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
    analysisWindow_->Show(settings, nullptr);
    analysisWindow_->Show(settings, backend_->RunAnalysis(analysisWindow_, settings));
    running_ = false;
    if (!pendingRuns_.isEmpty()) {
        const bool next = pendingRuns_.takeFirst();
        QTimer::singleShot(0, this, [this, next] { Run(next); });
    }
}

} // namespace ticksieve::standin
