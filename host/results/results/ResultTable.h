#pragma once

#include "engine/AnalysisRunner.h"

#include <QWidget>

class QTableView;
class QLabel;

namespace ticksieve::results {

class ResultTableModel;

// What the run was asked to do, for the line under the table.
struct RunContext
{
    int ApplyTo = 0;       // 0 all symbols, 1 the current symbol
    QString CurrentSymbol; // with ApplyTo 1
    int RangeMode = 0;     // 0 all quotes, 1 the last RangeN bars, 2 the last RangeN days
    int RangeN = 1;
};

// The line under the table: how many rows from how many symbols, the current symbol by name; for an empty result
// why it may be empty (the range used, the latest date, how many symbols were tested).
QString ResultSummary(const engine::AnalysisResult& result, const RunContext& context);
// The range in words, with the dates of a last-n-days range ("the last 5 days, 2021-04-17 to 2021-04-21").
QString RangeDescription(const engine::AnalysisResult& result, const RunContext& context);

// The result list of an exploration or scan: Ticker, Date/Time, then the value columns; a click on a header
// sorts by that column (numbers as numbers, empty cells last). Selecting a row emits RowSelected. Rows have one
// fixed height and the column widths come from a sample of the rows, so that a large result shows at once.
class ResultTable : public QWidget
{
    Q_OBJECT
public:
    explicit ResultTable(QWidget* parent = nullptr);
    ~ResultTable() override;

    void SetResult(engine::AnalysisResult result, const RunContext& context = {});
    const engine::AnalysisResult& Result() const;
    QString SummaryText() const;
    // The tickers of the selected rows, each once, in the shown order.
    QStringList SelectedTickers() const;
    // Writes the rows in the current sort order; returns false (and an error text) when the file cannot be
    // written. The file is replaced only once it is complete.
    bool ExportCsv(const QString& path, QString* error = nullptr) const;
    QTableView* View() const { return view_; }

signals:
    // The symbol and the bar of the selected row.
    void RowSelected(const QString& ticker, int date);

private:
    void OnCurrentChanged();
    void FitColumns();

    ResultTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace ticksieve::results
