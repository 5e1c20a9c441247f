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
        window.cboIA1->setFocus();
        window.cboIA1->setCurrentIndex(window.cboIA1->findText("RSI"));
        window.cboCO->setFocus();
        window.cboCO->setCurrentIndex(window.cboCO->findText("has been greater than"));
        window.txtVal1->setFocus();
        window.txtVal1->setText("70");
        window.txtTP1->setFocus();
        window.txtTP1->setText("5");
    }
    return app.exec();
}
