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

// Every character of the box gets one of these formats. The formula is plain
// ASCII, which needs no glyph shaping: the style hint lets the layout skip it
// for each of the thousands of coloured stretches, the larger part of laying
// out a long formula. The box's own strategy flags (antialiasing and the like)
// are kept.
QTextCharFormat Format(Rgb colour, bool emphasis, QFont::StyleStrategy boxStrategy)
{
    QTextCharFormat format;
    format.setForeground(QColor(colour.r, colour.g, colour.b));
    format.setFontWeight(emphasis ? QFont::Bold : QFont::Normal);
    format.setFontStyleStrategy(static_cast<QFont::StyleStrategy>(boxStrategy | QFont::PreferNoShaping));
    return format;
}

// Keeps the box's text area from drawing until the scope ends, then draws it.
// Only the viewport: suspending the whole box would also repaint its frame and
// both scroll bars afterwards, which the colours do not touch (the scroll bars
// repaint themselves when their range changes). When drawing is off already
// (a caller holds the box or the window), the caller's pause is left alone:
// switching the viewport off as well would mark it as off on its own, and the
// caller's resume would then skip it, leaving the text area undrawn for good.
class DrawingSuspended
{
public:
    explicit DrawingSuspended(QTextEdit* box) : widget_(box->viewport()), resume_(widget_->updatesEnabled())
    {
        if (resume_)
            widget_->setUpdatesEnabled(false);
    }
    ~DrawingSuspended()
    {
        if (resume_)
            widget_->setUpdatesEnabled(true);
    }
    DrawingSuspended(const DrawingSuspended&) = delete;
    DrawingSuspended& operator=(const DrawingSuspended&) = delete;

private:
    QWidget* widget_;
    bool resume_;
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
    const QFont::StyleStrategy boxStrategy = document->defaultFont().styleStrategy();
    const QString text = document->toPlainText();
    const std::vector<StyleRun> runs = HighlightRuns(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));

    // Runs come in a handful of looks; build each format once.
    std::vector<std::pair<StyleRun, QTextCharFormat>> formats;
    formats.reserve(8);
    auto formatOf = [&formats, boxStrategy](const StyleRun& run) -> const QTextCharFormat& {
        for (const auto& [look, format] : formats)
            if (look.colour == run.colour && look.emphasis == run.emphasis)
                return format;
        formats.emplace_back(run, Format(run.colour, run.emphasis, boxStrategy));
        return formats.back().second;
    };

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(Format(kDefaultColour, false, boxStrategy));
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

FormulaLayoutHold::FormulaLayoutHold(QTextEdit* box) : box_(box), pageSize_(box->document()->pageSize())
{
    box_->document()->setPageSize(QSizeF(0, 0));
}

FormulaLayoutHold::~FormulaLayoutHold()
{
    box_->document()->setPageSize(pageSize_);
}

void SetFormulaText(QTextEdit* box, const QString& text)
{
    const DrawingSuspended suspended(box);
    const LayoutSuspended layout(box->document());
    box->setPlainText(text);
    Colour(box);
}

} // namespace ticksieve
