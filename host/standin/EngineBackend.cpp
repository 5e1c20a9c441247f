// The host with the formula engine: a quotes database per folder, analyses run over it.
#include "QuotesBackend.h"

#include "engine/AnalysisRunner.h"
#include "engine/DemoDatabase.h"
#include "engine/QuotesDatabase.h"
#include "engine/WatchLists.h"

#if defined(TICKSIEVE_HOST_HAS_RESULTS)
#include "results/AnalysisView.h"
#include "results/ImportDialog.h"
#include "results/PriceChart.h"
#endif

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace ticksieve::standin {
namespace {

// Rows shown without the result widgets; the rest are counted, not listed.
constexpr std::size_t kMaxPlainRows = 5000;

QWidget* ErrorList(const engine::AnalysisResult& result)
{
    QStringList lines;
    for (const auto& error : result.Errors)
        lines << QString::fromStdString(error.Text());
    auto* label = new QLabel(QStringLiteral("The formula has errors:\n") + lines.join(QLatin1Char('\n')));
    label->setObjectName(QStringLiteral("analysisErrors"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

#if !defined(TICKSIEVE_HOST_HAS_RESULTS)
QWidget* PlainTable(const engine::AnalysisResult& result)
{
    auto* table = new QTableWidget;
    table->setObjectName(QStringLiteral("analysisResult"));
    QStringList headers{QStringLiteral("Ticker"), QStringLiteral("Date/Time")};
    for (const auto& column : result.Columns)
        headers << QString::fromStdString(column.Title);
    if (!result.Signals.empty())
        headers << QStringLiteral("Trade");
    const std::size_t rows = std::min(result.Rows.size(), kMaxPlainRows);
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(static_cast<int>(rows));
    for (std::size_t r = 0; r < rows; ++r) {
        const int row = static_cast<int>(r);
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(result.Ticker(r))));
        table->setItem(row, 1,
                       new QTableWidgetItem(QString::fromStdString(engine::FormatDate(result.Rows[r].BarDate))));
        for (std::size_t c = 0; c < result.Columns.size(); ++c)
            table->setItem(row, static_cast<int>(c) + 2,
                           new QTableWidgetItem(QString::fromStdString(
                               engine::FormatValue(result.Value(r, c), result.Columns[c].Decimals))));
        if (!result.Signals.empty())
            table->setItem(row, static_cast<int>(result.Columns.size()) + 2,
                           new QTableWidgetItem(QString::fromStdString(result.Signals[r])));
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    if (result.Rows.size() <= rows)
        return table;
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table, 1);
    layout->addWidget(
        new QLabel(QStringLiteral("%1 rows; the first %2 are listed.").arg(result.Rows.size()).arg(rows)));
    return box;
}
#endif

class EngineBackend : public QuotesBackend
{
public:
    QString Open(const std::filesystem::path& folder, bool createDemo) override
    {
        try {
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            if (createDemo && !engine::QuotesDatabase::Exists(folder))
                engine::CreateDemoDatabase(folder);
            auto db = engine::QuotesDatabase::Open(folder);
            // Reading it whole once finds damage now, with the open's message, not later in a summary.
            db->Snapshot();
            db_ = std::move(db);
            return {};
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }

    QString Summary() override
    {
        if (!db_)
            return QStringLiteral("No database.");
        try {
            const auto snapshot = db_->Snapshot();
            QString text = QStringLiteral("%1 symbols").arg(snapshot->Symbols.size());
            const std::string label = db_->Label();
            if (!label.empty())
                text += QStringLiteral(" - ") + QString::fromStdString(label);
            return text;
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }

    std::optional<std::vector<std::string>> CategoryNames(int category) override
    {
        if (!db_ || category < 0 || category > 4)
            return std::nullopt;
        try {
            return db_->CategoryNames(static_cast<engine::CategoryKind>(category));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    QWidget* RunAnalysis(QWidget* parent, const AnalysisSettings& settings) override
    {
        if (!db_)
            return nullptr;
        std::shared_ptr<const engine::DatabaseSnapshot> snapshot;
        try {
            snapshot = db_->Snapshot();
        } catch (const std::exception& e) {
            auto* label = new QLabel(QString::fromStdString(e.what()));
            label->setObjectName(QStringLiteral("analysisErrors"));
            return label;
        }
        engine::AnalysisRequest request;
        request.Mode = settings.Scan ? engine::AnalysisMode::Scan : engine::AnalysisMode::Explore;
        request.ApplyTo = settings.ApplyTo;
        // The symbol selected in the host; before anything is selected, the first one.
        request.CurrentSymbol = settings.CurrentSymbol.toStdString();
        if (request.CurrentSymbol.empty() && !snapshot->Symbols.empty())
            request.CurrentSymbol = snapshot->Symbols.front().Ticker;
        request.RangeMode = settings.RangeMode;
        request.RangeN = settings.RangeN;
        const engine::AnalysisRunner runner(snapshot);
        const std::string text = settings.FormulaText.toStdString();
#if defined(TICKSIEVE_HOST_HAS_RESULTS)
        engine::AnalysisResult result = results::RunAnalysisWithProgress(parent, runner, text, request);
        if (!result.Ok())
            return ErrorList(result);
        auto* view = new results::AnalysisView(snapshot);
        view->setObjectName(QStringLiteral("analysisResult"));
        view->SetResult(std::move(result), {settings.ApplyTo, QString::fromStdString(request.CurrentSymbol),
                                            settings.RangeMode, settings.RangeN});
        return view;
#else
        (void)parent;
        // The analysis runs beside the event loop, which keeps answering automation calls
        // (a caller waiting on a busy host would take it for a hung one).
        engine::AnalysisResult result;
        QThread* worker = QThread::create([&] { result = runner.Run(text, request); });
        QEventLoop wait;
        QObject::connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        worker->start();
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
        worker->wait();
        delete worker;
        return result.Ok() ? PlainTable(result) : ErrorList(result);
#endif
    }

#if defined(TICKSIEVE_HOST_HAS_RESULTS)
    bool CanImport() const override
    {
        return db_ != nullptr;
    }
    void Import(QWidget* parent) override
    {
        if (!db_)
            return;
        results::ImportDialog dialog(*db_, parent);
        dialog.exec();
    }

    QWidget* CreateChart(QWidget* parent) override
    {
        auto* chart = new results::PriceChart(parent);
        chart->setObjectName(QStringLiteral("hostChart"));
        chart->SetCompact(true);
        return chart;
    }

    void ShowChart(QWidget* chart, const QString& ticker) override
    {
        auto* price = qobject_cast<results::PriceChart*>(chart);
        if (price == nullptr)
            return;
        const auto snapshot = SnapshotOrNull();
        const auto index = snapshot ? snapshot->Find(ticker.toStdString()) : std::nullopt;
        price->SetSeries(ticker, index ? snapshot->Quotes[*index] : engine::QuoteSeries{}, {});
    }
#endif

    std::vector<SymbolEntry> Symbols() override
    {
        std::vector<SymbolEntry> list;
        const auto snapshot = SnapshotOrNull();
        if (!snapshot)
            return list;
        const auto name = [&](engine::CategoryKind kind, int number) {
            return QString::fromStdString(snapshot->CategoryName(kind, number));
        };
        list.reserve(snapshot->Symbols.size());
        for (const auto& s : snapshot->Symbols)
            list.push_back({QString::fromStdString(s.Ticker), QString::fromStdString(s.FullName),
                            name(engine::CategoryKind::Market, s.Market), name(engine::CategoryKind::Group, s.Group),
                            name(engine::CategoryKind::Sector, s.Sector),
                            name(engine::CategoryKind::Industry, s.Industry)});
        return list;
    }

    bool HasWatchLists() const override
    {
        return db_ != nullptr;
    }

    QStringList WatchListNames() override
    {
        QStringList names;
        if (const auto snapshot = SnapshotOrNull())
            for (const auto& n : snapshot->Names[static_cast<std::size_t>(engine::CategoryKind::WatchList)])
                names << QString::fromStdString(n);
        return names;
    }

    QStringList WatchListMembers(int list) override
    {
        QStringList members;
        try {
            if (db_)
                for (const auto& t : db_->WatchListMembers(list))
                    members << QString::fromStdString(t);
        } catch (const std::exception&) {
            members.clear(); // the database failed since it was opened; its next read says why
        }
        return members;
    }

    QString CreateWatchList(const QString& name, int* number) override
    {
        return Guarded([&] {
            const int n = engine::CreateWatchList(*db_, name.toStdString());
            if (number)
                *number = n;
        });
    }

    QString RenameWatchList(int list, const QString& name) override
    {
        return Guarded([&] { engine::RenameWatchList(*db_, list, name.toStdString()); });
    }

    QString DeleteWatchList(int list) override
    {
        return Guarded([&] { engine::DeleteWatchList(*db_, list); });
    }

    QString ChangeWatchList(int list, const QStringList& tickers, bool add, int* changed) override
    {
        return Guarded([&] {
            std::vector<std::string> names;
            for (const QString& t : tickers)
                names.push_back(t.toStdString());
            const std::size_t n =
                add ? engine::AddToWatchList(*db_, list, names) : engine::RemoveFromWatchList(*db_, list, names);
            if (changed)
                *changed = static_cast<int>(n);
        });
    }

    QString ImportWatchList(const QString& name, const QString& file, QString* report) override
    {
        if (!db_)
            return NoDatabase();
        const engine::WatchListImport result = engine::ImportWatchList(*db_, name.toStdString(), file.toStdString());
        if (report)
            *report = QString::fromStdString(engine::FormatWatchListImport(result, name.toStdString())).trimmed();
        return QString::fromStdString(result.Error);
    }

private:
    // The database as it is now, or null when there is none or it cannot be read any more (damaged by another
    // program since it was opened: the summary and the next run say so).
    std::shared_ptr<const engine::DatabaseSnapshot> SnapshotOrNull()
    {
        if (!db_)
            return nullptr;
        try {
            return db_->Snapshot();
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    template <typename Change> QString Guarded(Change change)
    {
        if (!db_)
            return NoDatabase();
        try {
            change();
            return {};
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }

    std::unique_ptr<engine::QuotesDatabase> db_;
};

} // namespace

std::unique_ptr<QuotesBackend> CreateQuotesBackend()
{
    return std::make_unique<EngineBackend>();
}

} // namespace ticksieve::standin
