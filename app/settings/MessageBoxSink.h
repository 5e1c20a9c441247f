#pragma once

#include "SettingsMessageSink.h"

class QWidget;

namespace ticksieve {

// Shows the settings class's failures in a message box with an OK button and no icon.
class MessageBoxSink : public SettingsMessageSink
{
public:
    explicit MessageBoxSink(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowMessage(const std::string& caption, const std::string& text) override;

private:
    QWidget* parent_;
};

} // namespace ticksieve
