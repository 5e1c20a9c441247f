#include "FormulaBox.h"

#include "Highlight.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <string_view>
#include <utility>
#include <vector>

namespace ticksieve {
namespace {

QTextCharFormat Format(Rgb colour, bool emphasis)
{
    QTextCharFormat format;
    format.setForeground(QColor(colour.r, colour.g, colour.b));
    format.setFontWeight(emphasis ? QFont::Bold : QFont::Normal);
    return format;
}

// Keeps a widget from drawing until the scope ends, then restores what it was.
class DrawingSuspended
{
public:
    explicit DrawingSuspended(QWidget* widget) : widget_(widget), wasEnabled_(widget->updatesEnabled())
    {
        widget_->setUpdatesEnabled(false);
    }
    ~DrawingSuspended() { widget_->setUpdatesEnabled(wasEnabled_); }
    DrawingSuspended(const DrawingSuspended&) = delete;
    DrawingSuspended& operator=(const DrawingSuspended&) = delete;

private:
    QWidget* widget_;
    bool wasEnabled_;
};

// Keeps the document from laying itself out until the scope ends: a page size
// of 0 x 0 makes the layout skip every change, and putting the old size back
// lays the whole document out once. Without it, replacing the text and then
// colouring it would each lay out the whole formula.
class LayoutSuspended
{
public:
    explicit LayoutSuspended(QTextDocument* document) : document_(document), pageSize_(document->pageSize())
    {
        document_->setPageSize(QSizeF(0, 0));
    }
    ~LayoutSuspended() { document_->setPageSize(pageSize_); }
    LayoutSuspended(const LayoutSuspended&) = delete;
    LayoutSuspended& operator=(const LayoutSuspended&) = delete;

private:
    QTextDocument* document_;
    QSizeF pageSize_;
};

void Colour(QTextEdit* box)
{
    QTextDocument* document = box->document();
    const QString text = document->toPlainText();
    const std::vector<StyleRun> runs =
        HighlightRuns(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));

    // Runs come in a handful of looks; build each format once.
    std::vector<std::pair<StyleRun, QTextCharFormat>> formats;
    formats.reserve(8);
    auto formatOf = [&formats](const StyleRun& run) -> const QTextCharFormat& {
        for (const auto& [look, format] : formats)
            if (look.colour == run.colour && look.emphasis == run.emphasis)
                return format;
        formats.emplace_back(run, Format(run.colour, run.emphasis));
        return formats.back().second;
    };

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(Format(kDefaultColour, false));
    for (const StyleRun& run : runs) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formatOf(run));
    }
    cursor.endEditBlock();
}

} // namespace

void ApplyHighlight(QTextEdit* box)
{
    const DrawingSuspended suspended(box);
    const LayoutSuspended layout(box->document());
    Colour(box);
}

void SetFormulaText(QTextEdit* box, const QString& text)
{
    const DrawingSuspended suspended(box);
    const LayoutSuspended layout(box->document());
    box->setPlainText(text);
    Colour(box);
}

} // namespace ticksieve
