#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace ticksieve {

// Opens the program's help and the read-me page from the program folder (Help, "&Contents" and "Read &Me").
class HelpOpener
{
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit HelpOpener(QString programFolder);

    // How documents are opened; by default with the desktop's default program for them.
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // Shows the help's contents: the HTML pages in the browser. When that fails, the owner (else the focused
    // widget) is sent the help key (F1).
    void OpenContents(QWidget* owner) const;
    // Opens the read-me page; a missing page or any failure is ignored.
    void OpenReadme() const;

    const QString& ProgramFolder() const { return programFolder_; }

private:
    QString programFolder_;
    UrlOpener openUrl_;
};

} // namespace ticksieve
