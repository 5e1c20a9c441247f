#include "results/PriceChart.h"

#include <QCandlestickSeries>
#include <QCandlestickSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace ticksieve::results {

namespace {

qreal Timestamp(engine::Date d)
{
    const QDate date(d / 10000, d / 100 % 100, d % 100);
    return static_cast<qreal>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
}

struct BarWindow
{
    std::size_t Begin = 0;
    std::size_t End = 0; // one past the last bar shown
};

// The window ends at the focused bar (or the last), shifted so that the focus sits two thirds in.
BarWindow ShownBars(const engine::QuoteSeries& quotes, engine::Date focus, int visibleBars)
{
    const std::size_t n = quotes.Size();
    const auto visible = static_cast<std::size_t>(visibleBars);
    std::size_t end = n;
    if (focus) {
        const auto it = std::lower_bound(quotes.Dates.begin(), quotes.Dates.end(), focus);
        const auto at = static_cast<std::size_t>(it - quotes.Dates.begin());
        end = std::min(n, at + visible / 3 + 1);
    }
    return {end > visible ? end - visible : 0, end};
}

QCandlestickSeries* NewCandleSeries(PriceChart::Style style)
{
    const bool candles = style == PriceChart::Style::Candles;
    auto* series = new QCandlestickSeries();
    series->setIncreasingColor(candles ? QColor(0x2e, 0x9d, 0x4f) : QColor(0x20, 0x40, 0x90));
    series->setDecreasingColor(candles ? QColor(0xc8, 0x3c, 0x3c) : QColor(0x20, 0x40, 0x90));
    // Bars: a thin body between open and close on the high-low line (the default minimum width would hide it).
    series->setBodyWidth(candles ? 0.7 : 0.15);
    series->setMinimumColumnWidth(candles ? 5.0 : 1.0);
    return series;
}

QScatterSeries* NewMarkSeries()
{
    auto* marks = new QScatterSeries();
    marks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    marks->setMarkerSize(11);
    marks->setColor(QColor(0xff, 0x8c, 0x00));
    return marks;
}

// A day either side of the bars shown; fewer date labels when compact.
QDateTimeAxis* NewDateAxis(const engine::QuoteSeries& quotes, BarWindow shown, bool compact)
{
    auto* x = new QDateTimeAxis();
    x->setFormat(compact ? QStringLiteral("MMM yy") : QStringLiteral("yyyy-MM-dd"));
    x->setTickCount(compact ? 3 : 6);
    x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Timestamp(quotes.Dates[shown.Begin])) - 86400000),
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Timestamp(quotes.Dates[shown.End - 1])) + 86400000));
    return x;
}

QValueAxis* NewPriceAxis(double low, double high, double pad)
{
    auto* y = new QValueAxis();
    y->setRange(low - pad, high + pad);
    // Round tick values; prices that are all positive never get an axis below 0.
    y->applyNiceNumbers();
    if (low >= 0 && y->min() < 0) {
        y->setMin(0);
    }
    const double span = y->max() - y->min();
    y->setLabelFormat(span >= 50  ? QStringLiteral("%.0f")
                      : span >= 5 ? QStringLiteral("%.1f")
                                  : QStringLiteral("%.2f"));
    return y;
}

void ClearChart(QChart* chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

void AttachAxes(QChart* chart, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

} // namespace

PriceChart::PriceChart(QWidget* parent) : QWidget(parent)
{
    view_ = new QChartView(new QChart(), this);
    view_->setObjectName(QStringLiteral("priceChartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->legend()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

QChart* PriceChart::Chart() const
{
    return view_->chart();
}

void PriceChart::SetSeries(const QString& ticker, const engine::QuoteSeries& quotes, std::vector<engine::Date> marked,
                           engine::Date focus)
{
    ticker_ = ticker;
    quotes_ = quotes;
    marked_ = std::move(marked);
    std::sort(marked_.begin(), marked_.end());
    focus_ = focus;
    Rebuild();
}

void PriceChart::SetStyle(Style style)
{
    style_ = style;
    Rebuild();
}

void PriceChart::SetCompact(bool compact)
{
    compact_ = compact;
    QChart* chart = view_->chart();
    chart->setBackgroundRoundness(compact ? 0 : 4);
    chart->setMargins(compact ? QMargins(2, 2, 2, 2) : QMargins(20, 20, 20, 20));
    chart->layout()->setContentsMargins(compact ? 0 : 9, compact ? 0 : 9, compact ? 0 : 9, compact ? 0 : 9);
    Rebuild();
}

void PriceChart::SetVisibleBars(int bars)
{
    visibleBars_ = std::max(bars, 10);
    Rebuild();
}

void PriceChart::Rebuild()
{
    QChart* chart = view_->chart();
    ClearChart(chart);
    markedShown_ = 0;
    if (quotes_.Size() == 0) {
        chart->setTitle(ticker_.isEmpty() ? QString() : tr("%1: no quotes").arg(ticker_));
        return;
    }
    const BarWindow shown = ShownBars(quotes_, focus_, visibleBars_);
    auto* candles = NewCandleSeries(style_);
    double low = quotes_.Low[shown.Begin], high = quotes_.High[shown.Begin];
    for (std::size_t i = shown.Begin; i < shown.End; ++i) {
        const qreal t = Timestamp(quotes_.Dates[i]);
        candles->append(new QCandlestickSet(quotes_.Open[i], quotes_.High[i], quotes_.Low[i], quotes_.Close[i], t));
        low = std::min(low, quotes_.Low[i]);
        high = std::max(high, quotes_.High[i]);
    }
    const double pad = (high - low) * 0.06 + 1e-9;
    auto* marks = NewMarkSeries();
    for (std::size_t i = shown.Begin; i < shown.End; ++i) {
        if (std::binary_search(marked_.begin(), marked_.end(), quotes_.Dates[i])) {
            marks->append(Timestamp(quotes_.Dates[i]), quotes_.High[i] + pad * 0.6);
            ++markedShown_;
        }
    }
    chart->addSeries(candles);
    chart->addSeries(marks);
    AttachAxes(chart, NewDateAxis(quotes_, shown, compact_), NewPriceAxis(low, high, pad));
    chart->setTitle(
        compact_
            ? QString()
            : tr("%1: %2 bars, %3 passing bars marked").arg(ticker_).arg(shown.End - shown.Begin).arg(markedShown_));
}

} // namespace ticksieve::results
