#pragma once

#include "engine/AnalysisRunner.h"
#include "results/ResultTable.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace ticksieve::results {

class PriceChart;
class ResultTable;

// The host's result pane: the result table above the price chart of the selected row's symbol, with the bars
// that passed marked, an "Export CSV..." button and the choice of candles or bars.
class AnalysisView : public QWidget
{
    Q_OBJECT
public:
    explicit AnalysisView(std::shared_ptr<const engine::DatabaseSnapshot> quotes, QWidget* parent = nullptr);

    void SetResult(engine::AnalysisResult result, const RunContext& context = {});
    // Writes the shown rows to a CSV file and says where on the line beside the button; false with a message box
    // when the file cannot be written.
    bool ExportTo(const QString& path);
    ResultTable* Table() const { return table_; }
    PriceChart* Chart() const { return chart_; }
    // Shows the chart of a symbol focused on a date, with the symbol's result rows marked.
    void ShowSymbol(const QString& ticker, int date);

private:
    void ExportClicked();

    std::shared_ptr<const engine::DatabaseSnapshot> data_;
    ResultTable* table_ = nullptr;
    PriceChart* chart_ = nullptr;
    QComboBox* style_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* exportStatus_ = nullptr;
};

} // namespace ticksieve::results
