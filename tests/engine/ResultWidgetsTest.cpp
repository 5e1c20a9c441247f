// The stand-in host's result table (its model's sorting, selection after a sort, CSV export), price chart marks
// and import dialog.
#include "EngineTestSupport.h"
#include "results/AnalysisView.h"
#include "results/ImportDialog.h"
#include "results/PriceChart.h"
#include "results/ResultTable.h"
#include "results/ResultTableModel.h"

#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <numeric>

using namespace ticksieve::engine;
using namespace ticksieve::results;

namespace {

AnalysisResult SampleResult()
{
    AnalysisResult r;
    r.Tickers = {"BBB", "AAA"};
    r.Columns = {{"Close  ", 2}, {"RSI", 1, true}};
    r.Rows = {{0, 20210104}, {1, 20210105}, {0, 20210106}};
    r.Values = {10.0, std::nan(""), 9.5, 71.25, 100.0, 30.0};
    r.SymbolsDone = 2;
    return r;
}

QString ColumnText(QTableView* view, int column)
{
    QStringList cells;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        cells << view->model()->index(row, column).data().toString();
    }
    return cells.join(QLatin1Char('|'));
}

// Rows 0..5 of three symbols with ties and empty cells: Close 5,3,5,nan,3,nan; Date descending.
AnalysisResult TiedResult()
{
    AnalysisResult r;
    r.Tickers = {"bbb", "AAA", "Ccc"};
    r.Columns = {{"Close", 0}};
    r.Rows = {{0, 20210108}, {1, 20210107}, {2, 20210106}, {0, 20210105}, {1, 20210104}, {2, 20210101}};
    r.Values = {5, 3, 5, std::nan(""), 3, std::nan("")};
    return r;
}

std::vector<std::size_t> ShownRows(const ResultTableModel& model)
{
    std::vector<std::size_t> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.push_back(model.ResultRow(r));
    }
    return rows;
}

QString Joined(const std::vector<std::size_t>& rows)
{
    QStringList parts;
    for (std::size_t r : rows) {
        parts << QString::number(r);
    }
    return parts.join(QLatin1Char(','));
}

// A larger result with repeated values, empty cells and tickers that differ only in case (deterministic).
AnalysisResult MixedResult(AnalysisMode mode, std::size_t rows)
{
    AnalysisResult r;
    r.Mode = mode;
    r.Tickers = {"MSFT", "aapl", "AAPL", "ibm", "Ko, Inc"};
    r.Columns = {{"Close", 2}, {"Vol", 0}};
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (std::size_t i = 0; i < rows; ++i) {
        r.Rows.push_back({next() % 5, static_cast<Date>(20200101 + next() % 28)});
        const std::uint32_t a = next(), b = next();
        r.Values.push_back(a % 10 == 0 ? std::nan("") : static_cast<double>(a % 40) / 4.0);
        r.Values.push_back(b % 7 == 0 ? std::nan("") : static_cast<double>(b % 1000) * 1000.0);
        if (mode == AnalysisMode::Scan) {
            r.Signals.push_back(next() % 2 ? "Buy" : "Sell");
        }
    }
    return r;
}

// What a sort must give, written the plain way: a stable sort of the shown rows by the cell's value,
// empty cells last in either direction, texts without regard to case.
void ReferenceSort(const AnalysisResult& r, std::vector<std::size_t>& shown, int column, Qt::SortOrder order)
{
    const int fixed = r.Mode == AnalysisMode::Scan ? 3 : 2;
    const auto less = [&](std::size_t a, std::size_t b) {
        if (column == 0) {
            return QString::compare(QString::fromStdString(r.Ticker(a)), QString::fromStdString(r.Ticker(b)),
                                    Qt::CaseInsensitive) < 0;
        }
        if (column == 1) {
            return r.Rows[a].BarDate < r.Rows[b].BarDate;
        }
        if (column == 2 && fixed == 3) {
            return QString::compare(QString::fromStdString(r.Signals[a]), QString::fromStdString(r.Signals[b]),
                                    Qt::CaseInsensitive) < 0;
        }
        return r.Value(a, std::size_t(column - fixed)) < r.Value(b, std::size_t(column - fixed));
    };
    const auto isNull = [&](std::size_t a) {
        return column >= fixed && std::isnan(r.Value(a, std::size_t(column - fixed)));
    };
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
        if (isNull(a) || isNull(b)) {
            return !isNull(a) && isNull(b);
        }
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
}

