#include "results/AnalysisView.h"

#include "results/PriceChart.h"
#include "results/ResultTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace ticksieve::results {

AnalysisView::AnalysisView(std::shared_ptr<const engine::DatabaseSnapshot> quotes, QWidget* parent)
    : QWidget(parent), data_(std::move(quotes))
{
    setObjectName(QStringLiteral("analysisView"));
    table_ = new ResultTable(this);
    table_->setObjectName(QStringLiteral("resultTable"));
    chart_ = new PriceChart(this);
    chart_->setObjectName(QStringLiteral("priceChart"));
    style_ = new QComboBox(this);
    style_->setObjectName(QStringLiteral("cboChartStyle"));
    style_->addItems({tr("Candles"), tr("Bars")});
    export_ = new QPushButton(tr("&Export CSV..."), this);
    export_->setObjectName(QStringLiteral("btnExportCsv"));

    exportStatus_ = new QLabel(this);
    exportStatus_->setObjectName(QStringLiteral("lblExportStatus"));
    exportStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* bar = new QHBoxLayout;
    bar->addWidget(export_);
    bar->addWidget(exportStatus_, 1);
    bar->addWidget(style_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table_);
    splitter->addWidget(chart_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The list would take all the room it hints at; the chart gets a fair share from the start.
    chart_->setMinimumHeight(160);
    splitter->setSizes({600, 400});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    connect(table_, &ResultTable::RowSelected, this, &AnalysisView::ShowSymbol);
    connect(export_, &QPushButton::clicked, this, &AnalysisView::ExportClicked);
    connect(style_, &QComboBox::currentIndexChanged, this,
            [this](int index) { chart_->SetStyle(index == 1 ? PriceChart::Style::Bars : PriceChart::Style::Candles); });
}

void AnalysisView::SetResult(engine::AnalysisResult result, const RunContext& context)
{
    exportStatus_->clear();
    table_->SetResult(std::move(result), context);
    if (!table_->Result().Rows.empty()) {
        table_->View()->selectRow(0);
    }
}

void AnalysisView::ShowSymbol(const QString& ticker, int date)
{
    const std::string name = ticker.toStdString();
    const auto index = data_ ? data_->Find(name) : std::nullopt;
    if (!index) {
        chart_->SetSeries(ticker, {}, {});
        return;
    }
    const engine::AnalysisResult& result = table_->Result();
    // Rows name their symbol by number: find the ticker's numbers once rather than compare every row's text.
    std::vector<unsigned char> isShown(result.Tickers.size(), 0);
    for (std::size_t s = 0; s < result.Tickers.size(); ++s) {
        isShown[s] = result.Tickers[s] == name;
    }
    std::vector<engine::Date> marked;
    for (const engine::ResultRow& row : result.Rows) {
        if (row.Symbol < isShown.size() && isShown[row.Symbol]) {
            marked.push_back(row.BarDate);
        }
    }
    chart_->SetSeries(ticker, data_->Quotes[*index], std::move(marked), date);
}

void AnalysisView::ExportClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export the results"), QStringLiteral("results.csv"),
                                                      tr("CSV files (*.csv)"));
    if (!path.isEmpty()) {
        ExportTo(path);
    }
}

bool AnalysisView::ExportTo(const QString& path)
{
    QString error;
    // A large result takes a noticeable moment to write.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = table_->ExportCsv(path, &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        exportStatus_->setText(tr("Not exported."));
        QMessageBox::warning(this, tr("Export"), tr("The results could not be written to %1: %2").arg(path, error));
        return false;
    }
    const auto rows = static_cast<qulonglong>(table_->Result().Rows.size());
    exportStatus_->setText(tr("%1 %2 written to %3")
                               .arg(QLocale::system().toString(rows), rows == 1 ? tr("row") : tr("rows"),
                                    QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return true;
}

} // namespace ticksieve::results
