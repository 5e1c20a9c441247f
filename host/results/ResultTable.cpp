#include "results/ResultTable.h"

#include "results/ResultTableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ticksieve::results {

ResultTable::ResultTable(QWidget* parent) : QWidget(parent)
{
    model_ = new ResultTableModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("resultView"));
    view_->setModel(model_);
    view_->setSortingEnabled(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    // One height for every row: the view then never measures rows.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("resultSummary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->addWidget(summary_);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ResultTable::OnCurrentChanged);
}

ResultTable::~ResultTable() = default;

void ResultTable::SetResult(engine::AnalysisResult result)
{
    const std::size_t rows = result.Rows.size(), symbols = result.SymbolsDone;
    const bool cancelled = result.Cancelled;
    // A new result shows in its own order: the indicator is cleared before the rows arrive, so that nothing
    // sorts them on the way.
    view_->setSortingEnabled(false);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->SetResult(std::move(result));
    view_->setSortingEnabled(true);
    FitColumns();
    summary_->setText(tr("%1 rows from %2 symbols%3")
                          .arg(rows)
                          .arg(symbols)
                          .arg(cancelled ? tr(" (cancelled before the end)") : QString()));
}

void ResultTable::FitColumns()
{
    // The first rows and rows spread over the whole result stand for the rest.
    constexpr int head = 100, spread = 400;
    const int rows = model_->rowCount();
    std::vector<int> sample;
    for (int r = 0; r < std::min(rows, head); ++r) {
        sample.push_back(r);
    }
    if (rows > head) {
        for (int i = 0; i < spread; ++i) {
            sample.push_back(head + static_cast<int>(static_cast<long long>(rows - head) * i / spread));
        }
    }
    QHeaderView* header = view_->horizontalHeader();
    const QFontMetrics cells = view_->fontMetrics(), titles = header->fontMetrics();
    const int margin = 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 12;
    const int indicator = titles.height() + 8; // room for the sort arrow beside the title
    for (int c = 0; c < model_->columnCount(); ++c) {
        int width = titles.horizontalAdvance(model_->ColumnTitle(c)) + margin + indicator;
        for (const int r : sample) {
            width = std::max(width, cells.horizontalAdvance(QString::fromStdString(model_->CellText(r, c))) + margin);
        }
        header->resizeSection(c, std::min(width, 400));
    }
}

const engine::AnalysisResult& ResultTable::Result() const
{
    return model_->Result();
}

bool ResultTable::ExportCsv(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !model_->WriteCsv(file) || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

void ResultTable::OnCurrentChanged()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const std::size_t row = model_->ResultRow(current.row());
    emit RowSelected(QString::fromStdString(model_->Result().Ticker(row)), model_->Result().Rows[row].BarDate);
}

} // namespace ticksieve::results
