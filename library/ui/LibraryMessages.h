#pragma once

#include <QString>

class QWidget;

namespace ticksieve {

// The message boxes of the scan library windows, replaceable in tests.
class LibraryMessages
{
public:
    virtual ~LibraryMessages() = default;
    virtual void Information(const QString& title, const QString& text) = 0;
    virtual void Exclamation(const QString& title, const QString& text) = 0;
    virtual void Critical(const QString& title, const QString& text) = 0;
    // Yes/No with the exclamation icon; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
};

// Modal message boxes owned by the given window.
class MessageBoxes : public LibraryMessages
{
public:
    explicit MessageBoxes(QWidget* owner) : owner_(owner) {}

    void Information(const QString& title, const QString& text) override;
    void Exclamation(const QString& title, const QString& text) override;
    void Critical(const QString& title, const QString& text) override;
    bool AskYesNo(const QString& title, const QString& text) override;

private:
    QWidget* owner_;
};

} // namespace ticksieve