AnalysisResult InOrder(const AnalysisResult& r, const std::vector<std::size_t>& shown)
{
    AnalysisResult out = r;
    out.Rows.clear();
    out.Values.clear();
    out.Signals.clear();
    for (std::size_t row : shown) {
        out.Rows.push_back(r.Rows[row]);
        for (std::size_t c = 0; c < r.Columns.size(); ++c) {
            out.Values.push_back(r.Value(row, c));
        }
        if (!r.Signals.empty()) {
            out.Signals.push_back(r.Signals[row]);
        }
    }
    return out;
}

// Accepts a set number of bytes, then refuses every write.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (size > room_) {
            return -1;
        }
        room_ -= size;
        return size;
    }

private:
    qint64 room_;
};

} // namespace

class ResultWidgetsTest : public QObject
{
    Q_OBJECT

private slots:

    void initTestCase()
    {
        // The reference CSV comes from the engine's printf formatting: keep it to the decimal point.
        std::setlocale(LC_NUMERIC, "C");
    }

    // Sorts given as 1-based columns one after the other, negative for descending, 0 for no column.
    void ModelSortsWithNullsLastAndTiesInShownOrder_data()
    {
        QTest::addColumn<QList<int>>("sorts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("close ascending: ties in result order, empty last") << QList<int>{3} << "1,4,0,2,3,5";
        QTest::newRow("close descending: ties in result order, empty last") << QList<int>{-3} << "0,2,1,4,3,5";
        QTest::newRow("ticker ignores case") << QList<int>{1} << "1,4,0,3,2,5";
        QTest::newRow("date then ticker: each symbol's rows by date") << QList<int>{2, 1} << "4,1,3,0,5,2";
        QTest::newRow("date then close: ties and empty cells keep the shown order")
            << QList<int>{2, 3} << "4,1,2,0,5,3";
        QTest::newRow("date then close descending") << QList<int>{2, -3} << "2,0,4,1,5,3";
        QTest::newRow("no column restores the result order") << QList<int>{2, 0} << "0,1,2,3,4,5";
    }
    void ModelSortsWithNullsLastAndTiesInShownOrder()
    {
        QFETCH(QList<int>, sorts);
        QFETCH(QString, expected);
        ResultTableModel model;
        model.SetResult(TiedResult());
        for (int c : sorts) {
            model.sort(std::abs(c) - 1, c < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
        QCOMPARE(Joined(ShownRows(model)), expected);
    }

    void ModelSortsLikeAStableSortOfTheValues_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("sorts"); // as above
        QTest::newRow("exploration: close, then volume descending") << int(AnalysisMode::Explore) << QList<int>{3, -4};
        QTest::newRow("exploration: date descending, then ticker") << int(AnalysisMode::Explore) << QList<int>{-2, 1};
        QTest::newRow("exploration: volume, then close descending") << int(AnalysisMode::Explore) << QList<int>{4, -3};
        QTest::newRow("scan: trade, then close") << int(AnalysisMode::Scan) << QList<int>{3, 4};
        QTest::newRow("scan: ticker descending, then trade descending")
            << int(AnalysisMode::Scan) << QList<int>{-1, -3};
    }
    void ModelSortsLikeAStableSortOfTheValues()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, sorts);
        const AnalysisResult result = MixedResult(static_cast<AnalysisMode>(mode), 3000);
        ResultTableModel model;
        model.SetResult(result);
        std::vector<std::size_t> expected(result.Rows.size());
        std::iota(expected.begin(), expected.end(), std::size_t(0));
        for (int c : sorts) {
            const Qt::SortOrder order = c < 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
            const int column = std::abs(c) - 1;
            model.sort(column, order);
            ReferenceSort(result, expected, column, order);
            QVERIFY2(ShownRows(model) == expected, qPrintable(QStringLiteral("after sorting by column %1").arg(c)));
        }
    }

