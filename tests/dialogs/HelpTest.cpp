// The help pages as staged into the program folder, their links and examples, and the commands that open them.
#include "Catalogues.h"
#include "ConditionCode.h"
#include "ConditionSentence.h"
#include "FilterExpression.h"
#include "Formula.h"
#include "HelpFiles.h"
#include "HelpOpener.h"
#ifdef TICKSIEVE_HELP_HAS_HOST
#include "engine/AnalysisRunner.h"
#include "engine/AsciiImport.h"
#include "engine/WatchLists.h"
#include "results/ResultTable.h"
#include "results/ResultTableModel.h"

#include <QBuffer>
#endif

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <map>
#include <set>

using namespace ticksieve;

namespace {

const QString ProgramDir = QStringLiteral(TICKSIEVE_PROGRAM_DIR);
const QString SourceDir = QStringLiteral(TICKSIEVE_HELP_SOURCE_DIR);

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString Unescape(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<br\\s*/?>")));
    return html.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Every staged page: the help folder's pages and the read-me page.
QStringList StagedPages()
{
    QStringList pages;
    QDirIterator it(ProgramDir + QStringLiteral("/help"), {QStringLiteral("*.html")}, QDir::Files);
    while (it.hasNext())
        pages << it.next();
    pages.sort();
    pages << ProgramDir + QStringLiteral("/Readme.htm");
    return pages;
}

// id -> text of the element with that id and class, on every staged page.
std::map<QString, QString> ElementsOfClass(const QString& tag, const QString& cssClass,
                                           QStringList* withoutId = nullptr)
{
    std::map<QString, QString> found;
    const QRegularExpression element(
        QStringLiteral("<%1 class=\"%2\"( id=\"([^\"]+)\")?>(.*?)</%1>").arg(tag, cssClass),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString& page : StagedPages()) {
        auto matches = element.globalMatch(ReadText(page));
        while (matches.hasNext()) {
            const auto m = matches.next();
            if (m.captured(2).isEmpty()) {
                if (withoutId)
                    *withoutId << QFileInfo(page).fileName() + QStringLiteral(": ") + m.captured(3).left(40);
                continue;
            }
            found[m.captured(2)] = Unescape(m.captured(3));
        }
    }
    return found;
}

QString FromCore(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// One example condition: what is chosen in the editor.
struct Example
{
    EditorChoices Choices;
    int Comparison = 0;
    int TP1 = 0;
    int TP2 = 1;
    std::string Value;
    double Modify1 = 0;
    double Modify2 = 0;
    std::string TextA; // the first list's text, for the sentence
    std::string ComparisonText;
};

EditorChoices A(int indicator, std::string detail = {})
{
    EditorChoices c;
    c.IndicatorA = indicator;
    c.DetailA = std::move(detail);
    return c;
}

EditorChoices WithB(EditorChoices c, int indicator, std::string text, std::string detail = {})
{
    c.IndicatorB = indicator;
    c.IndicatorBText = std::move(text);
    c.DetailB = std::move(detail);
    c.CompareTo = "Indicator";
    return c;
}

EditorChoices WithValue(EditorChoices c)
{
    c.CompareTo = "Value";
    return c;
}

EditorChoices PercentB(EditorChoices c, std::string kind)
{
    c.ModifyB = true;
    c.ModifyKindB = std::move(kind);
    c.ModifyUnitB = "Percent";
    return c;
}

EditorChoices ModifiedA(EditorChoices c, std::string kind)
{
    c.ModifyA = true;
    c.ModifyKindA = std::move(kind);
    return c;
}

// The examples the pages show, by the id of their element.
const std::map<QString, Example>& Examples()
{
    static const std::map<QString, Example> examples{
        {"cmp-0", {WithB(A(7, "Simple"), 9, "MA (Long)", "Simple"), 0, 0, 1, "", 0, 0, "MA (Short)", "crosses above"}},
        {"cmp-0-bars",
         {WithB(A(7, "Simple"), 9, "MA (Long)", "Simple"), 0, 3, 1, "", 0, 0, "MA (Short)", "crosses above"}},
        {"cmp-1", {WithB(A(5), 6, "Signal"), 1, 0, 1, "", 0, 0, "MACD", "crosses below"}},
        {"cmp-2",
         {PercentB(WithB(A(14, "Close"), 9, "MA (Long)", "Simple"), "Increase"), 2, 0, 2, "", 0, 5, "Price",
          "is equal to"}},
        {"cmp-3", {WithValue(A(16)), 3, 0, 1, "30", 0, 0, "RSI", "is less than"}},
        {"cmp-4", {WithB(A(14, "Close"), 8, "MA (Medium)", "Simple"), 4, 0, 1, "", 0, 0, "Price", "is greater than"}},
        {"cmp-4-value", {WithValue(A(14, "Close")), 4, 3, 1, "20", 0, 0, "Price", "is greater than"}},
        {"cmp-5", {WithB(A(14, "Close"), 9, "MA (Long)", "Simple"), 5, 5, 1, "", 0, 0, "Price", "has been above"}},
        {"cmp-6", {WithValue(A(16)), 6, 3, 1, "30", 0, 0, "RSI", "has been below"}},
        {"cmp-7", {WithValue(A(16)), 7, 10, 1, "50", 0, 0, "RSI", "has equalled"}},
        {"cmp-8", {WithValue(A(3)), 8, 5, 1, "-100", 0, 0, "Commodity Channel Index", "has been less than"}},
        {"cmp-9", {WithValue(A(16)), 9, 5, 1, "70", 0, 0, "RSI", "has been greater than"}},
        {"cmp-10", {A(14, "Close"), 10, 20, 1, "", 0, 0, "Price", "lowest it has been"}},
        {"cmp-11", {A(22), 11, 50, 1, "", 0, 0, "Volume", "highest it has been"}},
        {"detail",
         {WithB(A(8, "Exponential"), 14, "Price", "Close"), 4, 0, 0, "", 0, 0, "MA (Medium)", "is greater than"}},
        {"bars-ago", {WithValue(A(14, "Close")), 4, 3, 1, "20", 0, 0, "Price", "is greater than"}},
        {"modify",
         {WithB(ModifiedA(A(23), "Multiply"), 22, "Volume"), 3, 0, 0, "", 2, 0, "Volume (Average)", "is less than"}},
        {"percent",
         {PercentB(WithB(A(14, "Close"), 9, "MA (Long)", "Simple"), "Increase"), 4, 0, 0, "", 0, 5, "Price",
          "is greater than"}},
    };
    return examples;
}

class PeriodOf16 : public ParameterSource
{
public:
    std::string Parameter(int indicator, int position, const std::string& defaultValue) const override
    {
        return indicator == 16 && position == 2 ? "9" : defaultValue;
    }
};

std::string Code(const Example& e, const ParameterSource& parameters = CatalogueDefaults())
{
    WorkingValues values;
    values.SetComparisonOperator(e.Comparison);
    values.SetTP1(static_cast<double>(e.TP1));
    values.SetTP2(static_cast<double>(e.TP2));
    if (!e.Value.empty())
        values.SetValue1(std::string_view(e.Value));
    values.SetModify1(e.Modify1);
    values.SetModify2(e.Modify2);
    return GenerateConditionCode(e.Choices, values, parameters).Code;
}

ConditionRow Row(const Example& e, std::string connector, int left, int right)
{
    WorkingValues values;
    values.SetComparisonOperator(e.Comparison);
    values.SetTP1(static_cast<double>(e.TP1));
    values.SetTP2(static_cast<double>(e.TP2));
    values.SetValue1(std::string_view(e.Value));
    const ConditionCode code = GenerateConditionCode(e.Choices, values, CatalogueDefaults());
    ConditionRow row;
    row.CodeLeft = code.CodeLeft;
    row.CodeRight = code.CodeRight;
    row.Connector = std::move(connector);
    row.LeftBrackets = static_cast<std::int16_t>(left);
    row.RightBrackets = static_cast<std::int16_t>(right);
    return row;
}

// The whole formulas the pages show, as the program builds them.
std::map<QString, QString> WholeFormulas()
{
    const auto& ex = Examples();
    std::map<QString, QString> formulas;
    formulas["formula-first-screen"] = FromCore(FormulaText(Code(ex.at("cmp-9")), "", 0, AnalysisType::Exploration));
    formulas["formula-buy"] = FromCore(FormulaText(Code(ex.at("cmp-0")), "", 0, AnalysisType::BuyScan));
    formulas["formula-sell"] = FromCore(FormulaText(Code(ex.at("cmp-1")), "", 0, AnalysisType::SellScan));
    formulas["formula-preferences"] = FromCore(Code(ex.at("cmp-9"), PeriodOf16()));
    formulas["formula-results"] = FromCore(
        FormulaText(Code({WithValue(A(14, "Close")), 4, 0, 1, "102", 0, 0, "", ""}), "", 0, AnalysisType::Exploration));

    ConditionList list;
    list.Rows = {Row(ex.at("cmp-3"), "", 1, 0),                                     // (RSI < 30
                 Row({WithValue(A(3)), 3, 0, 1, "-100", 0, 0, "", ""}, "OR", 0, 1), // OR CCI < -100)
                 Row({WithB(A(14, "Close"), 9, "MA (Long)", "Simple"), 4, 0, 1, "", 0, 0, "", ""}, "AND", 0,
                     0)}; // AND Close > MA
    list.GridCount = 3;
    formulas["formula-brackets"] = FromCore(FormulaText(JoinConditions(list), "", 0, AnalysisType::BuyScan));

    FilterExpressionBuilder markets(TermStyle::LoadTime);
    markets.Add(MarketsSection, 0, "NYSE", StateInclude);
    markets.Add(MarketsSection, 0, "AMEX", StateInclude);
    formulas["formula-filter"] =
        FromCore(FormulaText(Code(ex.at("cmp-3")), markets.Expression(), 2, AnalysisType::BuyScan));
    return formulas;
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPageIsStaged()
    {
        QStringList sources;
        QDirIterator it(SourceDir + QStringLiteral("/pages"), QDir::Files);
        while (it.hasNext())
            sources << it.next();
        QVERIFY(sources.size() > 5);
        for (const QString& source : sources) {
            const QString staged = ProgramDir + QStringLiteral("/help/") + QFileInfo(source).fileName();
            QVERIFY2(QFileInfo::exists(staged), qPrintable(staged));
            QCOMPARE(ReadText(staged), ReadText(source));
        }
        QCOMPARE(ReadText(QString::fromStdString(ReadmePath(ProgramDir.toStdString()).string())),
                 ReadText(SourceDir + QStringLiteral("/Readme.htm")));
        QVERIFY(QFileInfo::exists(QString::fromStdString(HelpContentsPath(ProgramDir.toStdString()).string())));
    }

    // Every link and stylesheet of every page points at a staged file, and every anchor at an id on it.
    void everyInternalLinkResolves()
    {
        const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        int links = 0;
        for (const QString& page : StagedPages()) {
            const QString text = ReadText(page);
            QVERIFY2(!text.isEmpty(), qPrintable(page));
            auto matches = reference.globalMatch(text);
            while (matches.hasNext()) {
                const QString target = matches.next().captured(1);
                QVERIFY2(!target.isEmpty(), qPrintable(page));
                if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:")) ||
                    target.startsWith(QLatin1String("mailto:")))
                    continue;
                const QString file = target.section(QLatin1Char('#'), 0, 0);
                const QString anchor = target.section(QLatin1Char('#'), 1);
                const QString resolved = file.isEmpty() ? page : QFileInfo(page).dir().absoluteFilePath(file);
                QVERIFY2(QFileInfo(resolved).isFile(), qPrintable(page + QStringLiteral(" -> ") + target));
                if (!anchor.isEmpty())
                    QVERIFY2(ReadText(resolved).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                             qPrintable(page + QStringLiteral(" -> ") + target));
                ++links;
            }
        }
        QVERIFY(links > 0);
    }

    void indexLinksEveryTopic()
    {
        const QString index = ReadText(QString::fromStdString(HelpContentsPath(ProgramDir.toStdString()).string()));
        for (const QString& page : StagedPages()) {
            const QString name = QFileInfo(page).fileName();
            if (name == QLatin1String("index.html"))
                continue;
            const QString link = name == QLatin1String("Readme.htm") ? QStringLiteral("../Readme.htm") : name;
            QVERIFY2(index.contains(QStringLiteral("href=\"%1\"").arg(link)), qPrintable(name));
        }
    }

    // Each condition the pages show is the code the program generates for the choices described beside it.
    void conditionExamplesAreWhatTheProgramGenerates()
    {
        QStringList unnamed;
        const auto shown = ElementsOfClass(QStringLiteral("pre"), QStringLiteral("formula"), &unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        const auto whole = WholeFormulas();
        std::set<QString> checked;
        for (const auto& [id, example] : Examples()) {
            const QString key = QStringLiteral("formula-") + id;
            QVERIFY2(shown.count(key), qPrintable(key));
            QCOMPARE(shown.at(key), FromCore(Code(example)));
            checked.insert(key);
        }
        for (const auto& [key, formula] : whole) {
            QVERIFY2(shown.count(key), qPrintable(key));
            QCOMPARE(shown.at(key), formula);
            checked.insert(key);
        }
        // Every formula on the pages is one of the checked ones.
        for (const auto& [key, text] : shown)
            QVERIFY2(checked.count(key), qPrintable(key + QStringLiteral(" is not checked")));
        // Each of the twelve comparisons has its example.
        for (int k = 0; k < 12; ++k)
            QVERIFY(shown.count(QStringLiteral("formula-cmp-%1").arg(k)));
    }

    // The indicator table names every indicator as the lists do and shows the AFL the program writes for it.
    void indicatorTableShowsWhatTheProgramWrites()
    {
        const QString page = ReadText(ProgramDir + QStringLiteral("/help/indicators.html"));
        const auto& catalogues = Catalogues::Instance();
        for (int n = 0; n < catalogues.IndicatorCount(); ++n) {
            const QRegularExpression row(
                QStringLiteral("<tr id=\"ind-%1\"><td class=\"name\">(.*?)</td><td><code class=\"afl\">(.*?)</code>")
                    .arg(n));
            const auto m = row.match(page);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("indicator %1").arg(n)));
            QCOMPARE(Unescape(m.captured(1)), QString::fromStdString(catalogues.indicator(n).Name));
            // The operand as a condition "is greater than 0" writes it.
            EditorChoices choices =
                WithValue(A(n, n == 14 ? "Close" : (catalogues.indicator(n).HasDetail ? "Simple" : "")));
            const std::string code = Code({choices, 4, 0, 1, "0", 0, 0, "", ""});
            QVERIFY(code.size() > 4);
            QCOMPARE(Unescape(m.captured(2)) + QStringLiteral(" > 0"), QString::fromStdString(code));
        }
        QCOMPARE(page.count(QStringLiteral("<tr id=\"ind-")), catalogues.IndicatorCount());
    }

    void sentencesAreWhatTheGridShows()
    {
        const auto shown = ElementsOfClass(QStringLiteral("p"), QStringLiteral("sentence"));
        for (const auto& [id, e] : Examples()) {
            const QString key = QStringLiteral("sentence-") + id;
            QVERIFY2(shown.count(key), qPrintable(key));
            SentenceChoices s;
            s.IndicatorA = e.Choices.IndicatorA;
            s.TextA = e.TextA;
            s.DetailA = e.Choices.DetailA;
            s.ModifyA = e.Choices.ModifyA;
            s.ModifyKindA = e.Choices.ModifyKindA;
            s.ModifyAmountA = e.Modify1;
            s.IndicatorB = e.Choices.IndicatorB;
            s.TextB = e.Choices.IndicatorBText;
            s.DetailB = e.Choices.DetailB;
            s.ModifyB = e.Choices.ModifyB;
            s.ModifyKindB = e.Choices.ModifyKindB;
            s.ModifyAmountB = e.Modify2;
            s.ModifyUnitB = e.Choices.ModifyUnitB;
            s.ComparisonText = e.ComparisonText;
            s.ComparisonOperator = e.Comparison;
            s.CompareTo = e.Choices.CompareTo;
            s.TP1 = e.TP1;
            s.TP2 = e.TP2;
            s.Value = e.Value.empty() ? "0" : e.Value;
            QCOMPARE(shown.at(key), QString::fromStdString(ConditionSentence(s)));
        }
        QCOMPARE(shown.at("sentence-first-screen"), shown.at("sentence-cmp-9"));
    }

    // The examples of the pages on importing quotes and on the results are what the stand-in host does with them:
    // the quote file imported and adjusted, its report, the watchlist import, the table's cells, the empty result's
    // line and the exported CSV.
    void hostExamplesAreWhatTheHostDoes()
    {
#ifdef TICKSIEVE_HELP_HAS_HOST
        using namespace ticksieve::engine;
        const auto examples = ElementsOfClass(QStringLiteral("pre"), QStringLiteral("example"));
        const auto example = [&](const char* id) {
            const auto it = examples.find(QString::fromLatin1(id));
            return it == examples.end() ? std::string() : it->second.toStdString();
        };
        const auto tableRows = [&](const QString& page, const QString& id) {
            const QString text = ReadText(ProgramDir + QStringLiteral("/help/") + page);
            const QRegularExpression table(QStringLiteral("<table id=\"%1\">(.*?)</table>").arg(id),
                                           QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"));
            QList<QStringList> rows;
            for (const QString& line : table.match(text).captured(1).split(QLatin1Char('\n'))) {
                QStringList cells;
                auto m = cell.globalMatch(line);
                while (m.hasNext())
                    cells << Unescape(m.next().captured(1));
                if (!cells.isEmpty())
                    rows << cells;
            }
            return rows;
        };
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        {
            QFile file(dir.filePath(QStringLiteral("XYZ.csv")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(example("ex-quote-file").c_str());
        }
        auto db = QuotesDatabase::Open(folder / "db");
        const ImportReport report = ImportAscii(*db, folder / "XYZ.csv", ImportOptions{});
        QCOMPARE(QString::fromStdString(FormatImportReport(report)).trimmed(),
                 QString::fromStdString(example("ex-import-report")));
        const QuoteSeries q = db->Quotes("XYZ");
        const QList<QStringList> stored = tableRows(QStringLiteral("importing.html"), QStringLiteral("ex-adjusted"));
        QCOMPARE(stored.size(), static_cast<qsizetype>(q.Size()));
        for (std::size_t k = 0; k < q.Size(); ++k) {
            const auto text = [](double v) { return QString::fromStdString(FormatFullValue(v)); };
            QCOMPARE(stored[static_cast<qsizetype>(k)],
                     (QStringList{QString::fromStdString(FormatDate(q.Dates[k])), text(q.Open[k]), text(q.High[k]),
                                  text(q.Low[k]), text(q.Close[k]), text(q.Volume[k])}));
        }

        db->PutSymbol({"ABC", "", 0, 0, 0, 0});
        {
            QFile file(dir.filePath(QStringLiteral("picks.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(example("ex-ticker-file").c_str());
        }
        const WatchListImport picks = ImportWatchList(*db, "Picks", folder / "picks.txt");
        QCOMPARE(QString::fromStdString(FormatWatchListImport(picks, "Picks")).trimmed(),
                 QString::fromStdString(example("ex-watchlist-report")));
        db->RemoveSymbol("ABC");

        // The exploration shown on the results page, over the imported quotes.
        const std::string formula = WholeFormulas().at(QStringLiteral("formula-results")).toStdString();
        const AnalysisRunner runner(db->Snapshot());
        AnalysisRequest request;
        AnalysisResult result = runner.Run(formula, request);
        QVERIFY(result.Ok());
        ticksieve::results::ResultTableModel model;
        model.SetResult(result);
        const QList<QStringList> rows = tableRows(QStringLiteral("results.html"), QStringLiteral("ex-result-rows"));
        QCOMPARE(rows.size(), model.rowCount());
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << QString::fromStdString(model.CellText(r, c));
            QCOMPARE(rows[r], cells);
        }
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        QVERIFY(model.WriteCsv(csv));
        QCOMPARE(QString::fromUtf8(csv.data()).trimmed(), QString::fromStdString(example("ex-export-csv")));

        std::string empty = formula;
        empty.replace(empty.find("102"), 3, "110");
        request.RangeMode = 2;
        request.RangeN = 5;
        const AnalysisResult none = runner.Run(empty, request);
        QVERIFY(none.Ok() && none.Rows.empty());
        QCOMPARE(ticksieve::results::ResultSummary(none, {0, {}, 2, 5}),
                 QString::fromStdString(example("ex-empty-result")));
#else
        QSKIP("the stand-in host's engine is not part of this build");
#endif
    }

    void contentsOpenTheStartPageInTheBrowser()
    {
        HelpOpener opener(ProgramDir);
        QList<QUrl> opened;
        opener.SetUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        QWidget owner;
        int helpKeys = 0;
        KeyCounter counter(&owner, &helpKeys);
        opener.OpenContents(&owner);
        QCoreApplication::processEvents();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(ProgramDir + QStringLiteral("/help/index.html"))});
        QCOMPARE(helpKeys, 0);
    }

    void contentsFallBackToTheHelpKey_data()
    {
        QTest::addColumn<bool>("pagesPresent");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<int>("browserCalls");
        QTest::newRow("browser fails") << true << false << 1;
        QTest::newRow("no help pages") << false << true << 0;
    }
    void contentsFallBackToTheHelpKey()
    {
        QFETCH(bool, pagesPresent);
        QFETCH(bool, browserOpens);
        QFETCH(int, browserCalls);
        QTemporaryDir empty;
        HelpOpener opener(pagesPresent ? ProgramDir : empty.path());
        int calls = 0;
        opener.SetUrlOpener([&](const QUrl&) {
            ++calls;
            return browserOpens;
        });
        QWidget owner;
        int helpKeys = 0;
        KeyCounter counter(&owner, &helpKeys);
        opener.OpenContents(&owner);
        QCoreApplication::processEvents();
        QCOMPARE(calls, browserCalls);
        QCOMPARE(helpKeys, 1);
    }

    void readmeOpensThePageOrNothing_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<int>("browserCalls");
        QTest::newRow("page opened") << true << true << 1;
        QTest::newRow("browser failure ignored") << true << false << 1;
        QTest::newRow("no page: nothing happens") << false << true << 0;
    }
    void readmeOpensThePageOrNothing()
    {
        QFETCH(bool, present);
        QFETCH(bool, browserOpens);
        QFETCH(int, browserCalls);
        QTemporaryDir empty;
        HelpOpener opener(present ? ProgramDir : empty.path());
        QList<QUrl> opened;
        opener.SetUrlOpener([&](const QUrl& url) {
            opened << url;
            return browserOpens;
        });
        QWidget owner;
        int keys = 0;
        KeyCounter counter(&owner, &keys);
        opener.OpenReadme();
        QCoreApplication::processEvents();
        QCOMPARE(opened.size(), browserCalls);
        if (browserCalls)
            QCOMPARE(opened.front(), QUrl::fromLocalFile(ProgramDir + QStringLiteral("/Readme.htm")));
        QCOMPARE(keys, 0);
    }

private:
    // Counts the help key presses a widget receives.
    class KeyCounter : public QObject
    {
    public:
        KeyCounter(QWidget* widget, int* count) : count_(count) { widget->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
                ++*count_;
            return false;
        }

    private:
        int* count_;
    };
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
