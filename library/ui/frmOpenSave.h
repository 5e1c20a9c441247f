#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace ticksieve {

class LibraryMessages;
class ScanLibrary;
class ScreenHost;

// The program's own file window for the scan library: folders and scans as a
// tree, a name and a description, and the folder and scan management of its
// context menu. Every change goes to the library at once.
class frmOpenSave : public QDialog
{
    Q_OBJECT

public:
    // Tree pictures.
    enum Picture
    {
        ClosedFolder = 1,
        OpenFolder = 2,
        Document = 3
    };
    static constexpr int KeyRole = Qt::UserRole;         // "R", "X" + folder id, "Z" + record number
    static constexpr int PictureRole = Qt::UserRole + 1; // the Picture shown

    frmOpenSave(ScanLibrary& library, ScreenHost& host, LibraryMessages& messages, QWidget* parent = nullptr);

    // "OPEN", "SAVE" or "SAVEAS"; set before the window is shown.
    void SetOpenSaveMode(const QString& mode) { openSaveMode_ = mode; }
    QString OpenSaveMode() const { return openSaveMode_; }
    // Mode, caption and OK caption for opening, or for saving a screen of the given analysis type.
    void PrepareForOpen();
    void PrepareForSave(std::int32_t analysisType);

    static QString NodeKey(const QTreeWidgetItem* node);
    QTreeWidgetItem* FindNode(const QString& key) const;
    QTreeWidgetItem* SelectedNode() const { return selectedNode_; }
    QTreeWidgetItem* TargetFolder() const { return targetFolder_; }

    // Handlers, in the order of the window's controls.
    void Form_Load();
    void TreeView1_MouseDown(Qt::MouseButton button, const QPoint& position);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_DblClick(QTreeWidgetItem* node);
    void TreeView1_AfterLabelEdit(QTreeWidgetItem* node);
    void RichTextBox1_Change();
    void Text1_Change();
    void btnOK_Click();
    void btnCancel_Click();
    void mAdd_Click();
    void mDelete_Click();
    void mCopy_Click();
    void mPaste_Click();

    QGroupBox* Frame1;
    QTreeWidget* TreeView1;
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label2;
    QTextEdit* RichTextBox1;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QMenu* mFile;
    QAction* mAdd;
    QAction* mDelete;
    QMenu* mEdit;
    QAction* mCopy;
    QAction* mPaste;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOpenMode() const { return openSaveMode_ == "OPEN"; }
    static bool IsFolder(const QTreeWidgetItem* node);
    static bool IsScan(const QTreeWidgetItem* node);
    static std::int32_t KeyNumber(const QTreeWidgetItem* node);
    QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& key, const QString& text, Picture picture);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, Picture picture);
    void SetPicture(QTreeWidgetItem* node, Picture picture);
    void ShowDescription(const QString& text);
    void ColourDescription();
    void StartRenaming(QTreeWidgetItem* node);
    void DeleteScanNode(QTreeWidgetItem* node);
    void DeleteFolderNode(QTreeWidgetItem* node);
    void SaveScan();
    void OpenScan();
    bool RefuseUnrepresentable(const QString& text, const QString& what);
    void CreateControls();
    void CreateTree();
    void CreateFields();
    void CreateButtons();
    void CreateMenus();
    void CreateLayout();
    void ConnectControls();

    ScanLibrary& library_;
    ScreenHost& host_;
    LibraryMessages& messages_;
    std::map<Picture, QIcon> pictures_;
    QString openSaveMode_ = "OPEN";
    QTreeWidgetItem* root_ = nullptr;
    QTreeWidgetItem* selectedNode_ = nullptr;
    QTreeWidgetItem* targetFolder_ = nullptr;
    QTreeWidgetItem* renaming_ = nullptr;
    int lastButton_ = 1;
    int newFolderCounter_ = 0;
    QString acceptedDescription_;
    QString acceptedName_;
    bool changingText_ = false;
};

} // namespace ticksieve
