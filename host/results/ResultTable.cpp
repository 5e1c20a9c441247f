#include "results/ResultTable.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace ticksieve::results {

using engine::AnalysisMode;
using engine::AnalysisResult;

class ResultTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(AnalysisResult result)
    {
        beginResetModel();
        result_ = std::move(result);
        endResetModel();
    }
    const AnalysisResult& Result() const { return result_; }
    bool IsScan() const { return result_.Mode == AnalysisMode::Scan; }
    int FixedColumns() const { return IsScan() ? 3 : 2; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(result_.Rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : FixedColumns() + static_cast<int>(result_.Columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        if (section == 0) {
            return QStringLiteral("Ticker");
        }
        if (section == 1) {
            return QStringLiteral("Date/Time");
        }
        if (IsScan() && section == 2) {
            return QStringLiteral("Trade");
        }
        return QString::fromStdString(result_.Columns[static_cast<std::size_t>(section - FixedColumns())].Title).trimmed();
    }
    // Display text, or with SortRole the value to sort by (numbers as numbers).
    static constexpr int SortRole = Qt::UserRole + 1;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != SortRole && role != Qt::TextAlignmentRole)) {
            return {};
        }
        const auto row = static_cast<std::size_t>(index.row());
        const int column = index.column();
        if (role == Qt::TextAlignmentRole) {
            return column >= FixedColumns() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        }
        if (column == 0) {
            return QString::fromStdString(result_.Ticker(row));
        }
        if (column == 1) {
            return role == SortRole ? QVariant(result_.Rows[row].BarDate)
                                    : QVariant(QString::fromStdString(engine::FormatDate(result_.Rows[row].BarDate)));
        }
        if (IsScan() && column == 2) {
            return QString::fromStdString(result_.Signals[row]);
        }
        const auto c = static_cast<std::size_t>(column - FixedColumns());
        const double value = result_.Value(row, c);
        if (role == SortRole) {
            return value;
        }
        return QString::fromStdString(engine::FormatValue(value, result_.Columns[c].Decimals));
    }

private:
    AnalysisResult result_;
};

namespace {

// Sorts numbers as numbers and keeps empty (Null) cells after all values whatever the direction.
class ResultSortProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const QVariant a = left.data(ResultTableModel::SortRole), b = right.data(ResultTableModel::SortRole);
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
            const double x = a.toDouble(), y = b.toDouble();
            const bool xNull = std::isnan(x), yNull = std::isnan(y);
            if (xNull || yNull) {
                const bool descending = sortOrder() == Qt::DescendingOrder;
                return descending ? (xNull && !yNull) : (!xNull && yNull);
            }
            return x < y;
        }
        if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int) {
            return a.toInt() < b.toInt();
        }
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    }
};

QString CsvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))) {
        return s;
    }
    QString quoted = s;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

ResultTable::ResultTable(QWidget* parent) : QWidget(parent)
{
    model_ = new ResultTableModel(this);
    proxy_ = new ResultSortProxy(this);
    proxy_->setSourceModel(model_);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("resultView"));
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    view_->setSortingEnabled(false);
    model_->SetResult(std::move(result));
    proxy_->sort(-1);
    view_->setSortingEnabled(true);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    summary_->setText(tr("%1 rows from %2 symbols%3")
                          .arg(rows)
                          .arg(symbols)
                          .arg(cancelled ? tr(" (cancelled before the end)") : QString()));
}

const engine::AnalysisResult& ResultTable::Result() const
{
    return model_->Result();
}

bool ResultTable::ExportCsv(const QString& path, QString* error) const
{
    QString text;
    const int columns = proxy_->columnCount();
    for (int c = 0; c < columns; ++c) {
        text += (c ? QStringLiteral(",") : QString()) +
                CsvField(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    text += QLatin1Char('\n');
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            text += (c ? QStringLiteral(",") : QString()) + CsvField(proxy_->index(r, c).data().toString());
        }
        text += QLatin1Char('\n');
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

void ResultTable::OnCurrentChanged()
{
    const QModelIndex current = proxy_->mapToSource(view_->currentIndex());
    if (!current.isValid()) {
        return;
    }
    const auto row = static_cast<std::size_t>(current.row());
    emit RowSelected(QString::fromStdString(model_->Result().Ticker(row)), model_->Result().Rows[row].BarDate);
}

} // namespace ticksieve::results
