// The stand-in host's result table (sorting, CSV export), price chart marks and import dialog.
#include "EngineTestSupport.h"
#include "results/AnalysisView.h"
#include "results/ImportDialog.h"
#include "results/PriceChart.h"
#include "results/ResultTable.h"

#include <QChart>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace ticksieve::engine;
using namespace ticksieve::results;

namespace {

AnalysisResult SampleResult()
{
    AnalysisResult r;
    r.Tickers = {"BBB", "AAA"};
    r.Columns = {{"Close  ", 2}, {"RSI", 1}};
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

} // namespace

class ResultWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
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
                 QStringLiteral("Ticker,Date/Time,Close,RSI\nBBB,2021-01-06,100.00,30.0\nBBB,2021-01-04,10.00,\n"
                                "AAA,2021-01-05,9.50,71.2\n"));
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
};

QTEST_MAIN(ResultWidgetsTest)
#include "ResultWidgetsTest.moc"
