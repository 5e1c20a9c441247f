#pragma once

#include "engine/AnalysisRunner.h"

#include <QWidget>

class QTableView;
class QLabel;

namespace ticksieve::results {

class ResultTableModel;

// The result list of an exploration or scan: Ticker, Date/Time, then the value columns; a click on a header
// sorts by that column (numbers as numbers, empty cells last). Selecting a row emits RowSelected. Rows have one
// fixed height and the column widths come from a sample of the rows, so that a large result shows at once.
class ResultTable : public QWidget
{
    Q_OBJECT
public:
    explicit ResultTable(QWidget* parent = nullptr);
    ~ResultTable() override;

    void SetResult(engine::AnalysisResult result);
    const engine::AnalysisResult& Result() const;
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
