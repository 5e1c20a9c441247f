#include "ProgramShell.h"

#include "BrokerFilterNames.h"
#include "HelpOpener.h"
#include "LibraryCommands.h"
#include "MainWindowScreenHost.h"
#include "SettingsParameterStore.h"
#include "ShellPlatform.h"
#include "frmAbout.h"
#include "frmFilter.h"
#include "frmMain.h"
#include "frmPreferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QStatusBar>
#include <QTimer>

namespace ticksieve {

// The filter window, created hidden at start-up for the open database.
class ProgramShell::FilterWindowAdapter : public FilterWindowPort
{
public:
    explicit FilterWindowAdapter(ProgramShell& shell) : shell_(shell) {}

    void Load(const std::string& databaseFolder) override
    {
        FilterWindowLinks links;
        frmMain* window = shell_.window_.get();
        links.SetFilterExpression = [window](const std::string& expression) {
            window->SetFilterExpression(expression);
        };
        links.UpdateFormula = [window] { window->UpdateFormula(); };
        std::unique_ptr<BrokerFilterNames> names;
        if (BrokerApplication* broker = shell_.startUp_->BrokerApp())
            names = std::make_unique<BrokerFilterNames>(*broker);
        links.Names = names.get();
        filter_ = std::make_unique<frmFilter>(databaseFolder, std::move(links), window);
        names_ = std::move(names);
        filter_->setObjectName(QStringLiteral("frmFilter"));
        if (!filter_->IsLoaded())
            filter_->Form_Load();
    }
    void DatabaseChanged(const std::string& oldFolder, const std::string& newFolder) override
    {
        if (filter_)
            filter_->DatabaseChanged(oldFolder, newFolder);
    }
    void Unload() override
    {
        if (filter_)
            filter_->Unload();
    }
    void Show()
    {
        if (filter_)
            filter_->ShowModal();
    }
    QWidget* Widget() const { return filter_.get(); }

private:
    ProgramShell& shell_;
    std::unique_ptr<BrokerFilterNames> names_; // outlives the window that asks it
    std::unique_ptr<frmFilter> filter_;
};

ProgramShell::ProgramShell(std::filesystem::path programFolder, StartUp::BrokerFactory createBroker,
                           WindowSystem& windows, SettingsStore& store, SettingsMessageSink& messages,
                           std::filesystem::path libraryFolder, std::filesystem::path perUserFolder)
    : programFolder_(std::move(programFolder)),
      libraryFolder_(libraryFolder.empty() ? programFolder_ : std::move(libraryFolder)), windows_(windows),
      window_(std::make_unique<frmMain>()), port_(std::make_unique<FrmMainPort>(*window_)),
      filters_(std::make_unique<FilterWindowAdapter>(*this))
{
    startUp_ =
        std::make_unique<StartUp>(std::move(createBroker), windows, store, messages, *port_, *filters_, programFolder_);
    startUp_->SetPerUserFolder(std::move(perUserFolder));
    port_->SetWindowSystem(&windows);
    window_->installEventFilter(this);
    focusCheck_.setSingleShot(true);
    connect(&focusCheck_, &QTimer::timeout, this, &ProgramShell::CheckFocus);
    // Every dialog and message box of the program, to give the focus back when it closes.
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    ConnectCommands();
}

ProgramShell::~ProgramShell()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    if (window_)
        window_->removeEventFilter(this);
}

// A dialog or message box has closed: the keyboard focus goes back into the main
// window, to the control that had it. Neither the host (which holds the docked
// window) nor a window manager does that for a window inside another program's
// window, and a message box shown without an owner has no window to fall back to.
// A window manager may hand the focus to the host a little after the dialog has
// gone or the click came (its own choice of the focused window): look again
// a few times.
void ProgramShell::ScheduleFocusReturn()
{
    focusChecksLeft_ = 3;
    focusCheck_.start(0);
}

void ProgramShell::CheckFocus()
{
    ReturnFocusAfterDialog();
    if (--focusChecksLeft_ > 0)
        focusCheck_.start(focusChecksLeft_ == 2 ? 150 : 300);
}

