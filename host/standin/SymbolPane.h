#pragma once
// The host's symbol list: every symbol of the open database with its name and categories, searchable, or the
// members of one watchlist. The selected symbol is the host's current symbol.

#include "QuotesBackend.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace ticksieve::standin {

class SymbolPane : public QWidget
{
    Q_OBJECT
public:
    explicit SymbolPane(QWidget* parent = nullptr);

    // Fills the list from the backend (all symbols, and the watchlists to choose from); keeps the current symbol
    // when it is still there, else selects `preferred`, else the first symbol.
    void Reload(QuotesBackend& backend, const QString& preferred = {});
    QString CurrentSymbol() const { return current_; }
    // Selects a symbol (showing all symbols and clearing the search when it is hidden); false when unknown.
    bool SelectSymbol(const QString& ticker);
    // The selected tickers in the shown order.
    QStringList SelectedTickers() const;
    // The watchlist shown, or -1 for all symbols.
    int ShownWatchList() const;
    // Shows the members of a watchlist (-1: all symbols).
    void ShowWatchList(int list);
    QTableView* View() const { return view_; }

signals:
    void CurrentSymbolChanged(const QString& ticker);
    // A right click on the list: the window offers its watchlist commands there.
    void ContextMenuRequested(const QPoint& globalPosition);

private:
    void CreateSearchControls();
    void CreateModel();
    void CreateList();
    void CreateLayout();
    void ConnectHandlers();
    void ShowChosenSet();
    void GoToFirstMatch();
    void ApplyFilter();
    void OnCurrentRowChanged();
    void UpdateCount();

    QuotesBackend* backend_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* set_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* count_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QString current_;
    QStringList members_; // of the shown watchlist
    bool filling_ = false;
};

} // namespace ticksieve::standin
