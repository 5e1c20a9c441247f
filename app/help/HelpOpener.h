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
    // Shows the default topic of a compiled help file, owned by a window; false when it could not.
    using HelpViewer = std::function<bool(QWidget* owner, const QString& helpFile)>;

    explicit HelpOpener(QString programFolder);

    // How documents are opened; by default with the desktop's default program for them.
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    // The system's help viewer for the compiled help file, where there is one (Windows). Without it, or when the
    // program folder holds no compiled help, the HTML pages are opened in the browser.
    void SetHelpViewer(HelpViewer viewer) { viewer_ = std::move(viewer); }

    // Shows the help's contents. When that fails, the owner (else the focused widget) is sent the help key (F1).
    void OpenContents(QWidget* owner) const;
    // Opens the read-me page; a missing page or any failure is ignored.
    void OpenReadme() const;

    const QString& ProgramFolder() const { return programFolder_; }

private:
    QString programFolder_;
    UrlOpener openUrl_;
    HelpViewer viewer_;
};

} // namespace ticksieve
