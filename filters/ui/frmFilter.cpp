#include "frmFilter.h"

#include "FilterPictures.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace ticksieve {
namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int PictureRole = Qt::UserRole + 1;

// Exposes the item of a model index to the rename delegate.
class FilterTree : public QTreeWidget
{
public:
    using QTreeWidget::itemFromIndex;
    using QTreeWidget::QTreeWidget;
};

// Lets the window refuse a new entry name before it reaches the tree.
class EntryNameDelegate : public QStyledItemDelegate
{
public:
    EntryNameDelegate(frmFilter* window, FilterTree* tree) : QStyledItemDelegate(tree), window_(window), tree_(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (!window_)
            return; // the window is going: a rename still open is dropped with its tree
        const auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = tree_->itemFromIndex(index);
        if (line && node && !window_->TreeView1_AfterLabelEdit(node, line->text()))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Called first thing by the window's destructor: the editor commits when it loses the focus, which can
    // happen while the window's widgets are torn down, after the window itself is gone.
    void Detach() { window_ = nullptr; }

private:
    frmFilter* window_;
    FilterTree* tree_;
};

QString ToQt(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string FromQt(const QString& text)
{
    return text.toStdString();
}

// Folder names arrive as UTF-8 text.
std::filesystem::path PathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

QTreeWidgetItem* MakeNode(const std::string& key, const std::string& text, int picture)
{
    auto* node = new QTreeWidgetItem(QStringList{ToQt(text)});
    node->setData(0, KeyRole, ToQt(key));
    node->setData(0, PictureRole, picture);
    node->setIcon(0, FilterPicture(picture));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return node;
}

QTreeWidgetItem* MakeEntry(const FilterEntry& entry)
{
    QTreeWidgetItem* node = MakeNode(entry.Key, entry.Text, entry.State);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

std::string KeyOf(const QTreeWidgetItem* node)
{
    return FromQt(node->data(0, KeyRole).toString());
}

int PictureOf(const QTreeWidgetItem* node)
{
    return node->data(0, PictureRole).toInt();
}

void SetPicture(QTreeWidgetItem* node, int picture)
{
    node->setData(0, PictureRole, picture);
    node->setIcon(0, FilterPicture(picture));
}

FilterCategoryNode CategoryOf(const QTreeWidgetItem* category)
{
    FilterCategoryNode plain{KeyOf(category), FromQt(category->text(0)), {}};
    for (int i = 0; i < category->childCount(); ++i) {
        const QTreeWidgetItem* entry = category->child(i);
        plain.Entries.push_back({KeyOf(entry), FromQt(entry->text(0)), PictureOf(entry)});
    }
    return plain;
}

} // namespace

frmFilter::frmFilter(const std::string& databaseFolder, FilterWindowLinks links, QWidget* owner)
    : QDialog(owner), links_(std::move(links)),
      store_(FilterPrompts{[this](const std::string& title, const std::string& text) {
                               if (links_.Prompts.AskYesNo)
                                   return links_.Prompts.AskYesNo(title, text);
                               QMessageBox box(QMessageBox::Critical, ToQt(title), ToQt(text),
                                               QMessageBox::Yes | QMessageBox::No, parentWidget());
                               return box.exec() == QMessageBox::Yes;
                           },
                           [this](const std::string& title, const std::string& text) {
                               if (links_.Prompts.ShowError)
                                   links_.Prompts.ShowError(title, text);
                               else
                                   QMessageBox::warning(isVisible() ? this : parentWidget(), ToQt(title), ToQt(text));
                           }}),
      folder_(PathFromUtf8(databaseFolder))
{
    setObjectName("frmFilter");
    setWindowTitle("Filter Settings");
    setModal(true);
    CreateControls();
    CreateMenu();
    CreateLayout();
    ConnectHandlers();
    Form_Load();
}

void frmFilter::CreateControls()
{
    Frame1 = new QGroupBox("Right click to add new items.", this);
    Frame1->setObjectName("Frame1");
    auto* tree = new FilterTree(Frame1);
    TreeView1 = tree;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed);
    nameDelegate_ = new EntryNameDelegate(this, tree);
    TreeView1->setItemDelegate(nameDelegate_);
    TreeView1->viewport()->installEventFilter(this);

    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    Import = new QPushButton("Import...", this);
    Import->setObjectName("Import");
    Import->setToolTip("Import AmiBroker Markets, Groups. Sectors & Industries and Watchlists.");
    // Enter ends a rename in the tree; it must not also press a button.
    for (QPushButton* button : {btnOK, btnCancel, Import}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// The tree's context menu.
void frmFilter::CreateMenu()
{
    mFile = new QMenu("File", this);
    mFile->setObjectName("mFile");
    mAdd = mFile->addAction("Add");
    mAdd->setObjectName("mAdd");
    mDelete = mFile->addAction("Delete");
    mDelete->setObjectName("mDelete");
    mUncheckAll = mFile->addAction("Uncheck All");
    mUncheckAll->setObjectName("mUncheckAll");
    mEdit = mFile->addAction("Edit");
    mEdit->setObjectName("mEdit");
}

void frmFilter::CreateLayout()
{
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(TreeView1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Import);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    resize(340, 460);
}

void frmFilter::ConnectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, &frmFilter::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmFilter::btnCancel_Click);
    connect(Import, &QPushButton::clicked, this, &frmFilter::Import_Click);
    connect(mAdd, &QAction::triggered, this, &frmFilter::mAdd_Click);
    connect(mDelete, &QAction::triggered, this, &frmFilter::mDelete_Click);
    connect(mUncheckAll, &QAction::triggered, this, &frmFilter::mUncheckAll_Click);
    connect(mEdit, &QAction::triggered, this, &frmFilter::mEdit_Click);
    connect(TreeView1, &QTreeWidget::itemClicked, this, &frmFilter::TreeView1_NodeClick);
    // A category's folder picture opens and closes with it.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (IsCategory(node))
            node->setIcon(0, FilterPicture(PictureOpenFolder));
    });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (IsCategory(node))
            node->setIcon(0, FilterPicture(PictureClosedFolder));
    });
}

