#include "frmOpenSave.h"

#include "Cp1252.h"
#include "FileNameRules.h"
#include "LibraryMessages.h"
#include "ScanLibrary.h"
#include "ScreenHost.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unordered_map>

namespace ticksieve {
namespace {

const QColor kDarkGreen(0, 128, 0);

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

void MessageBoxes::Information(const QString& title, const QString& text)
{
    QMessageBox::information(owner_, title, text);
}

void MessageBoxes::Exclamation(const QString& title, const QString& text)
{
    QMessageBox::warning(owner_, title, text);
}

void MessageBoxes::Critical(const QString& title, const QString& text)
{
    QMessageBox::critical(owner_, title, text);
}

bool MessageBoxes::AskYesNo(const QString& title, const QString& text)
{
    return QMessageBox::warning(owner_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

frmOpenSave::frmOpenSave(ScanLibrary& library, ScreenHost& host, LibraryMessages& messages, QWidget* parent)
    : QDialog(parent), library_(library), host_(host), messages_(messages)
{
    setObjectName("frmOpenSave");
    pictures_ = {{ClosedFolder, style()->standardIcon(QStyle::SP_DirClosedIcon)},
                 {OpenFolder, style()->standardIcon(QStyle::SP_DirOpenIcon)},
                 {Document, style()->standardIcon(QStyle::SP_FileIcon)}};
    CreateControls();
    ConnectControls();
    Form_Load();
}

void frmOpenSave::CreateControls()
{
    CreateTree();
    CreateFields();
    CreateButtons();
    CreateMenus();
    CreateLayout();
}

// The tree of folders and scans, in the frame on the left.
void frmOpenSave::CreateTree()
{
    Frame1 = new QGroupBox("Save in:", this);
    Frame1->setObjectName("Frame1");
    TreeView1 = new QTreeWidget(Frame1);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(TreeView1->style()->pixelMetric(QStyle::PM_TreeViewIndentation));
    TreeView1->setRootIsDecorated(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->viewport()->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(TreeView1);
}

// The scan's name and its description, written in dark green.
void frmOpenSave::CreateFields()
{
    Label1 = new QLabel("Name:", this);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Label1->setBuddy(Text1);
    Label2 = new QLabel("Description:", this);
    Label2->setObjectName("Label2");
    RichTextBox1 = new QTextEdit(this);
    RichTextBox1->setObjectName("RichTextBox1");
    RichTextBox1->setAcceptRichText(false);
    RichTextBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette palette = RichTextBox1->palette();
    palette.setColor(QPalette::Text, kDarkGreen);
    RichTextBox1->setPalette(palette);
    RichTextBox1->setTextColor(kDarkGreen);
    Label2->setBuddy(RichTextBox1);
}

void frmOpenSave::CreateButtons()
{
    btnOK = new QPushButton("&Save", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
}

// The tree's and the description's pop-up menus.
void frmOpenSave::CreateMenus()
{
    mFile = new QMenu("&File", this);
    mFile->setObjectName("mFile");
    mAdd = mFile->addAction("&Add");
    mAdd->setObjectName("mAdd");
    mDelete = mFile->addAction("&Delete");
    mDelete->setObjectName("mDelete");
    mEdit = new QMenu("Edit", this);
    mEdit->setObjectName("mEdit");
    mCopy = mEdit->addAction("&Copy");
    mCopy->setObjectName("mCopy");
    mPaste = mEdit->addAction("&Paste");
    mPaste->setObjectName("mPaste");
}

// The tree on the left; on the right the fields above the buttons.
void frmOpenSave::CreateLayout()
{
    auto* fields = new QVBoxLayout;
    fields->addWidget(Label1);
    fields->addWidget(Text1);
    fields->addWidget(Label2);
    fields->addWidget(RichTextBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    fields->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Frame1, 1);
    layout->addLayout(fields, 1);
    resize(560, 360);
}

void frmOpenSave::ConnectControls()
{
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView1_NodeClick(node); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node) { TreeView1_DblClick(node); });
    connect(TreeView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* node) { TreeView1_AfterLabelEdit(node); });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (IsFolder(node) || node == root_)
            SetPicture(node, OpenFolder);
    });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (IsFolder(node) || node == root_)
            SetPicture(node, ClosedFolder);
    });
    connect(RichTextBox1, &QTextEdit::textChanged, this, &frmOpenSave::RichTextBox1_Change);
    connect(RichTextBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { mEdit->popup(RichTextBox1->mapToGlobal(position)); });
    connect(Text1, &QLineEdit::textChanged, this, &frmOpenSave::Text1_Change);
    connect(btnOK, &QPushButton::clicked, this, &frmOpenSave::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmOpenSave::btnCancel_Click);
    connect(mAdd, &QAction::triggered, this, &frmOpenSave::mAdd_Click);
    connect(mDelete, &QAction::triggered, this, &frmOpenSave::mDelete_Click);
    connect(mCopy, &QAction::triggered, this, &frmOpenSave::mCopy_Click);
    connect(mPaste, &QAction::triggered, this, &frmOpenSave::mPaste_Click);
}

