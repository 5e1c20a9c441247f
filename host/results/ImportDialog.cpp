#include "results/ImportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

namespace ticksieve::results {

using engine::ImportColumn;

namespace {

struct ColumnPreset
{
    const char* Text;
    std::vector<ImportColumn> Columns;
};

const std::vector<ColumnPreset>& Presets()
{
    using C = ImportColumn;
    static const std::vector<ColumnPreset> presets = {
        {"Ticker, Date, Open, High, Low, Close, Volume, OpenInt",
         {C::Ticker, C::BarDate, C::Open, C::High, C::Low, C::Close, C::Volume, C::OpenInt}},
        {"Ticker, Date, Open, High, Low, Close, Volume",
         {C::Ticker, C::BarDate, C::Open, C::High, C::Low, C::Close, C::Volume}},
        {"Date, Open, High, Low, Close, Volume (ticker from the file name)",
         {C::BarDate, C::Open, C::High, C::Low, C::Close, C::Volume}},
        {"Ticker, Date, Close", {C::Ticker, C::BarDate, C::Close}},
        {"Date, Close (ticker from the file name)", {C::BarDate, C::Close}},
    };
    return presets;
}

// Runs work on a worker thread while the window keeps handling events; tick runs every 50 ms on the window thread.
template <typename Work, typename Tick> void RunBeside(Work work, Tick tick)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work();
        finished = true;
    });
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        tick();
        if (finished) {
            loop.quit();
        }
    });
    timer.start(50);
    loop.exec();
    worker.join();
    tick();
}

} // namespace

ImportDialog::ImportDialog(engine::QuotesDatabase& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(tr("Import ASCII quotes"));
    CreateSourceControls();
    CreateOptionControls();
    CreateReportControls();
    CreateButtons();
    CreateLayout();
    ConnectHandlers();
}

// The file or folder to import, with the buttons that browse for one.
void ImportDialog::CreateSourceControls()
{
    source_ = new QLineEdit(this);
    source_->setObjectName(QStringLiteral("txtSource"));
    browseFileButton_ = new QPushButton(tr("&File..."), this);
    browseFileButton_->setObjectName(QStringLiteral("btnBrowseFile"));
    browseFolderButton_ = new QPushButton(tr("F&older..."), this);
    browseFolderButton_->setObjectName(QStringLiteral("btnBrowseFolder"));
}

// How the files are read: the column order, the date order, the separator and the price adjustment.
void ImportDialog::CreateOptionControls()
{
    columns_ = new QComboBox(this);
    columns_->setObjectName(QStringLiteral("cboColumns"));
    for (const auto& p : Presets()) {
        columns_->addItem(tr(p.Text));
    }
    dateOrder_ = new QComboBox(this);
    dateOrder_->setObjectName(QStringLiteral("cboDateOrder"));
    dateOrder_->addItems({tr("Automatic"), tr("Year, month, day"), tr("Day, month, year"), tr("Month, day, year")});
    separator_ = new QComboBox(this);
    separator_->setObjectName(QStringLiteral("cboSeparator"));
    separator_->addItems({tr("Automatic"), tr("Comma"), tr("Semicolon"), tr("Tab")});
    adjust_ = new QCheckBox(tr("&Adjust prices by the adjusted close (splits and dividends)"), this);
    adjust_->setObjectName(QStringLiteral("chkAdjust"));
    adjust_->setChecked(true);
    adjust_->setToolTip(tr("When a file has an adjusted-close column, open, high, low and close are multiplied by "
                           "adjusted close / close and the volume is divided by it."));
}

void ImportDialog::CreateReportControls()
{
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("importProgress"));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    reportText_ = new QPlainTextEdit(this);
    reportText_->setObjectName(QStringLiteral("txtReport"));
    reportText_->setReadOnly(true);
    reportText_->setPlaceholderText(tr("The report of the import appears here: counts and every rejected line."));
}

void ImportDialog::CreateButtons()
{
    importButton_ = new QPushButton(tr("&Import"), this);
    importButton_->setObjectName(QStringLiteral("btnImport"));
    importButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("btnCancelImport"));
    cancelButton_->setEnabled(false);
    closeButton_ = new QPushButton(tr("Close"), this);
    closeButton_->setObjectName(QStringLiteral("btnClose"));
}

