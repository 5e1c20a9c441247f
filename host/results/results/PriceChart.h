#pragma once

#include "engine/QuoteSeries.h"

#include <QWidget>

#include <vector>

class QChartView;
class QChart;

namespace ticksieve::results {

// A symbol's daily price chart: candles or OHLC bars, with the bars that passed a screen marked by a
// triangle above the high. Shows the last bars (SetVisibleBars) up to the focused date.
class PriceChart : public QWidget
{
    Q_OBJECT
public:
    enum class Style
    {
        Candles,
        Bars,
    };

    explicit PriceChart(QWidget* parent = nullptr);

    // marked: the dates of the passing bars; focus: the date to show (0: the last bar).
    void SetSeries(const QString& ticker, const engine::QuoteSeries& quotes, std::vector<engine::Date> marked,
                   engine::Date focus = 0);
    void SetStyle(Style style);
    void SetVisibleBars(int bars);
    // Compact: for a narrow pane (fewer date labels, no title, small margins); the marks are not counted in a
    // title then.
    void SetCompact(bool compact);
    // Number of marked bars in the shown window (for tests and the status line).
    int MarkedShown() const { return markedShown_; }
    QChart* Chart() const;

private:
    void Rebuild();

    QChartView* view_ = nullptr;
    QString ticker_;
    engine::QuoteSeries quotes_;
    std::vector<engine::Date> marked_;
    engine::Date focus_ = 0;
    Style style_ = Style::Candles;
    int visibleBars_ = 120;
    int markedShown_ = 0;
    bool compact_ = false;
};

} // namespace ticksieve::results