void ProgramShell::ReturnFocusAfterDialog()
{
    if (startUp_->Closed() || !window_->isVisible() || QApplication::activeModalWidget() != nullptr)
        return;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            return; // that one keeps the focus
    if (QApplication::activeWindow() == window_.get())
        return;
    windows_.Focus(port_->NativeHandle());
}

QWidget* ProgramShell::FilterWindow() const
{
    return filters_->Widget();
}

StartUp::LoadResult ProgramShell::Start()
{
    const StartUp::LoadResult result = startUp_->Form_Load();
    if (result == StartUp::LoadResult::Running)
        ScheduleFocusReturn();
    return result;
}

void ProgramShell::ConnectCommands()
{
    frmMain* w = window_.get();
    connect(port_->Timer1(), &QTimer::timeout, this, [this] { startUp_->Timer1_Timer(); });
    connect(w, &frmMain::RunRequested, this, [this, w] {
        // A run that stops part-way leaves the host as it was; say so on the status line
        // instead of leaving the trader to wonder why nothing happened.
        const RunReport report = startUp_->Run();
        if (report.Outcome == RunOutcome::Stopped) {
            w->statusBar()->showMessage(QString::fromStdString("The screen did not run: " + report.Failure), 20000);
            // Minimised or put aside for the run: there are no results to look at, so the
            // window comes back with its message.
            if (!startUp_->Closed() && (!w->isVisible() || w->isMinimized()))
                windows_.BringToFront(port_->NativeHandle());
        } else if (report.Outcome == RunOutcome::Ran) {
            w->statusBar()->clearMessage();
        }
    });
    connect(w, &frmMain::CopyRequested, this, [this] { startUp_->mCopy_Click(); });
    connect(w, &frmMain::WindowInTaskbarToggled, this,
            [this](bool inTaskbar) { startUp_->WindowInTaskbarToggled(inTaskbar); });
    connect(w, &frmMain::FilterRequested, this, [this] { filters_->Show(); });
    screenHost_ = std::make_unique<MainWindowScreenHost<frmMain>>(*w);
    library_ = new LibraryCommands(libraryFolder_, *screenHost_, w);
    library_->setParent(this);
    ConnectLibraryCommands(w, library_);
    connect(w, &frmMain::PreferencesRequested, this, [this, w] {
        CProgramSettings* settings = startUp_->AppSettings();
        if (settings == nullptr)
            return;
        SettingsParameterStore parameters(*settings);
        frmPreferences preferences(parameters, w);
        preferences.exec();
    });
    connect(w, &frmMain::AboutRequested, this, [w] {
        frmAbout about(w);
        about.exec();
    });
    connect(w, &frmMain::ContentsRequested, this,
            [this, w] { HelpOpener(QString::fromStdU16String(programFolder_.u16string())).OpenContents(w); });
    connect(w, &frmMain::ReadmeRequested, this,
            [this] { HelpOpener(QString::fromStdU16String(programFolder_.u16string())).OpenReadme(); });
    ConnectDockedWindowRecovery(windows_, this, [this](QWidget* widget) { OnDockedWindowRecovered(widget); });
}

void ProgramShell::BringToFront()
{
    // Nothing to show before the window is up or once it is closing.
    if (startUp_->Closed() || startUp_->AmiBrokerWindow() == 0)
        return;
    windows_.BringToFront(port_->NativeHandle());
}

void ProgramShell::OnDockedWindowRecovered(QWidget* widget)
{
    // The host's window took ours down with it: let the watch notice at once rather than
    // showing a stray window for up to a second. Without the watch the window comes back alone.
    if (port_->Timer1()->isActive())
        startUp_->Timer1_Timer();
    if (!startUp_->Closed() && widget != nullptr)
        widget->show();
}

bool ProgramShell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched) != nullptr &&
        static_cast<QWidget*>(watched)->isWindow())
        ScheduleFocusReturn();
    // A click into the docked window: a window manager gives the focus to the
    // window it manages, the host's, and the keys would go there.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_.get() && event->spontaneous())
        ScheduleFocusReturn();
    if (watched == window_.get() && event->type() == QEvent::Close && !port_->Ending())
        startUp_->Close(); // the closing request is never refused
    return QObject::eventFilter(watched, event);
}

} // namespace ticksieve
