// Shows the main window on its own, for trying it by hand (no host needed).
// "--typical" fills in the RSI example first.

#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ticksieve::frmMain window;
    window.show();
    if (app.arguments().contains("--typical")) {
        auto* cboIA1 = window.findChild<QComboBox*>("cboIA1");
        cboIA1->setFocus();
        cboIA1->setCurrentIndex(cboIA1->findText("RSI"));
        auto* cboCO = window.findChild<QComboBox*>("cboCO");
        cboCO->setFocus();
        cboCO->setCurrentIndex(cboCO->findText("has been greater than"));
        auto* txtVal1 = window.findChild<QLineEdit*>("txtVal1");
        txtVal1->setFocus();
        txtVal1->setText("70");
        auto* txtTP1 = window.findChild<QLineEdit*>("txtTP1");
        txtTP1->setFocus();
        txtTP1->setText("5");
    }
    return app.exec();
}
