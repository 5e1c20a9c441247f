#include "FrmMainPort.h"

#include "frmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace ticksieve {

FrmMainPort::FrmMainPort(frmMain& window) : window_(window), timer_(new QTimer(&window))
{
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(1000);
}

WindowHandle FrmMainPort::NativeHandle()
{
    return static_cast<WindowHandle>(window_.winId());
}

void FrmMainPort::SetSettings(CProgramSettings* settings)
{
    window_.SetSettings(settings);
}

void FrmMainPort::SetHelpFile(const std::string& path)
{
    helpFile_ = path;
}

void FrmMainPort::PrepareGridAndLists()
{
    // frmMain builds its grid, loads the catalogues and fills the first list when it is created.
}

void FrmMainPort::SetApplyTo(int applyTo)
{
    window_.SetApplyTo(applyTo);
}

int FrmMainPort::ApplyTo()
{
    return window_.ApplyTo();
}

void FrmMainPort::SetScanRange(int range)
{
    window_.SetScanRange(range);
}

int FrmMainPort::ScanRange()
{
    return window_.ScanRange();
}

void FrmMainPort::SetScanRangeNumber(const std::string& text)
{
    window_.SetScanRangeNumber(std::string_view(text));
    window_.ShowScanRangeNumber();
}

int FrmMainPort::ScanRangeNumber()
{
    return window_.ScanRangeNumber();
}

void FrmMainPort::SetAnalysisType(int type)
{
    window_.SetAnalysisType(type);
}

int FrmMainPort::AnalysisType()
{
    return window_.AnalysisType();
}

void FrmMainPort::SetViewToggles(bool minimiseOnScan, bool includeComments, bool windowInTaskbar)
{
    window_.SetViewToggles(minimiseOnScan, includeComments, windowInTaskbar);
}

bool FrmMainPort::MinimiseOnScan()
{
    return window_.MinimiseOnScan();
}

bool FrmMainPort::IncludeComments()
{
    return window_.IncludeComments();
}

bool FrmMainPort::WindowInTaskbar()
{
    return window_.WindowInTaskbar();
}

void FrmMainPort::SetGridMode(const std::string& mode)
{
    window_.SetGridMode(mode);
}

void FrmMainPort::SetEditorLayout(EditorMode mode)
{
    window_.SetEditorLayout(mode);
}

std::string FrmMainPort::FormulaText()
{
    return window_.FormulaBoxText();
}

std::vector<std::string> FrmMainPort::GridLines()
{
    return window_.GridLineTexts();
}

std::optional<int> FrmMainPort::SelectedApplyToButton()
{
    return window_.CheckedApplyTo();
}

std::optional<int> FrmMainPort::SelectedRangeButton()
{
    return window_.CheckedScanRange();
}

bool FrmMainPort::ExploreSelected()
{
    return window_.ExploreChecked();
}

void FrmMainPort::ShowWindow()
{
    window_.show();
}

void FrmMainPort::Minimise()
{
    // A window manager minimises top-level windows only: a docked window is put aside instead and
    // comes back when the user returns to the host.
    if (window_.windowHandle() != nullptr && window_.windowHandle()->parent() != nullptr) {
        if (windows_ != nullptr)
            windows_->HideUntilHostActive(NativeHandle());
        return;
    }
    window_.showMinimized();
}

void FrmMainPort::ProcessPendingEvents()
{
    QApplication::processEvents();
}

void FrmMainPort::SetTimerEnabled(bool on)
{
    if (on && !ending_)
        timer_->start();
    else
        timer_->stop();
}

void FrmMainPort::SetClipboardText(const std::string& text)
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

void FrmMainPort::ShowExclamation(const std::string& caption, const std::string& text)
{
    // A box can only belong to a top-level window: while docked it stands alone (application-modal).
    const bool docked = window_.windowHandle() != nullptr && window_.windowHandle()->parent() != nullptr;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, window_.isVisible() && !docked ? &window_ : nullptr);
    box.setObjectName(QStringLiteral("ShellMessage"));
    box.exec();
}

std::string FrmMainPort::Today()
{
    return QLocale::system().toString(QDate::currentDate(), QStringLiteral("dd MMM yyyy")).toStdString();
}

void FrmMainPort::Quit()
{
    ending_ = true;
    exitCode_ = 0;
    timer_->stop();
    QCoreApplication::exit(0);
}

void FrmMainPort::EndAtOnce()
{
    ending_ = true;
    exitCode_ = 1;
    timer_->stop();
    QCoreApplication::exit(1);
}

} // namespace ticksieve
