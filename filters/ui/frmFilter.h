#pragma once

#include "FilterList.h"
#include "FilterNameSource.h"
#include "FilterStore.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemDelegate;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ticksieve {

// What the filter window needs from the rest of the program.
struct FilterWindowLinks
{
    // Receives the filter expression after every reading and saving of the list (the main window's
    // SetFilterExpression).
    std::function<void(const std::string&)> SetFilterExpression;
    // Rebuilds the main window's formula after a save and after a database change (its UpdateFormula).
    std::function<void()> UpdateFormula;
    // The host's names, for Import...; null when there is no host.
    FilterNameSource* Names = nullptr;
    // Questions and messages; members left empty use message boxes.
    FilterPrompts Prompts;
};

// The filter settings window: the filter list of the open database as a tree whose entries the user marks as
// not used, included or excluded. The window is created hidden when the program starts (which reads the list
// and sets the filter expression) and shown modally by the filter button. OK saves and hides, keeping the tree;
// Cancel unloads it, so the next showing reads the file again.
class frmFilter : public QDialog
{
    Q_OBJECT

public:
    explicit frmFilter(const std::string& databaseFolder, FilterWindowLinks links, QWidget* owner = nullptr);
    ~frmFilter() override;

    // The filter button: reads the list when the window is unloaded, then shows the window modally.
    void ShowModal();

    // Reads the database folder's list into the tree and sets the filter expression.
    void Form_Load();
    // Writes the tree into the database folder's list, sets the filter expression, rebuilds the formula.
    void SaveData();
    // Hides the window and throws its tree away (Cancel, and the main window closing).
    void Unload();
    bool IsLoaded() const { return loaded_; }

    // The open database changed: the tree goes into the old folder's list, then the new folder's list is read.
    // Works while the window is on screen too.
    void DatabaseChanged(const std::string& oldFolder, const std::string& newFolder);

    std::string DatabaseFolder() const;

    // The tree as plain data, in tree order.
    FilterList TreeList() const;

    // Handlers.
    void btnOK_Click();
    void btnCancel_Click();
    void Import_Click();
    void mAdd_Click();
    void mDelete_Click();
    void mUncheckAll_Click();
    void mEdit_Click();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    // The end of a rename; false refuses the new text.
    bool TreeView1_AfterLabelEdit(QTreeWidgetItem* node, const QString& newText);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void CreateLayout();
    void ConnectHandlers();
    void TreeView1_MouseDown(Qt::MouseButton button, const QPoint& position);
    void FillTree(const FilterList& list);
    // The steps of Import...: the host's names of each section, then the tree filled anew.
    using HostNames = std::map<int, std::vector<std::string>>;
    std::optional<HostNames> ReadHostNames() const;
    void FillTreeKeepingExpansion(const FilterList& list);
    void StartRename(QTreeWidgetItem* node);
    void ShowMessage(const std::string& text) const;
    bool IsEntry(const QTreeWidgetItem* node) const;
    bool IsCategory(const QTreeWidgetItem* node) const;
    bool IsWatchlists(const QTreeWidgetItem* node) const;

    QGroupBox* Frame1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* Import = nullptr;
    QMenu* mFile = nullptr;
    QAction* mAdd = nullptr;
    QAction* mDelete = nullptr;
    QAction* mUncheckAll = nullptr;
    QAction* mEdit = nullptr;

    FilterWindowLinks links_;
    FilterStore store_;
    std::filesystem::path folder_;
    bool loaded_ = false;
    short LastButton = 1;
    QTreeWidgetItem* currentNode_ = nullptr;
    QTreeWidgetItem* root_ = nullptr;
    QAbstractItemDelegate* nameDelegate_ = nullptr; // the rename editor's delegate, told when the window goes
};

} // namespace ticksieve
