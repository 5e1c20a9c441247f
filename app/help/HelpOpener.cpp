#include "HelpOpener.h"

#include "HelpFiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace ticksieve {

namespace {

QString InFolder(const QString& folder, const QString& relative)
{
    return QDir(folder).filePath(relative);
}

bool OpenExistingFile(const HelpOpener::UrlOpener& openUrl, const QString& path)
{
    return QFileInfo(path).isFile() && openUrl(QUrl::fromLocalFile(path));
}

} // namespace

HelpOpener::HelpOpener(QString programFolder)
    : programFolder_(std::move(programFolder)), openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{}

void HelpOpener::OpenContents(QWidget* owner) const
{
    const QString pages = InFolder(programFolder_, QStringLiteral("%1/%2").arg(QString::fromLatin1(HelpFolder),
                                                                               QString::fromLatin1(HelpStartPage)));
    if (OpenExistingFile(openUrl_, pages))
        return;
    QWidget* target = owner ? owner : QApplication::focusWidget();
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}

void HelpOpener::OpenReadme() const
{
    OpenExistingFile(openUrl_, InFolder(programFolder_, QString::fromLatin1(ReadmeFile)));
}

} // namespace ticksieve
