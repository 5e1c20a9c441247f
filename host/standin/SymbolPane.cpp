#include "SymbolPane.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ticksieve::standin {
namespace {

constexpr int kTickerRole = Qt::UserRole + 1;

// Shows the rows whose ticker or name holds the search text (any case), and only the members of a watchlist when
// one is chosen.
class SymbolFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void Set(const QString& text, const QSet<QString>* members)
    {
        text_ = text.trimmed();
        members_ = members ? *members : QSet<QString>();
        onlyMembers_ = members != nullptr;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QAbstractItemModel* m = sourceModel();
        const QString ticker = m->index(row, 0, parent).data().toString();
        if (onlyMembers_ && !members_.contains(ticker))
            return false;
        if (text_.isEmpty())
            return true;
        return ticker.contains(text_, Qt::CaseInsensitive) ||
               m->index(row, 1, parent).data().toString().contains(text_, Qt::CaseInsensitive);
    }

private:
    QString text_;
    QSet<QString> members_;
    bool onlyMembers_ = false;
};

} // namespace

SymbolPane::SymbolPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("symbolPane"));
    CreateSearchControls();
    CreateModel();
    CreateList();
    CreateLayout();
    ConnectHandlers();
}

// The search box and the choice of all symbols or one watchlist.
void SymbolPane::CreateSearchControls()
{
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("txtSymbolSearch"));
    search_->setPlaceholderText(tr("Search ticker or name"));
    search_->setClearButtonEnabled(true);
    set_ = new QComboBox(this);
    set_->setObjectName(QStringLiteral("cboSymbolSet"));
}

// The symbols with their categories, and the filter and sort over them that the list shows.
void SymbolPane::CreateModel()
{
    model_ = new QStandardItemModel(0, 6, this);
    model_->setHorizontalHeaderLabels(
        {tr("Ticker"), tr("Name"), tr("Market"), tr("Group"), tr("Sector"), tr("Industry")});
    proxy_ = new SymbolFilter(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
}

// The list, sorted by ticker, one row a symbol, and the count of symbols below it.
void SymbolPane::CreateList()
{
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("symbolList"));
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lblSymbolCount"));
}

void SymbolPane::CreateLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(search_);
    layout->addWidget(set_);
    layout->addWidget(view_, 1);
    layout->addWidget(count_);
}

void SymbolPane::ConnectHandlers()
{
    connect(search_, &QLineEdit::textChanged, this, &SymbolPane::ApplyFilter);
    connect(set_, &QComboBox::currentIndexChanged, this, &SymbolPane::ShowChosenSet);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SymbolPane::OnCurrentRowChanged);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit ContextMenuRequested(view_->viewport()->mapToGlobal(at)); });
    connect(search_, &QLineEdit::returnPressed, this, &SymbolPane::GoToFirstMatch);
}

// The set chosen in the box: all symbols, or the members of a watchlist. Not while the box is being filled.
void SymbolPane::ShowChosenSet()
{
    if (filling_)
        return;
    const int list = ShownWatchList();
    members_ = list >= 0 && backend_ ? backend_->WatchListMembers(list) : QStringList();
    ApplyFilter();
}

// Return in the search box goes to the first match.
void SymbolPane::GoToFirstMatch()
{
    if (proxy_->rowCount() > 0) {
        view_->setCurrentIndex(proxy_->index(0, 0));
        view_->setFocus();
    }
}

