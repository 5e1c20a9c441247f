// A test-only plugin loaded into TickSieve by the screen tests (QT_QPA_GENERIC_PLUGINS=ticksieveprobe).
// It answers on the session bus (org.ticksieve.ScreenProbe, /Probe) where a named widget is on the
// screen, what it holds, which control has the keyboard focus, which tooltip shows, and it draws a
// widget afresh offscreen, so that a test can hold the X server's pixels against what the program
// holds. It never changes the program's state: all input comes from outside, through XTest.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// "name" is a widget's objectName; "name:viewport" its scroll area's text area; "@focus" the
// control with the keyboard focus; "@window" the active window; "@modal" the open dialog or
// message box that holds the program. The first visible match wins.
QWidget* FindWidget(const QString& target)
{
    const QString name = target.section(QLatin1Char(':'), 0, 0);
    const QString part = target.section(QLatin1Char(':'), 1);
    QWidget* found = nullptr;
    if (name == QLatin1String("@focus")) {
        found = QApplication::focusWidget();
    } else if (name == QLatin1String("@window")) {
        found = QApplication::activeWindow();
    } else if (name == QLatin1String("@modal")) {
        found = QApplication::activeModalWidget();
    } else {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible())
                found = top;
            for (QWidget* child : top->findChildren<QWidget*>(name))
                if (!found && child->isVisible())
                    found = child;
            if (found)
                break;
        }
    }
    if (found && part == QLatin1String("viewport"))
        if (auto* area = qobject_cast<QAbstractScrollArea*>(found))
            return area->viewport();
    return found;
}

