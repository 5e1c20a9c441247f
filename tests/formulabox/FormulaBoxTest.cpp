#include "FormulaBox.h"

#include "Highlight.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

using namespace ticksieve;

namespace {

const QString kExploration = QStringLiteral("Filter = MA( Close, 5 ) > 20;\r\n"
                                            "AddColumn( Close, \"Close  \" );");

// Colour and boldness of the character at a position of the box's text.
struct Look
{
    QColor colour;
    bool bold;
};

Look LookAt(QTextEdit* box, int position)
{
    QTextCursor cursor(box->document());
    cursor.setPosition(position + 1); // the format of the character before the cursor
    const QTextCharFormat format = cursor.charFormat();
    return {format.foreground().color(), format.fontWeight() >= QFont::Bold};
}

} // namespace

class FormulaBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void coloursTheFormula_data();
    void coloursTheFormula();
    void lineEndsBecomeSingleSeparators();
    void newTextStartsFromTheDefaultLook();
    void colouringIsOneUndoStepAndDrawingComesBack();
    void shownBoxIsLaidOutAgain();
    void drawingComesBackAfterACallersPause();
    void everyCharacterTakesItsLook_data();
    void everyCharacterTakesItsLook();
    void boxFontStrategyIsKept();
};

void FormulaBoxTest::coloursTheFormula_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");

    QTest::newRow("reserved word bold") << "Filter" << 0 << QColor(0, 0, 0) << true;
    QTest::newRow("function blue") << "MA" << 0 << QColor(0, 0, 255) << false;
    QTest::newRow("number magenta") << "20" << 0 << QColor(255, 0, 255) << false;
    QTest::newRow("operator black") << ">" << 0 << QColor(0, 0, 0) << false;
    QTest::newRow("semicolon default") << ";" << 0 << QColor(0, 0, 0) << false;
    // Second line: positions only match when computed on the box's own text.
    QTest::newRow("second line function") << "AddColumn" << 0 << QColor(0, 0, 255) << false;
    QTest::newRow("second line array bold") << "Close" << 1 << QColor(0, 0, 0) << true;
    QTest::newRow("quoted title magenta") << "\"Close  \"" << 0 << QColor(255, 0, 255) << false;
}

void FormulaBoxTest::coloursTheFormula()
{
    QFETCH(QString, part);
    QFETCH(int, nth);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);

    QTextEdit box;
    SetFormulaText(&box, kExploration);
    const QString text = box.toPlainText();
    qsizetype at = text.indexOf(part);
    for (int i = 0; i < nth; ++i)
        at = text.indexOf(part, at + 1);
    QVERIFY(at >= 0);
    for (qsizetype i = at; i < at + part.size(); ++i) {
        const Look look = LookAt(&box, static_cast<int>(i));
        QCOMPARE(look.colour, colour);
        QCOMPARE(look.bold, bold);
    }
}

void FormulaBoxTest::lineEndsBecomeSingleSeparators()
{
    QTextEdit box;
    SetFormulaText(&box, kExploration);
    QCOMPARE(box.document()->blockCount(), 2);
    QCOMPARE(box.toPlainText(), QStringLiteral("Filter = MA( Close, 5 ) > 20;\nAddColumn( Close, \"Close  \" );"));
}

void FormulaBoxTest::newTextStartsFromTheDefaultLook()
{
    QTextEdit box;
    SetFormulaText(&box, QStringLiteral("x \"quoted"));
    box.moveCursor(QTextCursor::End); // the insertion format is now magenta
    SetFormulaText(&box, QStringLiteral("abc; Close"));
    const Look plain = LookAt(&box, 0);
    QCOMPARE(plain.colour, QColor(0, 0, 0));
    QCOMPARE(plain.bold, false);
    QCOMPARE(LookAt(&box, 5).bold, true);
}

void FormulaBoxTest::colouringIsOneUndoStepAndDrawingComesBack()
{
    QTextEdit box;
    box.setPlainText(kExploration);
    const QSizeF pageSize = box.document()->pageSize();
    ApplyHighlight(&box);
    QVERIFY(box.updatesEnabled());
    QCOMPARE(box.document()->pageSize(), pageSize);
    QCOMPARE(LookAt(&box, 0).bold, true);
    QCOMPARE(LookAt(&box, 9).colour, QColor(0, 0, 255));
    // A single undo takes back the whole colouring, first run and last run alike.
    box.document()->undo();
    QCOMPARE(LookAt(&box, 0).bold, false);
    QCOMPARE(LookAt(&box, 9).colour, QColor(0, 0, 0));
    QCOMPARE(box.toPlainText(), QStringLiteral("Filter = MA( Close, 5 ) > 20;\nAddColumn( Close, \"Close  \" );"));
}

