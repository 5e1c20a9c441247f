#pragma once

#include <QWidget>

namespace ticksieve {

// Suspends drawing of a widget and its children for one rewrite, so the user
// sees the result as one step, drawn as soon as the outermost pause ends.
// Pauses nest: a pause of a widget whose drawing is off already (itself or
// through a parent) leaves it alone. Switching it off once more would mark it
// as switched off on its own, and then resuming the parent would leave it
// switched off for good.
class DrawingPause
{
public:
    explicit DrawingPause(QWidget* widget) : widget_(widget), resume_(widget->updatesEnabled())
    {
        if (resume_)
            widget_->setUpdatesEnabled(false);
    }
    ~DrawingPause()
    {
        if (resume_)
            widget_->setUpdatesEnabled(true);
    }
    DrawingPause(const DrawingPause&) = delete;
    DrawingPause& operator=(const DrawingPause&) = delete;

private:
    QWidget* widget_;
    bool resume_;
};

} // namespace ticksieve