void frmOpenSave::PrepareForOpen()
{
    SetOpenSaveMode("OPEN");
    setWindowTitle("Open File");
    btnOK->setText("&Open");
}

void frmOpenSave::PrepareForSave(std::int32_t analysisType)
{
    SetOpenSaveMode("SAVE");
    setWindowTitle(QString("Save %1 as").arg(analysisType == 0 ? "exploration" : "scan"));
    btnOK->setText("&Save");
}

QString frmOpenSave::NodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

bool frmOpenSave::IsFolder(const QTreeWidgetItem* node)
{
    return NodeKey(node).startsWith('X');
}

bool frmOpenSave::IsScan(const QTreeWidgetItem* node)
{
    return NodeKey(node).startsWith('Z');
}

std::int32_t frmOpenSave::KeyNumber(const QTreeWidgetItem* node)
{
    return NodeKey(node).mid(1).toInt();
}

QTreeWidgetItem* frmOpenSave::FindNode(const QString& key) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (NodeKey(*it) == key)
            return *it;
    return nullptr;
}

void frmOpenSave::SetPicture(QTreeWidgetItem* node, Picture picture)
{
    const QSignalBlocker blocker(TreeView1);
    node->setIcon(0, pictures_.at(picture));
    node->setData(0, PictureRole, static_cast<int>(picture));
}

// A node that is not yet in the tree when parent is null.
QTreeWidgetItem* frmOpenSave::MakeNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                       Picture picture)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, text);
    node->setData(0, KeyRole, key);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    node->setIcon(0, pictures_.at(picture));
    node->setData(0, PictureRole, static_cast<int>(picture));
    if (parent)
        parent->addChild(node);
    return node;
}

QTreeWidgetItem* frmOpenSave::AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, Picture picture)
{
    const QSignalBlocker blocker(TreeView1);
    return MakeNode(parent, key, text, picture);
}

void frmOpenSave::Form_Load()
{
    TreeView1->clear();
    selectedNode_ = nullptr;
    targetFolder_ = nullptr;
    renaming_ = nullptr;

    const LibraryOutcome loaded = library_.Load();
    // The whole tree is built apart and handed to the view at once.
    QTreeWidgetItem* root = MakeNode(nullptr, "R", "Scans and Explorations", ClosedFolder);
    std::unordered_map<std::string, QTreeWidgetItem*> folders;
    for (const FolderRecord& folder : library_.Lists().Folders) {
        std::string id = std::to_string(folder.FolderId);
        if (folders.count(id))
            continue; // a second folder with the same key cannot be shown
        folders.emplace(id, MakeNode(root, "X" + QString::fromStdString(id), QString::fromStdString(folder.FolderName),
                                     ClosedFolder));
    }
    const auto& scans = library_.Lists().Scans;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const auto folder = folders.find(scans[i].FolderId);
        if (folder == folders.end())
            continue; // its folder does not exist
        MakeNode(folder->second, "Z" + QString::number(i + 1), QString::fromStdString(scans[i].ScanName), Document);
    }
    {
        const QSignalBlocker blocker(TreeView1);
        TreeView1->addTopLevelItem(root);
    }
    root_ = root;
    root_->setExpanded(true);
    if (!loaded.Ok)
        messages_.Critical("Scan library", QString::fromStdString(loaded.Error));
}

