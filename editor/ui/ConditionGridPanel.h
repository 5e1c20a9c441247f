#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace ticksieve {

class ConditionEditor;
class ConditionGrid;

// The condition grid under its buttons (AND, OR, Clear Row, Clear All), with
// its context menu of connectors and brackets. The conditions it shows are
// the editor's: a line pressed loads its condition into the editor, and the
// connector and bracket commands run the editor's BCE.
class ConditionGridPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kEmptyGridLines = 15; // lines an empty screen shows

    ConditionGridPanel(ConditionEditor& editor, QWidget* parent);

    void ConnectHandlers();
    // Another captioned control in the column under the grid (the formula box).
    void AddBelowGrid(const char* caption, QWidget* control, int stretch);

    ConditionGrid* Grid() const { return MSFlexGrid1; }
    std::vector<QAbstractButton*> Buttons() const;
    std::vector<QAction*> Commands() const; // the context menu's entries
    void ClickFirstLine();                  // after a screen is loaded: the first line, as a click selects it

signals:
    void ScreenCleared(); // Clear All emptied the conditions: the formula and the scan's name go too

public slots:
    void btnAnd_Click();
    void btnOr_Click();
    void btnRemove_Click();
    void btnClearAll_Click();
    void MSFlexGrid1_MouseDown(Qt::MouseButton button, int line, const QPoint& globalPos);
    void MSFlexGrid1_Click();
    void mAND_Click();
    void mOR_Click();
    void mAddLeftBracket_Click();
    void mRemoveLeftBracket_Click();
    void mAddRightBracket_Click();
    void mRemoveRightBracket_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateButtons();
    void CreateGrid();
    void CreateContextMenu();
    void AppendConnector(const std::string& word);
    // The steps of Clear Row.
    bool IsWaitingConnector(int line) const;
    void RemoveWaitingConnector(int line);
    bool RemoveConditionLine(int line);
    void RefillAfterRemoval(int removedLine);
    void PromoteSecondCondition();
    void RemoveStoredRow(int row);
    void ChangeBrackets(bool left, int delta);
    std::optional<int> TargetRow() const;
    void SelectLine(int line, bool isConditionLine, bool setSelectedRow);
    void ShowGridMenu(const QPoint& globalPos);
    QString ConditionToolTip(const QPoint& pos) const;

    ConditionEditor& editor_;
    QVBoxLayout* column_ = nullptr;
    bool ignoreGridClick_ = false;

    QPushButton* btnAnd = nullptr;
    QPushButton* btnOr = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnClearAll = nullptr;
    ConditionGrid* MSFlexGrid1 = nullptr;
    QMenu* mMSFlex = nullptr;
    QAction* mAND = nullptr;
    QAction* mOR = nullptr;
    QAction* mB3 = nullptr;
    QAction* mAddLeftBracket = nullptr;
    QAction* mRemoveLeftBracket = nullptr;
    QAction* mAddRightBracket = nullptr;
    QAction* mRemoveRightBracket = nullptr;
};

} // namespace ticksieve
