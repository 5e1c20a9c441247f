#pragma once

#include "SystemInfo.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace ticksieve {

// The program's name, version, build date and description, with a button that starts the system information tool.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The system the information tool is looked up in; by default the registry where there is one.
    void SetSystem(std::unique_ptr<SystemRegistry> registry, std::function<bool(const std::string&)> fileExists,
                   std::function<bool(const std::string&)> startProgram);
    // Shows a message (caption, text); by default a message box with an OK button and no icon.
    void SetMessageHandler(std::function<void(const QString& caption, const QString& text)> handler);

    QLabel* picIcon = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblBuild = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void CreateControls();
    static QLabel* CreateTitle();
    void CreateLayout();
    void UseTheSystem();
    void ConnectHandlers();
    void Form_Load();
    void StartSysInfo();

    std::unique_ptr<SystemRegistry> registry_;
    std::function<bool(const std::string&)> fileExists_;
    std::function<bool(const std::string&)> startProgram_;
    std::function<void(const QString&, const QString&)> showMessage_;
};

// "Beta Version: " and the program's version as major.minor.revision.
QString VersionText();

} // namespace ticksieve