void SymbolPane::Reload(QuotesBackend& backend, const QString& preferred)
{
    backend_ = &backend;
    const QString keep = current_.isEmpty() ? preferred : current_;
    const int shown = ShownWatchList();
    filling_ = true;
    view_->setSortingEnabled(false);
    model_->removeRows(0, model_->rowCount());
    const auto symbols = backend.Symbols();
    model_->setRowCount(static_cast<int>(symbols.size()));
    for (int r = 0; r < static_cast<int>(symbols.size()); ++r) {
        const SymbolEntry& s = symbols[static_cast<std::size_t>(r)];
        const QString cells[6] = {s.Ticker, s.Name, s.Market, s.Group, s.Sector, s.Industry};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QStandardItem(cells[c]);
            if (c == 0)
                item->setData(s.Ticker, kTickerRole);
            model_->setItem(r, c, item);
        }
    }
    set_->clear();
    set_->addItem(tr("All symbols"), -1);
    const QStringList lists = backend.WatchListNames();
    for (int n = 0; n < lists.size(); ++n)
        if (!lists[n].isEmpty())
            set_->addItem(tr("Watchlist: %1").arg(lists[n]), n);
    set_->setCurrentIndex(std::max(0, set_->findData(shown)));
    members_ = ShownWatchList() >= 0 ? backend.WatchListMembers(ShownWatchList()) : QStringList();
    filling_ = false;
    view_->setSortingEnabled(true);
    view_->resizeColumnsToContents();
    for (int c = 0; c < 6; ++c)
        view_->setColumnWidth(c, std::min(view_->columnWidth(c), c == 1 ? 220 : 160));
    ApplyFilter();
    // The current symbol stays when it is still listed, else the first listed one takes its place; the
    // watchlist shown and the search stay as they were.
    const QString before = current_;
    current_.clear();
    QModelIndex at;
    for (int r = 0; r < proxy_->rowCount() && !at.isValid(); ++r)
        if (proxy_->index(r, 0).data().toString() == keep)
            at = proxy_->index(r, 0);
    if (!at.isValid() && proxy_->rowCount() > 0)
        at = proxy_->index(0, 0);
    if (at.isValid()) {
        view_->setCurrentIndex(at);
        view_->scrollTo(at);
        OnCurrentRowChanged();
    } else if (model_->rowCount() == 0) {
        emit CurrentSymbolChanged({}); // an empty database
    } else {
        current_ = before; // nothing listed (an empty watchlist, a search without match): the symbol stays
    }
}

void SymbolPane::ApplyFilter()
{
    QSet<QString> members(members_.begin(), members_.end());
    static_cast<SymbolFilter*>(proxy_)->Set(search_->text(), ShownWatchList() >= 0 ? &members : nullptr);
    UpdateCount();
}

void SymbolPane::UpdateCount()
{
    const int shown = proxy_->rowCount(), all = model_->rowCount();
    const QString total = all == 1 ? tr("1 symbol") : tr("%1 symbols").arg(all);
    count_->setText(shown == all ? total : tr("%1 of %2").arg(shown).arg(total));
}

int SymbolPane::ShownWatchList() const
{
    return set_->count() > 0 ? set_->currentData().toInt() : -1;
}

void SymbolPane::ShowWatchList(int list)
{
    const int index = set_->findData(list);
    set_->setCurrentIndex(std::max(0, index));
}

bool SymbolPane::SelectSymbol(const QString& ticker)
{
    const auto find = [&] {
        for (int r = 0; r < proxy_->rowCount(); ++r)
            if (proxy_->index(r, 0).data().toString() == ticker)
                return proxy_->index(r, 0);
        return QModelIndex();
    };
    QModelIndex at = find();
    if (!at.isValid()) {
        bool known = false;
        for (int r = 0; r < model_->rowCount() && !known; ++r)
            known = model_->item(r, 0)->text() == ticker;
        if (!known)
            return false;
        set_->setCurrentIndex(0);
        search_->clear();
        at = find();
    }
    view_->setCurrentIndex(at);
    view_->scrollTo(at);
    return true;
}

QStringList SymbolPane::SelectedTickers() const
{
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList tickers;
    for (const QModelIndex& index : rows)
        tickers << index.data().toString();
    return tickers;
}

void SymbolPane::OnCurrentRowChanged()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    const QString ticker = proxy_->index(current.row(), 0).data().toString();
    if (ticker == current_)
        return;
    current_ = ticker;
    emit CurrentSymbolChanged(ticker);
}

} // namespace ticksieve::standin