void frmOpenSave::TreeView1_MouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button == Qt::LeftButton) {
        lastButton_ = 1;
        return;
    }
    lastButton_ = 2;
    QTreeWidgetItem* node = TreeView1->itemAt(position);
    selectedNode_ = node;
    if (!node || node == root_) {
        mAdd->setVisible(true);
        mDelete->setVisible(false);
    } else if (IsFolder(node)) {
        TreeView1->setCurrentItem(node);
        mAdd->setVisible(true);
        mDelete->setVisible(true);
    } else {
        TreeView1->setCurrentItem(node);
        mAdd->setVisible(false);
        mDelete->setVisible(true);
    }
    mFile->popup(TreeView1->viewport()->mapToGlobal(position));
}

bool frmOpenSave::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        TreeView1_MouseDown(mouse->button(), mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton)
            return true; // the menu is open; the tree's own handling would only move the selection again
    }
    return QDialog::eventFilter(watched, event);
}

void frmOpenSave::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (lastButton_ != 1) {
        targetFolder_ = nullptr;
        return;
    }
    if (IsScan(node)) {
        const ScanRecord* record = library_.Scan(KeyNumber(node));
        ShowDescription(record ? QString::fromStdString(record->Description) : QString());
        Text1->setText(record ? QString::fromStdString(record->ScanName) : node->text(0));
        targetFolder_ = node->parent();
        selectedNode_ = node;
    } else if (IsFolder(node)) {
        if (IsOpenMode()) {
            ShowDescription({});
            Text1->clear();
        }
        targetFolder_ = node;
        selectedNode_ = node;
    } else if (node == root_) {
        if (IsOpenMode()) {
            ShowDescription({});
            Text1->clear();
        }
        targetFolder_ = nullptr;
    }
}

void frmOpenSave::TreeView1_DblClick(QTreeWidgetItem* node)
{
    if (lastButton_ != 1 || !IsScan(node))
        return;
    targetFolder_ = node->parent();
    selectedNode_ = node;
    Text1->setText(node->text(0));
    btnOK_Click();
}