// The options in a form, the progress and the report below them, the buttons at the foot.
void ImportDialog::CreateLayout()
{
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(source_, 1);
    sourceRow->addWidget(browseFileButton_);
    sourceRow->addWidget(browseFolderButton_);
    auto* form = new QFormLayout;
    form->addRow(tr("File or folder:"), sourceRow);
    form->addRow(tr("Columns without a header line:"), columns_);
    form->addRow(tr("Date order:"), dateOrder_);
    form->addRow(tr("Separator:"), separator_);
    form->addRow(QString(), adjust_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(importButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(reportText_, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

void ImportDialog::ConnectHandlers()
{
    connect(browseFileButton_, &QPushButton::clicked, this, &ImportDialog::BrowseFile);
    connect(browseFolderButton_, &QPushButton::clicked, this, &ImportDialog::BrowseFolder);
    connect(importButton_, &QPushButton::clicked, this, [this] { RunImport(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::SetSource(const QString& fileOrFolder)
{
    source_->setText(fileOrFolder);
}

void ImportDialog::BrowseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Quote file"), source_->text());
    if (!file.isEmpty()) {
        source_->setText(file);
    }
}

void ImportDialog::BrowseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Folder of quote files"), source_->text());
    if (!folder.isEmpty()) {
        source_->setText(folder);
    }
}

engine::ImportOptions ImportDialog::Options() const
{
    engine::ImportOptions o;
    o.Columns = Presets()[static_cast<std::size_t>(std::max(columns_->currentIndex(), 0))].Columns;
    static const engine::DateOrder orders[] = {engine::DateOrder::Auto, engine::DateOrder::YMD, engine::DateOrder::DMY,
                                               engine::DateOrder::MDY};
    o.Order = orders[std::clamp(dateOrder_->currentIndex(), 0, 3)];
    static const char separators[] = {0, ',', ';', '\t'};
    o.Separator = separators[std::clamp(separator_->currentIndex(), 0, 3)];
    o.Adjust = adjust_->isChecked();
    return o;
}

engine::ImportReport ImportDialog::RunImport()
{
    if (running_) {
        return report_;
    }
    const QString source = source_->text().trimmed();
    if (source.isEmpty()) {
        reportText_->setPlainText(tr("Choose a quote file or a folder of quote files first."));
        return report_ = {};
    }
    running_ = true;
    cancel_ = false;
    importButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setValue(0);
    reportText_->setPlainText(tr("Importing..."));
    std::atomic<std::size_t> done{0}, total{1};
    const engine::ImportOptions options = Options();
    const std::filesystem::path path = source.toStdString();
    engine::ImportReport report;
    RunBeside(
        [&] {
            report = engine::ImportAscii(
                db_, path, options,
                [&](std::size_t d, std::size_t t) {
                    done = d;
                    total = std::max<std::size_t>(t, 1);
                },
                &cancel_);
        },
        [&] {
            progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total)));
        });
    report_ = std::move(report);
    if (report_.Ok()) {
        progress_->setValue(1000);
    }
    reportText_->setPlainText(QString::fromStdString(engine::FormatImportReport(report_)));
    importButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    running_ = false;
    return report_;
}

engine::AnalysisResult RunAnalysisWithProgress(QWidget* parent, const engine::AnalysisRunner& runner,
                                               const std::string& formulaText, const engine::AnalysisRequest& request)
{
    QProgressDialog dialog(QObject::tr("Running the analysis..."), QObject::tr("Cancel"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("analysisProgress"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> done{0}, total{1};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancel = true; });
    engine::AnalysisResult result;
    RunBeside(
        [&] {
            result = runner.Run(
                formulaText, request,
                [&](std::size_t d, std::size_t t) {
                    done = d;
                    total = std::max<std::size_t>(t, 1);
                },
                &cancel);
        },
        [&] { dialog.setValue(static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total))); });
    dialog.reset();
    return result;
}

} // namespace ticksieve::results
