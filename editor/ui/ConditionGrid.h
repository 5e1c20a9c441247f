#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

namespace ticksieve {

// The condition grid: one left-aligned text column, one condition per line.
// A mouse press reports the button and the line under the mouse and leaves the
// current line to its receiver; the release that follows, and a change of the
// current line made with the keyboard, report a click.
class ConditionGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit ConditionGrid(QWidget* parent = nullptr);

    int LineCount() const { return rowCount(); }
    std::string LineText(int line) const; // "" for a line that does not exist
    void SetLineText(int line, const std::string& text);
    void InsertLine(int line, const std::string& text);
    void RemoveLine(int line);
    void SetLineCount(int count);
    std::vector<std::string> LineTexts() const;
    int CurrentLine() const { return currentRow(); }
    void SetCurrentLine(int line);

signals:
    void MouseDown(Qt::MouseButton button, int line, const QPoint& globalPos);
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace ticksieve
