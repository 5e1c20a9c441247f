#include "MessageBoxSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class MessageBoxSinkTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFailureWithOkAndNoIcon()
    {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::Warning;
        QList<QAbstractButton*> buttons;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            QVERIFY(box->button(QMessageBox::Ok));
            box->button(QMessageBox::Ok)->click();
        });
        ticksieve::MessageBoxSink sink;
        sink.ShowMessage("SetKeyValue", "Error: 28. No space left on device \xE2\x80\x93 registry.ini");
        QCOMPARE(caption, QString("SetKeyValue"));
        QCOMPARE(text, QString::fromUtf8("Error: 28. No space left on device \xE2\x80\x93 registry.ini"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons.size(), 1);
    }
};

QTEST_MAIN(MessageBoxSinkTest)
#include "MessageBoxSinkTest.moc"
