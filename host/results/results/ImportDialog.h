#pragma once

#include "engine/AnalysisRunner.h"
#include "engine/AsciiImport.h"

#include <QDialog>

#include <atomic>

class QCheckBox;
class QLineEdit;
class QComboBox;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;

namespace ticksieve::results {

// Imports ASCII quote files into the quotes database: a file or folder, the column order, date order and
// separator, and whether prices are adjusted by an adjusted-close column (on unless unticked); the import runs on a
// worker thread with a progress bar and Cancel, then the report of rejected lines is shown.
class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportDialog(engine::QuotesDatabase& db, QWidget* parent = nullptr);
    ~ImportDialog() override;

    void SetSource(const QString& fileOrFolder);
    // Starts the import and waits for it while keeping the window responsive; returns the report.
    engine::ImportReport RunImport();

private:
    void CreateSourceControls();
    void CreateOptionControls();
    void CreateReportControls();
    void CreateButtons();
    void CreateLayout();
    void ConnectHandlers();
    void BrowseFile();
    void BrowseFolder();
    engine::ImportOptions Options() const;

    engine::QuotesDatabase& db_;
    QLineEdit* source_ = nullptr;
    QPushButton* browseFileButton_ = nullptr;
    QPushButton* browseFolderButton_ = nullptr;
    QComboBox* columns_ = nullptr;
    QComboBox* dateOrder_ = nullptr;
    QComboBox* separator_ = nullptr;
    QCheckBox* adjust_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* reportText_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    engine::ImportReport report_;
};

// Runs an analysis on a worker thread behind a modal progress dialog with Cancel; returns its result.
engine::AnalysisResult RunAnalysisWithProgress(QWidget* parent, const engine::AnalysisRunner& runner,
                                               const std::string& formulaText, const engine::AnalysisRequest& request);

} // namespace ticksieve::results