frmFilter::~frmFilter()
{
    static_cast<EntryNameDelegate*>(nameDelegate_)->Detach();
}

void frmFilter::ShowModal()
{
    if (!loaded_)
        Form_Load();
    exec();
}

void frmFilter::Form_Load()
{
    LoadedFilterList loaded = store_.Load(folder_);
    FillTree(loaded.List);
    loaded_ = true;
    if (links_.SetFilterExpression)
        links_.SetFilterExpression(loaded.Expression);
}

std::string frmFilter::DatabaseFolder() const
{
    const std::u8string text = folder_.u8string();
    return std::string(text.begin(), text.end());
}

void frmFilter::SaveData()
{
    const std::string expression = store_.Save(folder_, TreeList());
    if (links_.SetFilterExpression)
        links_.SetFilterExpression(expression);
    if (links_.UpdateFormula)
        links_.UpdateFormula();
}

void frmFilter::Unload()
{
    TreeView1->clear();
    root_ = nullptr;
    currentNode_ = nullptr;
    loaded_ = false;
    QDialog::reject();
}

void frmFilter::DatabaseChanged(const std::string& oldFolder, const std::string& newFolder)
{
    // An unloaded window has nothing the file does not already hold.
    if (loaded_) {
        folder_ = PathFromUtf8(oldFolder);
        SaveData();
    }
    folder_ = PathFromUtf8(newFolder);
    Form_Load();
    // The formula on screen must show the new database's filter, not the old one's.
    if (links_.UpdateFormula)
        links_.UpdateFormula();
}

FilterList frmFilter::TreeList() const
{
    FilterList list;
    if (!root_)
        return list;
    for (int s = 0; s < root_->childCount() && s < FilterSectionCount; ++s)
        list.Categories[static_cast<std::size_t>(s)] = CategoryOf(root_->child(s));
    return list;
}

