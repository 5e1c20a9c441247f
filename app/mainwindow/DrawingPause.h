#pragma once

#include <QWidget>

namespace ticksieve {

// Suspends drawing of a widget and its children for one rewrite, so the user
// sees the result as one step. Pauses nest: only the outermost one resumes.
class DrawingPause
{
public:
    explicit DrawingPause(QWidget* widget) : widget_(widget), resume_(widget->updatesEnabled())
    {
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
