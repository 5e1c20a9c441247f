#include "frmAbout.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

const QString ApplicationTitle = QStringLiteral("TickSieve");

// The program's picture when the application has no window icon: a sieve over a falling tick.
QPixmap DrawnPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath funnel;
    funnel.moveTo(0.1 * s, 0.15 * s);
    funnel.lineTo(0.9 * s, 0.15 * s);
    funnel.lineTo(0.58 * s, 0.55 * s);
    funnel.lineTo(0.58 * s, 0.85 * s);
    funnel.lineTo(0.42 * s, 0.95 * s);
    funnel.lineTo(0.42 * s, 0.55 * s);
    funnel.closeSubpath();
    painter.setPen(QPen(QColor(20, 60, 120), s / 24));
    painter.setBrush(QColor(70, 130, 200));
    painter.drawPath(funnel);
    painter.setPen(QPen(QColor(240, 250, 255), s / 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{{0.3 * s, 0.3 * s}, {0.45 * s, 0.42 * s}, {0.72 * s, 0.22 * s}});
    return picture;
}

} // namespace

QString VersionText()
{
    return QStringLiteral("Beta Version: %1.%2.%3")
        .arg(TICKSIEVE_VERSION_MAJOR)
        .arg(TICKSIEVE_VERSION_MINOR)
        .arg(TICKSIEVE_VERSION_PATCH);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    CreateControls();
    CreateLayout();
    UseTheSystem();
    ConnectHandlers();
    Form_Load();
}

void frmAbout::CreateControls()
{
    picIcon = new QLabel;
    picIcon->setObjectName(QStringLiteral("picIcon"));
    lblVersion = new QLabel;
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblBuild = new QLabel;
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    lblDescription = new QLabel(
        QStringLiteral("Stock screening and scanning program for operation with Amibroker\u00AE V4.24 and higher."));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDisclaimer = new QLabel(
        QStringLiteral("This program is provided as is, without warranty of any kind; you use it at your own risk."));
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."));
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
}

// The program's name in large bold type, above its version.
QLabel* frmAbout::CreateTitle()
{
    auto* title = new QLabel(ApplicationTitle);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    return title;
}

// The icon beside the texts, a line, then the disclaimer beside the buttons.
void frmAbout::CreateLayout()
{
    auto* texts = new QVBoxLayout;
    texts->addWidget(CreateTitle());
    texts->addWidget(lblVersion);
    texts->addWidget(lblBuild);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblDisclaimer, 1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
}

// The registry, the files and the programs of this system, and message boxes; tests replace them.
void frmAbout::UseTheSystem()
{
    registry_ = std::make_unique<NoSystemRegistry>();
    fileExists_ = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); };
    startProgram_ = [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); };
    showMessage_ = [this](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
        box.exec();
    };
}

void frmAbout::ConnectHandlers()
{
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("About ") + ApplicationTitle);
    const QIcon icon = QApplication::windowIcon();
    picIcon->setPixmap(icon.isNull() ? DrawnPicture(64) : icon.pixmap(64, 64));
    lblVersion->setText(VersionText());
    lblBuild->setText(QStringLiteral("Build date: 19th August 2006"));
}

void frmAbout::SetSystem(std::unique_ptr<SystemRegistry> registry, std::function<bool(const std::string&)> fileExists,
                         std::function<bool(const std::string&)> startProgram)
{
    registry_ = std::move(registry);
    fileExists_ = std::move(fileExists);
    startProgram_ = std::move(startProgram);
}

void frmAbout::SetMessageHandler(std::function<void(const QString&, const QString&)> handler)
{
    showMessage_ = std::move(handler);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    if (!ticksieve::StartSysInfo({*registry_, fileExists_, startProgram_}))
        showMessage_(ApplicationTitle, QString::fromLatin1(SystemInfoUnavailable));
}

} // namespace ticksieve