QString NamedAncestor(QWidget* widget)
{
    while (widget && widget->objectName().isEmpty())
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

// A menu bar's or an open menu's entry by its text without the mnemonic's "&".
QString MenuEntryGeometry(QWidget* menu, const QString& text)
{
    if (!menu->isVisible())
        return {};
    for (QAction* action : menu->actions()) {
        if (QString(action->text()).remove(QLatin1Char('&')) != text)
            continue;
        const QRect rect = qobject_cast<QMenuBar*>(menu) ? static_cast<QMenuBar*>(menu)->actionGeometry(action)
                                                         : static_cast<QMenu*>(menu)->actionGeometry(action);
        if (rect.isEmpty())
            return {};
        const QPoint origin = menu->mapToGlobal(rect.topLeft());
        return QStringLiteral("%1 %2 %3 %4").arg(origin.x()).arg(origin.y()).arg(rect.width()).arg(rect.height());
    }
    return {};
}

class Probe : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ticksieve.ScreenProbe")

public slots:
    // "x y width height" on the screen, or "" when no such widget is shown.
    Q_SCRIPTABLE QString Geometry(const QString& target)
    {
        QWidget* widget = FindWidget(target);
        if (!widget)
            return {};
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        return QStringLiteral("%1 %2 %3 %4").arg(origin.x()).arg(origin.y()).arg(widget->width()).arg(widget->height());
    }

    // What the widget holds as text: a message box's caption and text (two lines), a text box's
    // plain text, a list's chosen entry, a label's or a button's caption, a status line's message.
    Q_SCRIPTABLE QString Text(const QString& target)
    {
        QWidget* widget = FindWidget(target);
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            return box->windowTitle() + QLatin1Char('\n') + box->text();
        if (auto* edit = qobject_cast<QTextEdit*>(widget))
            return edit->toPlainText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            return plain->toPlainText();
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->currentText();
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text();
        if (auto* status = qobject_cast<QStatusBar*>(widget))
            return status->currentMessage();
        return widget ? widget->windowTitle() : QString();
    }

    // "x y width height" on the screen of the first entry of a list, tree or table (or of a
    // drop-down list's open popup) that reads the text; with a number "#N" the Nth row (from 0).
    // Of a main window, the entries of its menu bar; of an open menu (its objectName), its entries.
    // "" when there is no such entry or it is scrolled out of sight.
    Q_SCRIPTABLE QString ItemGeometry(const QString& target, const QString& text)
    {
        QWidget* widget = FindWidget(target);
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            widget = window->menuBar();
        if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))
            return MenuEntryGeometry(widget, text);
        QAbstractItemView* view = qobject_cast<QAbstractItemView*>(widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            view = combo->view();
        if (!view || !view->model())
            return {};
        QModelIndex found;
        if (text.startsWith(QLatin1Char('#'))) {
            found = view->model()->index(text.mid(1).toInt(), 0, view->rootIndex());
        } else {
            const QModelIndexList matches =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text, 1,
                                     Qt::MatchExactly | Qt::MatchRecursive);
            if (!matches.isEmpty())
                found = matches.first();
        }
        const QRect rect = found.isValid() ? view->visualRect(found) : QRect();
        if (rect.isEmpty() || !view->viewport()->rect().intersects(rect) || !view->isVisible())
            return {};
        const QPoint origin = view->viewport()->mapToGlobal(rect.topLeft());
        return QStringLiteral("%1 %2 %3 %4").arg(origin.x()).arg(origin.y()).arg(rect.width()).arg(rect.height());
    }

    // The entries of a drop-down list, one a line.
    Q_SCRIPTABLE QString Items(const QString& target)
    {
        auto* combo = qobject_cast<QComboBox*>(FindWidget(target));
        QStringList items;
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(QLatin1Char('\n'));
    }

    // The tooltip of a drop-down list's entry or of the widget itself (entry -1).
    Q_SCRIPTABLE QString ToolTipOf(const QString& target, int entry)
    {
        QWidget* widget = FindWidget(target);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && entry >= 0)
            return combo->itemData(entry, Qt::ToolTipRole).toString();
        return widget ? widget->toolTip() : QString();
    }

    // The named control (or its nearest named parent) that has the keyboard focus, and the
    // objectName of the active window: "control window".
    Q_SCRIPTABLE QString Focus()
    {
        QWidget* window = QApplication::activeWindow();
        return NamedAncestor(QApplication::focusWidget()) + QLatin1Char(' ') +
               (window ? window->objectName() : QString());
    }

    // The text of the tooltip on the screen, or "".
    Q_SCRIPTABLE QString ShownToolTip() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

    // Draws the widget afresh offscreen at its size, into a PNG file. A text box (or its text
    // area) is drawn by a new box of the same size, font and palette that holds a copy of its
    // document, scrolled to the same place: what the box would show if it were drawn now.
    Q_SCRIPTABLE bool RenderFresh(const QString& target, const QString& path)
    {
        QWidget* widget = FindWidget(target);
        if (!widget)
            return false;
        const bool viewportOnly = target.endsWith(QLatin1String(":viewport"));
        auto* edit = qobject_cast<QTextEdit*>(viewportOnly ? widget->parentWidget() : widget);
        if (!edit)
            return widget->grab().save(path, "PNG");
        QTextEdit fresh;
        fresh.setAttribute(Qt::WA_DontShowOnScreen);
        fresh.setFrameStyle(edit->frameStyle());
        fresh.setLineWrapMode(edit->lineWrapMode());
        fresh.setWordWrapMode(edit->wordWrapMode());
        fresh.setHorizontalScrollBarPolicy(edit->horizontalScrollBarPolicy());
        fresh.setVerticalScrollBarPolicy(edit->verticalScrollBarPolicy());
        fresh.setPalette(edit->palette());
        fresh.setFont(edit->font());
        fresh.setStyleSheet(edit->styleSheet());
        fresh.setReadOnly(edit->isReadOnly());
        std::unique_ptr<QTextDocument> copy(edit->document()->clone());
        copy->setDefaultFont(edit->document()->defaultFont());
        copy->setDocumentMargin(edit->document()->documentMargin());
        fresh.setDocument(copy.get());
        fresh.resize(edit->size());
        fresh.show();
        fresh.verticalScrollBar()->setValue(edit->verticalScrollBar()->value());
        fresh.horizontalScrollBar()->setValue(edit->horizontalScrollBar()->value());
        const QPixmap image = viewportOnly ? fresh.viewport()->grab() : fresh.grab();
        fresh.hide();
        fresh.setDocument(nullptr);
        return image.save(path, "PNG");
    }
};

class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ticksieveprobe.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("ticksieveprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto* probe = new Probe;
        // The application object is still being built: register once its event loop runs. A second
        // program under test (the stand-in host) answers under a name of its own.
        QString service = qEnvironmentVariable("TICKSIEVE_PROBE_SERVICE");
        if (service.isEmpty())
            service = QStringLiteral("org.ticksieve.ScreenProbe");
        QTimer::singleShot(0, probe, [probe, service] {
            QDBusConnection bus = QDBusConnection::sessionBus();
            bus.registerObject(QStringLiteral("/Probe"), probe, QDBusConnection::ExportScriptableSlots);
            bus.registerService(service);
            // Also under the program's own name, for tests where two programs started alike carry it.
            QString program = QCoreApplication::applicationName();
            program.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
            if (!program.isEmpty() && !program.front().isDigit())
                bus.registerService(QStringLiteral("org.ticksieve.ScreenProbe.") + program);
        });
        return probe;
    }
};

} // namespace

#include "ScreenProbe.moc"