void frmFilter::FillTree(const FilterList& list)
{
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    root_ = MakeNode(std::string(FilterRootKey), std::string(FilterRootText), PictureClosedFolder);
    TreeView1->addTopLevelItem(root_);
    for (const auto& category : list.Categories) {
        QTreeWidgetItem* node = MakeNode(category.Key, category.Text, PictureClosedFolder);
        QList<QTreeWidgetItem*> entries;
        entries.reserve(static_cast<qsizetype>(category.Entries.size()));
        for (const auto& entry : category.Entries)
            entries.append(MakeEntry(entry));
        node->addChildren(entries);
        root_->addChild(node);
    }
    root_->setExpanded(true);
    currentNode_ = root_;
    TreeView1->setUpdatesEnabled(true);
}

bool frmFilter::IsCategory(const QTreeWidgetItem* node) const
{
    return node && root_ && node->parent() == root_;
}

bool frmFilter::IsEntry(const QTreeWidgetItem* node) const
{
    return node && IsCategory(node->parent());
}

bool frmFilter::IsWatchlists(const QTreeWidgetItem* node) const
{
    const QTreeWidgetItem* category = IsEntry(node) ? node->parent() : node;
    return IsCategory(category) && KeyOf(category) == SectionInfo(WatchlistsSection).Key;
}

bool frmFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        TreeView1_MouseDown(mouse->button(), mouse->position().toPoint());
        // Other buttons only open the menu; the tree must not act on them itself.
        return mouse->button() != Qt::LeftButton;
    }
    return QDialog::eventFilter(watched, event);
}

void frmFilter::TreeView1_MouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button == Qt::LeftButton) {
        LastButton = 1;
        return;
    }
    LastButton = 2;
    QTreeWidgetItem* node = TreeView1->itemAt(position);
    if (!node || node == root_)
        return;
    TreeView1->setCurrentItem(node);
    currentNode_ = node;
    if (IsCategory(node) || IsEntry(node)) {
        const bool offerAddDelete = !IsWatchlists(node);
        mAdd->setVisible(offerAddDelete);
        mDelete->setVisible(offerAddDelete);
        mFile->popup(TreeView1->viewport()->mapToGlobal(position));
    }
}

void frmFilter::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (LastButton != 1 || !IsEntry(node))
        return;
    SetPicture(node, NextState(PictureOf(node)));
}

void frmFilter::mAdd_Click()
{
    QTreeWidgetItem* node = currentNode_;
    if (!(IsCategory(node) || IsEntry(node)) || IsWatchlists(node))
        return;
    const bool categorySelected = IsCategory(node);
    QTreeWidgetItem* category = categorySelected ? node : node->parent();
    const FilterCategoryNode plain = CategoryOf(category);
    QTreeWidgetItem* entry = MakeEntry({NextEntryKey(plain), NewEntryText(plain, categorySelected), StateNotUsed});
    category->addChild(entry);
    category->setExpanded(true);
    TreeView1->scrollToItem(entry);
    TreeView1->setCurrentItem(entry);
    currentNode_ = entry;
    StartRename(entry);
}

void frmFilter::mDelete_Click()
{
    QTreeWidgetItem* node = currentNode_;
    if (!IsEntry(node) || IsWatchlists(node))
        return;
    QTreeWidgetItem* category = node->parent();
    const int position = category->indexOfChild(node);
    QTreeWidgetItem* next = position > 0 ? category->child(position - 1) : category;
    TreeView1->setCurrentItem(next);
    currentNode_ = next;
    delete category->takeChild(position);
}

void frmFilter::mUncheckAll_Click()
{
    if (!root_)
        return;
    for (int c = 0; c < root_->childCount(); ++c) {
        QTreeWidgetItem* category = root_->child(c);
        for (int e = 0; e < category->childCount(); ++e)
            SetPicture(category->child(e), StateNotUsed);
    }
}

