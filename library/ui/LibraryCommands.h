#pragma once

#include "LibraryMessages.h"
#include "ScanLibrary.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace ticksieve {

class ScreenHost;
class frmOpenSave;

// The main window's Open, Save and Save As commands. Owns the scan library
// lists, which stay between openings of the open/save window so that Save can
// write an opened scan in place later.
class LibraryCommands : public QObject
{
public:
    // owner: the main window, owner of the modal windows. messages: null for real message boxes.
    LibraryCommands(const std::filesystem::path& programFolder, ScreenHost& host, QWidget* owner,
                    LibraryMessages* messages = nullptr, DeviceOpener opener = {});

    void Open();
    void Save();
    void SaveAs();

    ScanLibrary& Library() { return library_; }

    // Shows the prepared window modally; replaced in tests to drive it.
    std::function<void(frmOpenSave&)> ShowWindow;

private:
    void ShowSaveWindow(std::int32_t analysisType);

    ScanLibrary library_;
    ScreenHost& host_;
    QWidget* owner_;
    MessageBoxes boxes_;
    LibraryMessages& messages_;
};

// Connects a main window's OpenRequested, SaveRequested and SaveAsRequested signals to the commands.
template <class MainWindow> void ConnectLibraryCommands(MainWindow* window, LibraryCommands* commands)
{
    QObject::connect(window, &MainWindow::OpenRequested, commands, &LibraryCommands::Open);
    QObject::connect(window, &MainWindow::SaveRequested, commands, &LibraryCommands::Save);
    QObject::connect(window, &MainWindow::SaveAsRequested, commands, &LibraryCommands::SaveAs);
}

} // namespace ticksieve
