#include "results/ResultTable.h"

#include "results/ResultTableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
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
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->addWidget(summary_);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ResultTable::OnCurrentChanged);
}

ResultTable::~ResultTable() = default;

namespace {

QString Count(std::size_t n, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(QLocale::system().toString(static_cast<qulonglong>(n)), n == 1 ? one : many);
}

QString DateText(engine::Date date)
{
    return QString::fromStdString(engine::FormatDate(date));
}

} // namespace

QString RangeDescription(const engine::AnalysisResult& result, const RunContext& context)
{
    const auto n = static_cast<std::size_t>(std::max(context.RangeN, 0));
    switch (context.RangeMode) {
    case 1: return QObject::tr("the last %1 of each symbol").arg(Count(n, QObject::tr("bar"), QObject::tr("bars")));
    case 2:
        if (result.LatestDate > 0 && n > 0) {
            const engine::Date from =
                engine::DateOfDayNumber(engine::DayNumber(result.LatestDate) - static_cast<std::int32_t>(n) + 1);
            return QObject::tr("the last %1, %2 to %3")
                .arg(Count(n, QObject::tr("day"), QObject::tr("days")), DateText(from), DateText(result.LatestDate));
        }
        return QObject::tr("the last %1").arg(Count(n, QObject::tr("day"), QObject::tr("days")));
    default: return QObject::tr("all quotes");
    }
}

QString ResultSummary(const engine::AnalysisResult& result, const RunContext& context)
{
    const bool current = context.ApplyTo == 1;
    const QString range = RangeDescription(result, context);
    const QString cancelled = result.Cancelled ? QObject::tr(" Cancelled before the end.") : QString();
    if (!result.Rows.empty()) {
        if (current) {
            return QObject::tr("%1 of %2, the current symbol (%3).%4")
                .arg(Count(result.Rows.size(), QObject::tr("row"), QObject::tr("rows")), context.CurrentSymbol, range,
                     cancelled);
        }
        std::vector<char> seen(result.Tickers.size(), 0);
        std::size_t withRows = 0;
        for (const engine::ResultRow& row : result.Rows) {
            if (row.Symbol < seen.size() && !seen[row.Symbol]) {
                seen[row.Symbol] = 1;
                ++withRows;
            }
        }
        return QObject::tr("%1 from %2 of %3 tested (%4).%5")
            .arg(Count(result.Rows.size(), QObject::tr("row"), QObject::tr("rows")),
                 QLocale::system().toString(static_cast<qulonglong>(withRows)),
                 Count(result.SymbolsTested, QObject::tr("symbol"), QObject::tr("symbols")), range, cancelled);
    }
    const QString tested =
        current ? QObject::tr("the current symbol %1 was tested").arg(context.CurrentSymbol)
                : QObject::tr("%1 tested")
                      .arg(Count(result.SymbolsTested, QObject::tr("symbol was"), QObject::tr("symbols were")));
    const QString latest = result.LatestDate > 0
                               ? QObject::tr("the latest date in the database is %1").arg(DateText(result.LatestDate))
                               : QObject::tr("the symbols tested have no quotes");
    return QObject::tr("No rows: no bar passed in the range used, %1; %2; %3.%4").arg(range, latest, tested, cancelled);
}

void ResultTable::SetResult(engine::AnalysisResult result, const RunContext& context)
{
    const QString summary = ResultSummary(result, context);
    // A new result shows in its own order: the indicator is cleared before the rows arrive, so that nothing
    // sorts them on the way.
    view_->setSortingEnabled(false);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->SetResult(std::move(result));
    view_->setSortingEnabled(true);
    FitColumns();
    summary_->setText(summary);
}

QString ResultTable::SummaryText() const
{
    return summary_->text();
}

QStringList ResultTable::SelectedTickers() const
{
    QStringList tickers;
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        const QString ticker = QString::fromStdString(model_->Result().Ticker(model_->ResultRow(index.row())));
        if (!tickers.contains(ticker)) {
            tickers << ticker;
        }
    }
    return tickers;
}

void ResultTable::FitColumns()
{
    // The first rows and rows spread over the whole result stand for the rest.
    constexpr int head = 100, spread = 400;
    const int rows = model_->rowCount();
    std::vector<int> sample;
    sample.reserve(head + spread);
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
