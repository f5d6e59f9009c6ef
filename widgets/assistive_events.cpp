#include "assistive_events.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtGlobal>

namespace lendlist {

namespace {

// Qt's bridge names its connection so, and publishes each object under this prefix by its
// unique id, the application itself as "root": not promised by Qt, so the events are sent only
// by the Qt versions this was tested with, and by no other rather than sent wrong. Once Qt's
// bridge passes selected-state, selection and children changes on itself, this file and its
// calls go.
constexpr bool kBridgeKnown =
    QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0);
const QString kConnectionName = QStringLiteral("a11y");
const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kEventInterface = QStringLiteral("org.a11y.atspi.Event.Object");

QString pathFor(QAccessibleInterface* object)
{
    return kObjectPathPrefix + QString::number(QAccessible::uniqueId(object));
}

// An object reference as AT-SPI spells it, the struct (so): the connection's unique name and
// the object's path.
QDBusArgument reference(const QDBusConnection& connection, const QString& path)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << connection.baseService() << QDBusObjectPath(path);
    argument.endStructure();
    return argument;
}

const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");

// What an event carries as its value: a state change its object, as the bridge's own ("focused")
// do; a selection change the number 0, as the bridge's own (a combo box's) does; a change of
// children the child, or the null object for one that is gone; a change of a text property the
// new text, as other toolkits' bridges send it.
enum class Value { Source, Zero, Child, NoObject, Text };

// Every event has the signature (siiv(so)): its detail, two numbers, a value, and the
// application that sends it.
void sendEvent(QAccessibleInterface* source, const QString& name, const QString& detail,
               int detail1, Value value, QAccessibleInterface* child = nullptr,
               const QString& text = {})
{
    if (!kBridgeKnown || !source || !QAccessible::isActive() || !source->isValid())
        return;
    const QDBusConnection connection(kConnectionName);
    if (!connection.isConnected())
        return;
    const QString path = pathFor(source);
    QVariant carried(0);
    if (value == Value::Source)
        carried = QVariant::fromValue(reference(connection, path));
    else if (value == Value::Child && child)
        carried = QVariant::fromValue(reference(connection, pathFor(child)));
    else if (value == Value::Text)
        carried = text;
    else if (value != Value::Zero)
        carried = QVariant::fromValue(reference(connection, kNullPath));
    QDBusMessage event = QDBusMessage::createSignal(path, kEventInterface, name);
    event.setArguments(
        {detail, detail1, 0, QVariant::fromValue(QDBusVariant(carried)),
         QVariant::fromValue(reference(connection, kObjectPathPrefix + QStringLiteral("root")))});
    connection.send(event);
}

} // namespace

void sendSelectedStateChanged(QAccessibleInterface* item, bool selected)
{
    sendEvent(item, QStringLiteral("StateChanged"), QStringLiteral("selected"), selected ? 1 : 0,
              Value::Source);
}

void sendSelectionChanged(QAccessibleInterface* container)
{
    sendEvent(container, QStringLiteral("SelectionChanged"), QString(), 0, Value::Zero);
}

void sendChildRemoved(QAccessibleInterface* container, int index)
{
    sendEvent(container, QStringLiteral("ChildrenChanged"), QStringLiteral("remove"), index,
              Value::NoObject);
}

void sendChildAdded(QAccessibleInterface* container, int index, QAccessibleInterface* child)
{
    sendEvent(container, QStringLiteral("ChildrenChanged"), QStringLiteral("add"), index,
              Value::Child, child);
}

void sendDescriptionChanged(QAccessibleInterface* object, const QString& description)
{
    sendEvent(object, QStringLiteral("PropertyChange"), QStringLiteral("accessible-description"), 0,
              Value::Text, nullptr, description);
}

} // namespace lendlist
