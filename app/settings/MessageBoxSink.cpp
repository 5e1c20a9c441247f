#include "MessageBoxSink.h"

#include <QMessageBox>

namespace ticksieve {

void MessageBoxSink::ShowMessage(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

} // namespace ticksieve