void frmFilter::mEdit_Click()
{
    if (IsEntry(currentNode_))
        StartRename(currentNode_);
}

void frmFilter::StartRename(QTreeWidgetItem* node)
{
    TreeView1->setFocus();
    TreeView1->editItem(node, 0);
}

bool frmFilter::TreeView1_AfterLabelEdit(QTreeWidgetItem* node, const QString& newText)
{
    if (!IsEntry(node))
        return false;
    const NameProblem problem = CheckEntryName(FromQt(newText));
    if (problem == NameProblem::None)
        return true;
    if (problem == NameProblem::Empty) {
        TreeView1->viewport()->update();
        return false;
    }
    // Said and restarted once the editor has closed; a message box inside the commit would steal its focus.
    const std::string key = KeyOf(node);
    const std::string text = NameProblemText(problem) + "\nThe name was not changed.";
    QTimer::singleShot(0, this, [this, key, text] {
        ShowMessage(text);
        if (!root_)
            return;
        for (int c = 0; c < root_->childCount(); ++c) {
            QTreeWidgetItem* category = root_->child(c);
            for (int e = 0; e < category->childCount(); ++e)
                if (KeyOf(category->child(e)) == key) {
                    TreeView1->setCurrentItem(category->child(e));
                    currentNode_ = category->child(e);
                    StartRename(category->child(e));
                    return;
                }
        }
    });
    return false;
}

void frmFilter::ShowMessage(const std::string& text) const
{
    if (links_.Prompts.ShowError)
        links_.Prompts.ShowError(std::string(FilterMessageTitle), text);
    else
        QMessageBox::information(const_cast<frmFilter*>(this), ToQt(std::string(FilterMessageTitle)), ToQt(text));
}

void frmFilter::btnOK_Click()
{
    SaveData();
    accept();
}

void frmFilter::btnCancel_Click()
{
    Unload();
}

void frmFilter::reject()
{
    btnCancel_Click();
}

void frmFilter::Import_Click()
{
    if (!root_)
        return;
    const std::optional<HostNames> names = ReadHostNames();
    if (!names)
        return;
    FilterList list = TreeList();
    int skipped = 0;
    for (const auto& [section, sectionNames] : *names)
        ImportSectionNames(list, section, sectionNames, &skipped);
    FillTreeKeepingExpansion(list);
    if (skipped > 0)
        ShowMessage(std::to_string(skipped) +
                    " names were left out: they were empty, repeated, or held tabs, line breaks or characters that "
                    "the filter list file cannot store.");
}

// Every section's names as the host reports them (a host may have no watchlists); empty, with the user told
// why, when the host cannot report them.
std::optional<frmFilter::HostNames> frmFilter::ReadHostNames() const
{
    const std::string cannot = "AmiBroker cannot report the names of its markets, groups, sectors and industries, "
                               "so nothing was imported.";
    if (!links_.Names) {
        ShowMessage(cannot);
        return std::nullopt;
    }
    HostNames names;
    for (int s = 0; s < FilterSectionCount; ++s) {
        ReportedFilterNames reported = links_.Names->SectionNames(s);
        if (reported.Failure) {
            ShowMessage("AmiBroker did not report its names (" + *reported.Failure + "), so nothing was imported.");
            return std::nullopt;
        }
        if (reported.Names)
            names[s] = std::move(*reported.Names);
        else if (s != WatchlistsSection) {
            ShowMessage(cannot);
            return std::nullopt;
        }
    }
    return names;
}

// The categories the user had open stay open.
void frmFilter::FillTreeKeepingExpansion(const FilterList& list)
{
    std::map<std::string, bool> expanded;
    for (int c = 0; c < root_->childCount(); ++c)
        expanded[KeyOf(root_->child(c))] = root_->child(c)->isExpanded();
    FillTree(list);
    for (int c = 0; c < root_->childCount(); ++c)
        root_->child(c)->setExpanded(expanded[KeyOf(root_->child(c))]);
}

} // namespace ticksieve