void FormulaBoxTest::shownBoxIsLaidOutAgain()
{
    QTextEdit box;
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    SetFormulaText(&box, kExploration);
    QVERIFY(box.document()->documentLayout()->documentSize().height() > 0);
    QVERIFY(box.document()->lastBlock().layout()->lineCount() > 0);
    QCOMPARE(LookAt(&box, 0).bold, true);
}

// A caller that holds the whole box (or the window) from drawing while the
// text is replaced: once the caller resumes, the text area draws again, every
// time, also when the box's own pause ran inside the caller's.
void FormulaBoxTest::drawingComesBackAfterACallersPause()
{
    QWidget window;
    auto* box = new QTextEdit(&window);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QWidget* held : {static_cast<QWidget*>(box), &window}) {
        for (int edit = 0; edit < 2; ++edit) {
            held->setUpdatesEnabled(false);
            SetFormulaText(box, kExploration);
            ApplyHighlight(box);
            held->setUpdatesEnabled(true);
            QVERIFY2(box->viewport()->updatesEnabled(), qPrintable(held == box ? "box held" : "window held"));
        }
    }
}

// Every character of the box, separators and characters between the coloured
// words included, against the runs of the box's own text.
void FormulaBoxTest::everyCharacterTakesItsLook_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("applyAgain");

    QTest::newRow("hidden box") << false << true << false;
    QTest::newRow("shown box") << true << true << false;
    QTest::newRow("shown unwrapped box") << true << false << false;
    QTest::newRow("shown unwrapped box coloured again") << true << false << true;
}

void FormulaBoxTest::everyCharacterTakesItsLook()
{
    QFETCH(bool, shown);
    QFETCH(bool, wrapped);
    QFETCH(bool, applyAgain);

    QTextEdit box;
    box.setLineWrapMode(wrapped ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    box.resize(300, 120);
    if (shown) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    QString formula;
    for (int i = 0; i < 40; ++i)
        formula += QStringLiteral("AND Cross( RSIa( Close, %1 ), 70 ) OR Close > Ref( MA( High, 5 ), -1 )\r\n").arg(i);
    formula += kExploration;
    SetFormulaText(&box, formula);
    if (applyAgain) {
        QApplication::processEvents();
        ApplyHighlight(&box);
    }

    const QString text = box.toPlainText();
    QCOMPARE(box.document()->blockCount(), 42);
    const std::vector<StyleRun> runs = HighlightRuns(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    QVERIFY(runs.size() > 200);
    std::vector<StyleRun> expected(static_cast<std::size_t>(text.size()), StyleRun{});
    for (const StyleRun& run : runs)
        for (int i = run.start; i < run.start + run.length; ++i)
            expected[static_cast<std::size_t>(i)] = run;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            continue;
        const StyleRun& want = expected[static_cast<std::size_t>(i)];
        const Look look = LookAt(&box, i);
        if (look.colour != QColor(want.colour.r, want.colour.g, want.colour.b) || look.bold != want.emphasis)
            QFAIL(qPrintable(QStringLiteral("character %1 ('%2') looks wrong").arg(i).arg(text.at(i))));
    }
}

// The colours change colour and weight only: how the box's font is drawn
// (here without antialiasing) stays as the box has it.
void FormulaBoxTest::boxFontStrategyIsKept()
{
    QTextEdit box;
    QFont font = box.font();
    font.setStyleStrategy(QFont::NoAntialias);
    box.setFont(font);
    SetFormulaText(&box, kExploration);
    // Reserved word, plain, function and number.
    for (int position : {0, 7, 9, 26}) {
        QTextCursor cursor(box.document());
        cursor.setPosition(position + 1);
        QVERIFY(cursor.charFormat().font().styleStrategy() & QFont::NoAntialias);
    }
    QCOMPARE(LookAt(&box, 9).colour, QColor(0, 0, 255));
}

QTEST_MAIN(FormulaBoxTest)
#include "FormulaBoxTest.moc"