void frmOpenSave::StartRenaming(QTreeWidgetItem* node)
{
    renaming_ = node;
    {
        const QSignalBlocker blocker(TreeView1);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    TreeView1->scrollToItem(node);
    TreeView1->editItem(node, 0);
}

void frmOpenSave::TreeView1_AfterLabelEdit(QTreeWidgetItem* node)
{
    if (node != renaming_ || !IsFolder(node))
        return;
    const std::int32_t id = KeyNumber(node);
    const auto record = std::find_if(library_.Lists().Folders.begin(), library_.Lists().Folders.end(),
                                     [id](const FolderRecord& folder) { return folder.FolderId == id; });
    const QString stored =
        record != library_.Lists().Folders.end() ? QString::fromStdString(record->FolderName) : node->text(0);
    const QString text = node->text(0);
    const auto restore = [&] {
        const QSignalBlocker blocker(TreeView1);
        node->setText(0, stored);
    };

    if (!IsValidFileName(Utf8(text))) {
        restore();
        messages_.Information("Valid folder name error", "You must enter a valid folder name.");
        QTimer::singleShot(0, this, [this, node] {
            if (renaming_ == node)
                StartRenaming(node);
        });
        return;
    }
    const LibraryOutcome renamed = library_.RenameFolder(id, Utf8(text));
    if (!renamed.Ok) {
        restore();
        messages_.Critical("Error occured",
                           "There was an error in module frmOpenSave (Tree after label edit), please lodge a bug "
                           "report.\nError number: 1\nError Description: " +
                               QString::fromStdString(renamed.Error));
    }
    renaming_ = nullptr;
    const QSignalBlocker blocker(TreeView1);
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
}

void frmOpenSave::ShowDescription(const QString& text)
{
    changingText_ = true;
    // Stored with CR LF line ends (older libraries may hold LF alone); the box shows plain lines.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    RichTextBox1->setPlainText(lines);
    ColourDescription();
    acceptedDescription_ = lines;
    changingText_ = false;
}

void frmOpenSave::ColourDescription()
{
    const bool wasChanging = std::exchange(changingText_, true);
    QTextCursor cursor(RichTextBox1->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(kDarkGreen);
    cursor.mergeCharFormat(format);
    RichTextBox1->setTextColor(kDarkGreen);
    changingText_ = wasChanging;
}

// A character the scan library cannot store is taken back at once, with the reason.
bool frmOpenSave::RefuseUnrepresentable(const QString& text, const QString& what)
{
    const std::optional<std::string> bad = FirstUnrepresentable(Utf8(text));
    if (!bad)
        return false;
    messages_.Information("Character not allowed",
                          QString("The character \"%1\" cannot be stored in the %2 of a scan. Only the characters of "
                                  "the Western European (Windows-1252) character set can be used.")
                              .arg(QString::fromStdString(*bad), what));
    return true;
}

void frmOpenSave::RichTextBox1_Change()
{
    if (changingText_)
        return;
    const QString text = RichTextBox1->toPlainText();
    if (RefuseUnrepresentable(text, "description")) {
        const int position = RichTextBox1->textCursor().position();
        ShowDescription(acceptedDescription_);
        QTextCursor cursor = RichTextBox1->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(acceptedDescription_.size())));
        RichTextBox1->setTextCursor(cursor);
        return;
    }
    acceptedDescription_ = text;
    RichTextBox1->setTextColor(kDarkGreen);
}

void frmOpenSave::Text1_Change()
{
    if (changingText_)
        return;
    const QString text = Text1->text();
    if (RefuseUnrepresentable(text, "name")) {
        const int position = Text1->cursorPosition();
        changingText_ = true;
        Text1->setText(acceptedName_);
        Text1->setCursorPosition(std::min(position, static_cast<int>(acceptedName_.size())));
        changingText_ = false;
        return;
    }
    acceptedName_ = text;
}

void frmOpenSave::btnOK_Click()
{
    if (!targetFolder_) {
        if (root_->childCount() == 0)
            messages_.Information("Save error", "You must create a folder before saving file.\nRight-click the list on "
                                                "the right and select Create Folder option.");
        else
            messages_.Information("Save error", "You must select a folder before saving file.");
        return;
    }
    if (Text1->text().isEmpty())
        return;
    if (IsOpenMode())
        OpenScan();
    else
        SaveScan();
}

void frmOpenSave::OpenScan()
{
    if (!IsScan(selectedNode_))
        return;
    std::optional<ScreenState> screen = library_.LoadRecord(KeyNumber(selectedNode_));
    if (!screen)
        return;
    screen->ScanName = Utf8(Text1->text());
    host_.LoadScreen(*screen);
    accept();
}

