#include "LibraryCommands.h"

#include "ScreenHost.h"
#include "frmOpenSave.h"

namespace ticksieve {

LibraryCommands::LibraryCommands(const std::filesystem::path& programFolder, ScreenHost& host, QWidget* owner,
                                 LibraryMessages* messages, DeviceOpener opener)
    : library_(programFolder, std::move(opener)), host_(host), owner_(owner), boxes_(owner),
      messages_(messages ? *messages : boxes_)
{
    ShowWindow = [](frmOpenSave& window) { window.exec(); };
}

void LibraryCommands::Open()
{
    frmOpenSave window(library_, host_, messages_, owner_);
    window.PrepareForOpen();
    ShowWindow(window);
}

void LibraryCommands::Save()
{
    const ScreenState screen = host_.CurrentScreen();
    const InPlaceOutcome outcome = library_.SaveInPlace(screen);
    switch (outcome.Result) {
    case InPlaceResult::NothingToSave: return;
    case InPlaceResult::Saved: host_.SetScanNumbers(outcome.RecordNumber); return;
    case InPlaceResult::Failed: messages_.Critical("File save", QString::fromStdString(outcome.Error)); return;
    case InPlaceResult::NeedsName: ShowSaveWindow(screen.AnalysisType); return;
    }
}

void LibraryCommands::SaveAs()
{
    const ScreenState screen = host_.CurrentScreen();
    if (SavedRowCount(screen) == 0)
        return;
    ShowSaveWindow(screen.AnalysisType);
}

void LibraryCommands::ShowSaveWindow(std::int32_t analysisType)
{
    frmOpenSave window(library_, host_, messages_, owner_);
    window.PrepareForSave(analysisType);
    ShowWindow(window);
}

} // namespace ticksieve
