#include "results/ResultTableModel.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace ticksieve::results {

using engine::AnalysisResult;

namespace {

// A value in its column's decimals, as engine::FormatValue writes it, but never with the decimal comma of the
// user's locale (the GUI runs under it, the CSV must not).
void AppendValue(std::string& out, double value, int decimals)
{
    if (std::isnan(value)) {
        return;
    }
    char text[400];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, std::clamp(decimals, 0, 9));
    if (ec == std::errc()) {
        out.append(text, end);
    } else {
        out += engine::FormatValue(value, decimals);
    }
}

// A value in full, as it reads back to the same number (exports keep every digit).
void AppendFullValue(std::string& out, double value)
{
    if (std::isnan(value)) {
        return;
    }
    char text[1100];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec == std::errc()) {
        out.append(text, end);
    } else {
        out += engine::FormatFullValue(value);
    }
}

// A date as engine::FormatDate writes it (yyyy-mm-dd), without a formatted print per row.
void AppendDate(std::string& out, engine::Date date)
{
    if (date < 0) {
        out += engine::FormatDate(date);
        return;
    }
    const auto digit = [](int n) { return static_cast<char>('0' + n % 10); };
    const int year = date / 10000 % 10000, month = date / 100 % 100, day = date % 100;
    const char text[10] = {
        digit(year / 1000), digit(year / 100), digit(year / 10), digit(year), '-', digit(month / 10), digit(month), '-',
        digit(day / 10),    digit(day)};
    out.append(text, sizeof text);
}

void AppendCsvField(std::string& out, const std::string& s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// Ranks of texts without regard to case: equal texts (ignoring case) get equal ranks.
template <typename Text> std::vector<double> CaseInsensitiveRanks(const std::vector<Text>& texts)
{
    std::vector<QString> strings;
    strings.reserve(texts.size());
    for (const auto& t : texts) {
        strings.push_back(QString::fromStdString(t));
    }
    std::vector<std::size_t> byText(texts.size());
    std::iota(byText.begin(), byText.end(), std::size_t(0));
    std::stable_sort(byText.begin(), byText.end(), [&](std::size_t a, std::size_t b) {
        return QString::compare(strings[a], strings[b], Qt::CaseInsensitive) < 0;
    });
    std::vector<double> rank(texts.size());
    double current = 0;
    for (std::size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && QString::compare(strings[byText[i - 1]], strings[byText[i]], Qt::CaseInsensitive) != 0) {
            ++current;
        }
        rank[byText[i]] = current;
    }
    return rank;
}

} // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::SetResult(AnalysisResult result)
{
    beginResetModel();
    result_ = std::move(result);
    decimals_ = engine::DisplayDecimals(result_);
    order_.resize(result_.Rows.size());
    std::iota(order_.begin(), order_.end(), std::uint32_t(0));
    tickerTexts_.clear();
    tickerTexts_.reserve(result_.Tickers.size());
    for (const std::string& t : result_.Tickers) {
        tickerTexts_.push_back(QString::fromStdString(t));
    }
    sortColumn_ = -1;
    endResetModel();
}

ResultTableModel::Kind ResultTableModel::KindOf(int column) const
{
    if (column == 0) {
        return Kind::Ticker;
    }
    if (column == 1) {
        return Kind::Date;
    }
    if (IsScan() && column == 2) {
        return Kind::Trade;
    }
    return Kind::Value;
}

const std::string& ResultTableModel::Signal(std::size_t resultRow) const
{
    static const std::string none;
    return resultRow < result_.Signals.size() ? result_.Signals[resultRow] : none;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FixedColumns() + static_cast<int>(result_.Columns.size());
}

QString ResultTableModel::ColumnTitle(int column) const
{
    switch (KindOf(column)) {
    case Kind::Ticker: return QStringLiteral("Ticker");
    case Kind::Date: return QStringLiteral("Date/Time");
    case Kind::Trade: return QStringLiteral("Trade");
    case Kind::Value: break;
    }
    return QString::fromStdString(result_.Columns[static_cast<std::size_t>(column - FixedColumns())].Title).trimmed();
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        return {};
    }
    return ColumnTitle(section);
}

std::string ResultTableModel::CellText(int row, int column) const
{
    const std::size_t r = ResultRow(row);
    switch (KindOf(column)) {
    case Kind::Ticker: return result_.Ticker(r);
    case Kind::Date: return engine::FormatDate(result_.Rows[r].BarDate);
    case Kind::Trade: return Signal(r);
    case Kind::Value: break;
    }
    const auto c = static_cast<std::size_t>(column - FixedColumns());
    std::string text;
    AppendValue(text, result_.Value(r, c), decimals_[c]);
    return text;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const int column = index.column();
    const Kind kind = KindOf(column);
    if (role == Qt::TextAlignmentRole) {
        return kind == Kind::Value ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole && role != SortRole) {
        return {};
    }
    const std::size_t r = ResultRow(index.row());
    switch (kind) {
    case Kind::Ticker: return tickerTexts_[result_.Rows[r].Symbol];
    case Kind::Date:
        if (role == SortRole) {
            return result_.Rows[r].BarDate;
        }
        break;
    case Kind::Trade: return QString::fromStdString(Signal(r));
    case Kind::Value:
        if (role == SortRole) {
            return result_.Value(r, static_cast<std::size_t>(column - FixedColumns()));
        }
        break;
    }
    return QString::fromStdString(CellText(index.row(), column));
}