void frmOpenSave::SaveScan()
{
    const QString name = Text1->text();
    if (!IsValidFileName(Utf8(name))) {
        messages_.Information("Valid file name error", "You must enter a valid file name.");
        return;
    }
    const std::int32_t folderId = KeyNumber(targetFolder_);
    const SaveNewFileOutcome outcome =
        library_.SaveNewFile(host_.CurrentScreen(), Utf8(name), folderId, Utf8(RichTextBox1->toPlainText()), [this] {
            return messages_.AskYesNo("File save", "You are about to overwrite a file, do you wish to continue.");
        });
    if (!outcome.Error.empty()) {
        messages_.Critical("File save", QString::fromStdString(outcome.Error));
        return;
    }
    if (!outcome.Saved)
        return;
    const QString key = "Z" + QString::number(outcome.RecordNumber);
    if (outcome.Replaced)
        delete FindNode(key);
    QTreeWidgetItem* folder = FindNode("X" + QString::number(folderId));
    selectedNode_ = AddNode(folder, key, name, Document);
    host_.SetScanNumbers(outcome.RecordNumber);
    host_.SetScanName(Utf8(name));
    accept();
}

void frmOpenSave::btnCancel_Click()
{
    reject();
}

void frmOpenSave::mAdd_Click()
{
    const std::int32_t id = library_.NextFolderId();
    ++newFolderCounter_;
    const QString name = QString("New Folder %1").arg(newFolderCounter_);
    QTreeWidgetItem* node = AddNode(root_, "X" + QString::number(id), name, ClosedFolder);
    TreeView1->scrollToItem(node);
    TreeView1->setCurrentItem(node);
    selectedNode_ = node;
    const LibraryOutcome added = library_.AddFolder(Utf8(name), id);
    if (!added.Ok) {
        selectedNode_ = nullptr;
        delete node;
        messages_.Critical("File management", QString::fromStdString(added.Error));
        return;
    }
    StartRenaming(node);
}

void frmOpenSave::mDelete_Click()
{
    if (IsScan(selectedNode_))
        DeleteScanNode(selectedNode_);
    else if (IsFolder(selectedNode_))
        DeleteFolderNode(selectedNode_);
}

void frmOpenSave::DeleteScanNode(QTreeWidgetItem* node)
{
    const std::int32_t k = KeyNumber(node);
    const LibraryOutcome deleted = library_.DeleteScan(k);
    if (!deleted.Ok) {
        messages_.Critical("Error occured", "There was an error in module frmOpenSave. Please lodge a bug report\n\n" +
                                                QString::fromStdString(deleted.Error));
        return;
    }
    QTreeWidgetItem* folder = node->parent();
    if (folder && folder->childCount() == 1)
        TreeView1->setCurrentItem(folder);
    if (selectedNode_ == node)
        selectedNode_ = nullptr;
    if (targetFolder_ == node)
        targetFolder_ = nullptr;
    delete node;
    // Later records moved up one place.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (IsScan(*it) && KeyNumber(*it) > k)
            (*it)->setData(0, KeyRole, "Z" + QString::number(KeyNumber(*it) - 1));
    host_.SetScanNumbers(std::nullopt);
}

void frmOpenSave::DeleteFolderNode(QTreeWidgetItem* node)
{
    if (node->childCount() > 0) {
        messages_.Exclamation("File management",
                              "You cannot delete a folder that contains file. Delete the files\nbefore continuing");
        return;
    }
    const LibraryOutcome deleted = library_.DeleteFolder(KeyNumber(node));
    if (!deleted.Ok) {
        messages_.Critical("Error occured", "There was an error in module frmOpenSave. Please lodge a bug report\n\n" +
                                                QString::fromStdString(deleted.Error));
        return;
    }
    const int index = root_->indexOfChild(node);
    TreeView1->setCurrentItem(index <= 0 ? root_ : root_->child(index - 1));
    if (targetFolder_ == node)
        targetFolder_ = nullptr;
    if (renaming_ == node)
        renaming_ = nullptr;
    selectedNode_ = TreeView1->currentItem();
    delete node;
}

void frmOpenSave::mCopy_Click()
{
    const QString selected = RichTextBox1->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void frmOpenSave::mPaste_Click()
{
    RichTextBox1->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
    QApplication::sendEvent(RichTextBox1, &press);
    ColourDescription();
}

} // namespace ticksieve
