/*
 * Gives each widget inside a message box an accessible interface of its own kind, with its place
 * in screen pixels. roleOf() fixes the role once, at construction, from the widget's Qt class.
 * text() builds a name from the caption, the label text or the button text when no accessible name
 * is set. Buttons gain a press action that clicks them through the event queue.
 * messageBoxAccessible() is the entry point and builds an interface only for widgets whose window
 * is a QMessageBox.
 */
#include "message_box_accessible.h"

#include "screen_pixels.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QTextDocumentFragment>

namespace lendlist {

namespace {

QAccessible::Role roleOf(const QWidget* widget)
{
    if (qobject_cast<const QMessageBox*>(widget))
        return QAccessible::AlertMessage;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    if (qobject_cast<const QAbstractButton*>(widget))
        return QAccessible::Button;
    if (qobject_cast<const QDialogButtonBox*>(widget))
        return QAccessible::Grouping;
    return QAccessible::Client;
}

class MessageBoxPartAccessible : public QAccessibleWidget {
public:
    explicit MessageBoxPartAccessible(QWidget* widget)
        : QAccessibleWidget(widget, roleOf(widget))
    {
    }

    // The child at a point is found by the children's places, in screen pixels too.
    QRect rect() const override { return screenRect(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* box = qobject_cast<const QMessageBox*>(widget()))
                return box->windowTitle();
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                return QString(button->text()).remove(u'&');
        }
        if (kind == QAccessible::Value)
            if (const auto* box = qobject_cast<const QMessageBox*>(widget()))
                return box->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        // role() is the one roleOf() gave at construction, so only widgets taken for buttons list
        // a press.
        if (role() == QAccessible::Button)
            return QStringList(pressAction()) + QAccessibleWidget::actionNames();
        return QAccessibleWidget::actionNames();
    }

    // Queued, as the program's own buttons' presses are: the box's loop ends on the click.
    void doAction(const QString& action) override
    {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && action == pressAction())
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }
};

} // namespace

QAccessibleInterface* messageBoxAccessible(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Qt asks the factory once for each class in the object's inheritance chain, most derived
    // first, so answering only for the object's own class name means the first ask gets the
    // interface.
    if (!widget || className != QLatin1String(object->metaObject()->className()) ||
        !qobject_cast<QMessageBox*>(widget->window()))
        return nullptr;
    return new MessageBoxPartAccessible(widget);
}

} // namespace lendlist
