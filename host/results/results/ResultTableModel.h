#pragma once

#include "engine/AnalysisRunner.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

namespace ticksieve::results {

// The rows of an analysis result as a table model: Ticker, Date/Time (a scan adds Trade), then the value columns.
// It reads straight from the result and formats a cell only when the view asks for it, so that a result of
// hundreds of thousands of rows shows at once. Sorting reorders a list of row numbers: numbers sort as numbers,
// texts without regard to case, empty (Null) cells after all values in either direction, and rows that compare
// equal keep the order they were shown in before (so sorting by one column and then another groups by the last).
class ResultTableModel : public QAbstractTableModel
{
public:
    // The raw value a cell sorts by: a double for the value columns (NaN for Null), the date as an int, the text
    // of the other columns.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit ResultTableModel(QObject* parent = nullptr);

    // Shows a new result in its own row order.
    void SetResult(engine::AnalysisResult result);
    const engine::AnalysisResult& Result() const { return result_; }
    bool IsScan() const { return result_.Mode == engine::AnalysisMode::Scan; }
    int FixedColumns() const { return IsScan() ? 3 : 2; }
    // The row of Result() shown at a view row.
    std::size_t ResultRow(int row) const { return order_[static_cast<std::size_t>(row)]; }

    // The text a cell shows, as UTF-8 ("" for Null): values in their column's display decimals (see
    // engine::DisplayDecimals).
    std::string CellText(int row, int column) const;
    // The header of a column as shown (titles without their padding spaces).
    QString ColumnTitle(int column) const;
    // Writes the header line and every row in the shown order as CSV, piece by piece, every value in full
    // precision; false when the device refuses a write.
    bool WriteCsv(QIODevice& device) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Column -1 restores the result's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    enum class Kind
    {
        Ticker,
        Date,
        Trade,
        Value,
    };
    Kind KindOf(int column) const;
    const std::string& Signal(std::size_t resultRow) const;
    // Sort keys of every result row for a column (NaN only for Null values).
    std::vector<double> SortKeys(int column) const;

    engine::AnalysisResult result_;
    std::vector<int> decimals_;        // per value column, as shown
    std::vector<std::uint32_t> order_; // view row -> result row
    std::vector<QString> tickerTexts_; // per symbol of the result
    int sortColumn_ = -1;
};

} // namespace ticksieve::results