    void ExportEqualsTheResultsCsvInTheShownOrder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("exploration by close, descending")
            << int(AnalysisMode::Explore) << 2 << int(Qt::DescendingOrder);
        QTest::newRow("exploration by ticker") << int(AnalysisMode::Explore) << 0 << int(Qt::AscendingOrder);
        QTest::newRow("scan by trade") << int(AnalysisMode::Scan) << 2 << int(Qt::AscendingOrder);
        QTest::newRow("scan unsorted") << int(AnalysisMode::Scan) << -1 << int(Qt::AscendingOrder);
    }
    void ExportEqualsTheResultsCsvInTheShownOrder()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(int, order);
        // Enough rows for the file to be written in several pieces.
        const AnalysisResult result = MixedResult(static_cast<AnalysisMode>(mode), 60000);
        ResultTable table;
        table.SetResult(result);
        table.View()->sortByColumn(column, static_cast<Qt::SortOrder>(order));
        std::vector<std::size_t> shown(result.Rows.size());
        std::iota(shown.begin(), shown.end(), std::size_t(0));
        if (column >= 0) {
            ReferenceSort(result, shown, column, static_cast<Qt::SortOrder>(order));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(table.ExportCsv(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("\"Ko, Inc\""));
        QCOMPARE(written.toStdString(), ResultCsv(InOrder(result, shown)));
    }

    void ExportStopsAtAFailedWrite()
    {
        ResultTableModel model;
        model.SetResult(MixedResult(AnalysisMode::Explore, 60000));
        FailingDevice full(100000);
        QVERIFY(!model.WriteCsv(full));
        FailingDevice roomy(100000000);
        QVERIFY(model.WriteCsv(roomy));
    }

    void SelectionFollowsItsRowThroughASort()
    {
        ResultTable table;
        table.SetResult(TiedResult());
        QSignalSpy spy(&table, &ResultTable::RowSelected);
        table.View()->selectRow(3); // result row 3: bbb on 2021-01-05, empty Close
        table.View()->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(table.View()->currentIndex().row(), 4);
        QCOMPARE(table.View()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table.View()->selectionModel()->selectedRows().front().row(), 4);
        table.View()->selectRow(0); // now result row 1: AAA on 2021-01-07
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("bbb"));
        QCOMPARE(spy.at(0).at(1).toInt(), 20210105);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("AAA"));
        QCOMPARE(spy.at(1).at(1).toInt(), 20210107);
        table.View()->sortByColumn(1, Qt::DescendingOrder);
        table.View()->selectRow(5); // the oldest bar: Ccc on 2021-01-01
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("Ccc"));
        QCOMPARE(spy.at(2).at(1).toInt(), 20210101);
    }

    void NewResultShowsInItsOwnOrder()
    {
        ResultTable table;
        table.SetResult(TiedResult());
        table.View()->sortByColumn(2, Qt::DescendingOrder);
        table.SetResult(SampleResult());
        QCOMPARE(table.View()->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(ColumnText(table.View(), 0), QStringLiteral("BBB|AAA|BBB"));
        QCOMPARE(table.View()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Close"));
    }
    void SortsNumbersAsNumbersWithEmptyCellsLast_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("close ascending") << 2 << int(Qt::AscendingOrder) << "9.50|10.00|100.00";
        QTest::newRow("close descending") << 2 << int(Qt::DescendingOrder) << "100.00|10.00|9.50";
        QTest::newRow("rsi ascending, empty last") << 3 << int(Qt::AscendingOrder) << "30.0|71.2|";
        QTest::newRow("rsi descending, empty last") << 3 << int(Qt::DescendingOrder) << "71.2|30.0|";
        QTest::newRow("ticker") << 0 << int(Qt::AscendingOrder) << "AAA|BBB|BBB";
    }
    void SortsNumbersAsNumbersWithEmptyCellsLast()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QString, expected);
        ResultTable table;
        table.SetResult(SampleResult());
        table.View()->sortByColumn(column, static_cast<Qt::SortOrder>(order));
        QCOMPARE(ColumnText(table.View(), column), expected);
    }

    void ExportsInTheShownOrder()
    {
        ResultTable table;
        table.SetResult(SampleResult());
        table.View()->sortByColumn(2, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(table.ExportCsv(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("Ticker,Date/Time,Close,RSI\nBBB,2021-01-06,100,30\nBBB,2021-01-04,10,\n"
                                "AAA,2021-01-05,9.5,71.25\n")); // every digit, whatever the table shows
        QVERIFY(!table.ExportCsv(dir.filePath(QStringLiteral("missing/folder/out.csv")), &error));
    }

    void SelectingARowNamesSymbolAndBar()
    {
        ResultTable table;
        table.SetResult(SampleResult());
        QSignalSpy spy(&table, &ResultTable::RowSelected);
        table.View()->selectRow(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("AAA"));
        QCOMPARE(spy.at(0).at(1).toInt(), 20210105);
    }

    void ChartMarksPassingBarsInItsWindow()
    {
        const QuoteSeries q = SyntheticSeries(3, 300, 20201231);
        PriceChart chart;
        chart.SetVisibleBars(60);
        chart.SetSeries(QStringLiteral("T"), q, {q.Dates[10], q.Dates[280], q.Dates[290], q.Dates[299]});
        QCOMPARE(chart.MarkedShown(), 3); // bar 10 is outside the last 60 bars
        chart.SetSeries(QStringLiteral("T"), q, {q.Dates[10], q.Dates[280]}, q.Dates[10]);
        QCOMPARE(chart.MarkedShown(), 1); // focused on bar 10: the window moves there
        chart.SetStyle(PriceChart::Style::Bars);
        QCOMPARE(chart.MarkedShown(), 1);
    }

    void PriceAxisStaysAboveZeroForPositivePrices()
    {
        // A series that falls from about 3,300 to 80 (an unadjusted split): the axis starts at 0, not below.
        QuoteSeries q;
        for (int i = 0; i < 40; ++i) {
            const double c = i < 20 ? 3300 + i : 80 + i;
            q.Append(DateOfDayNumber(DayNumber(20210104) + i), c, c + 5, c - 5, c, 1000, 0);
        }
        PriceChart chart;
        chart.SetSeries(QStringLiteral("T"), q, {});
        const auto axes = chart.Chart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        const auto* y = qobject_cast<const QValueAxis*>(axes.front());
        QVERIFY(y);
        QVERIFY2(y->min() >= 0 && y->min() <= 75, qPrintable(QString::number(y->min())));
        QVERIFY(y->max() >= 3324);
    }

    void SummarySaysWhatWasTestedAndWhyARunIsEmpty_data()
    {
        QTest::addColumn<int>("applyTo");
        QTest::addColumn<int>("rangeMode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all symbols") << 0 << 0 << 3 << "3 rows from 2 of 300 symbols tested (all quotes).";
        QTest::newRow("current symbol") << 1 << 1 << 1
                                        << "1 row of AAPL, the current symbol (the last 5 bars of each symbol).";
        QTest::newRow("empty, last days")
            << 0 << 2 << 0
            << "No rows: no bar passed in the range used, the last 5 days, 2021-04-17 to 2021-04-21; the latest date "
               "in the database is 2021-04-21; 300 symbols were tested.";
        QTest::newRow("empty, current symbol")
            << 1 << 0 << 0
            << "No rows: no bar passed in the range used, all quotes; the latest date in the database is 2021-04-21; "
               "the current symbol AAPL was tested.";
    }
    void SummarySaysWhatWasTestedAndWhyARunIsEmpty()
    {
        QFETCH(int, applyTo);
        QFETCH(int, rangeMode);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        AnalysisResult r = SampleResult();
        r.Rows.resize(static_cast<std::size_t>(rows));
        r.Values.resize(static_cast<std::size_t>(rows) * 2);
        r.SymbolsTested = applyTo == 1 ? 1 : 300;
        r.LatestDate = 20210421;
        ResultTable table;
        table.SetResult(r, {applyTo, QStringLiteral("AAPL"), rangeMode, 5});
        QCOMPARE(table.SummaryText(), expected);
    }

    void ExportSaysWhereItWrote()
    {
        auto snap = std::make_shared<DatabaseSnapshot>(ticksieve::engine::testing::SnapshotOf({}));
        AnalysisView view(snap);
        view.SetResult(SampleResult());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(view.ExportTo(path));
        const auto* status = view.findChild<QLabel*>(QStringLiteral("lblExportStatus"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("3 rows written to %1").arg(QDir::toNativeSeparators(path)));
    }

    void SelectedRowShowsItsSymbolWithItsPassingBars()
    {
        const QuoteSeries a = SyntheticSeries(1, 200, 20201231), b = SyntheticSeries(2, 200, 20201231);
        auto snap = std::make_shared<DatabaseSnapshot>(ticksieve::engine::testing::SnapshotOf(
            {{SymbolInfo{"AAA", "", 0, 0, 0, 0}, a}, {SymbolInfo{"BBB", "", 0, 0, 0, 0}, b}}));
        AnalysisResult r;
        r.Tickers = {"AAA", "BBB"};
        r.Rows = {{0, a.Dates[190]}, {1, b.Dates[195]}, {1, b.Dates[198]}};
        AnalysisView view(snap);
        view.SetResult(r);
        QCOMPARE(view.Chart()->MarkedShown(), 1); // the first row is selected: AAA with its one bar
        view.Table()->View()->selectRow(2);
        QCOMPARE(view.Chart()->MarkedShown(), 2);
        QVERIFY(view.Chart()->Chart()->title().startsWith(QStringLiteral("BBB")));
    }

    void ImportDialogReportsRejectedLines()
    {
        QTemporaryDir dir;
        QFile data(dir.filePath(QStringLiteral("XYZ.csv")));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("Date,Open,High,Low,Close,Volume\n2021-01-04,1,2,0.5,1.5,100\n2021-02-30,1,2,0.5,1.5,100\n");
        data.close();
        auto db = QuotesDatabase::Open(dir.filePath(QStringLiteral("db")).toStdString());
        ImportDialog dialog(*db);
        dialog.SetSource(data.fileName());
        const ImportReport report = dialog.RunImport();
        QVERIFY(report.Ok());
        QCOMPARE(report.Quotes, std::size_t(1));
        const auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtReport"));
        QVERIFY(text->toPlainText().contains(QStringLiteral("XYZ.csv, line 3:")));
        QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("importProgress"))->value(), 1000);
        QCOMPARE(db->Quotes("XYZ").Size(), std::size_t(1));
    }

    void ImportDialogAdjustsUnlessUnticked()
    {
        QTemporaryDir dir;
        QFile data(dir.filePath(QStringLiteral("SPL.csv")));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("Date,Close,Adj Close\n2021-01-04,100,50\n2021-01-05,52,52\n");
        data.close();
        auto db = QuotesDatabase::Open(dir.filePath(QStringLiteral("db")).toStdString());
        ImportDialog dialog(*db);
        dialog.SetSource(data.fileName());
        auto* adjust = dialog.findChild<QCheckBox*>(QStringLiteral("chkAdjust"));
        QVERIFY(adjust && adjust->isChecked());
        QVERIFY(dialog.RunImport().Ok());
        QCOMPARE(db->Quotes("SPL").Close, (std::vector<double>{50, 52}));
        const auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtReport"));
        QVERIFY(text->toPlainText().contains(QStringLiteral("Adjusted for splits and dividends")));
        adjust->setChecked(false);
        QVERIFY(dialog.RunImport().Ok());
        QCOMPARE(db->Quotes("SPL").Close, (std::vector<double>{100, 52}));
        QVERIFY(text->toPlainText().contains(QStringLiteral("Not adjusted")));
    }
};

QTEST_MAIN(ResultWidgetsTest)
#include "ResultWidgetsTest.moc"