std::vector<double> ResultTableModel::SortKeys(int column) const
{
    const std::size_t rows = result_.Rows.size();
    std::vector<double> keys(rows);
    switch (KindOf(column)) {
    case Kind::Ticker: {
        const std::vector<double> rank = CaseInsensitiveRanks(result_.Tickers);
        for (std::size_t r = 0; r < rows; ++r) {
            keys[r] = rank[result_.Rows[r].Symbol];
        }
        break;
    }
    case Kind::Date:
        for (std::size_t r = 0; r < rows; ++r) {
            keys[r] = result_.Rows[r].BarDate;
        }
        break;
    case Kind::Trade: {
        // Few distinct signals: rank those, then look each row's up.
        std::unordered_map<std::string, std::size_t> ids;
        std::vector<std::string> distinct;
        std::vector<std::size_t> rowIds(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            const auto [it, added] = ids.try_emplace(Signal(r), distinct.size());
            if (added) {
                distinct.push_back(it->first);
            }
            rowIds[r] = it->second;
        }
        const std::vector<double> rank = CaseInsensitiveRanks(distinct);
        for (std::size_t r = 0; r < rows; ++r) {
            keys[r] = rank[rowIds[r]];
        }
        break;
    }
    case Kind::Value: {
        const auto c = static_cast<std::size_t>(column - FixedColumns());
        for (std::size_t r = 0; r < rows; ++r) {
            keys[r] = result_.Value(r, c);
        }
        break;
    }
    }
    return keys;
}

void ResultTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < -1 || column >= columnCount()) {
        return;
    }
    if (column == -1 && sortColumn_ == -1) {
        return; // already in the result's order
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<std::uint32_t> persistentRows;
    persistentRows.reserve(static_cast<std::size_t>(persistent.size()));
    for (const QModelIndex& index : persistent) {
        persistentRows.push_back(order_[static_cast<std::size_t>(index.row())]);
    }

    if (column == -1) {
        std::iota(order_.begin(), order_.end(), std::uint32_t(0));
    } else {
        // Keys gathered in the shown order, so that the stable sort keeps equal rows as they were shown.
        const std::vector<double> keys = SortKeys(column);
        struct Entry
        {
            double Key;
            std::uint32_t Row;
        };
        std::vector<Entry> entries(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) {
            entries[i] = {keys[order_[i]], order_[i]};
        }
        const auto nulls =
            std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return !std::isnan(e.Key); });
        if (order == Qt::DescendingOrder) {
            std::stable_sort(entries.begin(), nulls, [](const Entry& a, const Entry& b) { return a.Key > b.Key; });
        } else {
            std::stable_sort(entries.begin(), nulls, [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            order_[i] = entries[i].Row;
        }
    }
    sortColumn_ = column;

    if (!persistent.isEmpty()) {
        std::vector<std::uint32_t> shownAt(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) {
            shownAt[order_[i]] = static_cast<std::uint32_t>(i);
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            moved.push_back(
                index(static_cast<int>(shownAt[persistentRows[static_cast<std::size_t>(i)]]), persistent[i].column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ResultTableModel::WriteCsv(QIODevice& device) const
{
    constexpr std::size_t chunk = 1 << 20;
    std::string out;
    out.reserve(chunk + 4096);
    const int columns = columnCount();
    for (int c = 0; c < columns; ++c) {
        if (c) {
            out += ',';
        }
        AppendCsvField(out, ColumnTitle(c).toStdString());
    }
    out += '\n';
    const auto flush = [&] {
        const bool ok = device.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
        out.clear();
        return ok;
    };
    const std::size_t values = result_.Columns.size();
    for (const std::uint32_t r : order_) {
        AppendCsvField(out, result_.Ticker(r));
        out += ',';
        AppendDate(out, result_.Rows[r].BarDate);
        if (IsScan()) {
            out += ',';
            AppendCsvField(out, Signal(r));
        }
        for (std::size_t c = 0; c < values; ++c) {
            out += ',';
            AppendFullValue(out, result_.Value(r, c));
        }
        out += '\n';
        if (out.size() >= chunk && !flush()) {
            return false;
        }
    }
    return flush();
}

} // namespace ticksieve::results
