#include "assistive_technology_switch.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <vector>

// Qt's table of hooks for tools that follow its objects (debuggers, profilers): exported by
// QtCore, its layout fixed since Qt 5. Entry 3 is called as each QObject is made (from QObject's
// own constructor), entry 4 as each goes; entry 1 holds the table's size.
extern quintptr qtHookData[];

namespace lendlist {

namespace {

constexpr bool kBridgeKnown =
    QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0);
constexpr int kHookDataSize = 1;
constexpr int kAddObject = 3;
constexpr int kRemoveObject = 4;

// The objects made while the bridge is made, taken from whichever thread makes them.
std::mutex madeLock;
std::vector<QObject*>* made = nullptr;

void noteMade(QObject* object)
{
    const std::lock_guard lock(madeLock);
    if (made)
        made->push_back(object);
}

void noteGone(QObject* object)
{
    const std::lock_guard lock(madeLock);
    if (made)
        made->erase(std::remove(made->begin(), made->end(), object), made->end());
}

// Has the bridge's connection to the session bus (of Qt's class DBusConnection, whose slot
// serviceRegistered() reads the status and joins or leaves the registry to match) look again at
// each change of the status. A slot, since QtDBus connects signals by signature.
class StatusWatch : public QObject {
    Q_OBJECT
public:
    explicit StatusWatch(QObject* bridgeConnection)
        : QObject(QCoreApplication::instance())
        , mBridgeConnection(bridgeConnection)
    {
    }

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != QLatin1String("org.a11y.Status") ||
            (!changed.contains(QStringLiteral("IsEnabled")) &&
             !changed.contains(QStringLiteral("ScreenReaderEnabled"))))
            return;
        if (mBridgeConnection)
            QMetaObject::invokeMethod(mBridgeConnection, "serviceRegistered", Qt::QueuedConnection);
    }

private:
    QPointer<QObject> mBridgeConnection;
};

QObject* bridgeConnectionMadeBy(void (*makeBridge)())
{
    if (qtHookData[kHookDataSize] <= kRemoveObject || qtHookData[kAddObject] ||
        qtHookData[kRemoveObject])
        return nullptr; // an older table, or a tool's hooks in place: left alone
    std::vector<QObject*> objects;
    {
        const std::lock_guard lock(madeLock);
        made = &objects;
    }
    qtHookData[kAddObject] = reinterpret_cast<quintptr>(&noteMade);
    qtHookData[kRemoveObject] = reinterpret_cast<quintptr>(&noteGone);
    makeBridge();
    qtHookData[kAddObject] = 0;
    qtHookData[kRemoveObject] = 0;
    const std::lock_guard lock(madeLock);
    made = nullptr;
    const auto found = std::find_if(objects.begin(), objects.end(), [](const QObject* object) {
        return qstrcmp(object->metaObject()->className(), "DBusConnection") == 0 &&
               object->metaObject()->indexOfSlot("serviceRegistered()") >= 0;
    });
    return found == objects.end() ? nullptr : *found;
}

} // namespace

void followAssistiveTechnologySwitch()
{
    if (!kBridgeKnown || qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        return;
    // Qt makes its bridge the first time anyone asks whether assistive technology listens.
    QObject* bridgeConnection = bridgeConnectionMadeBy([] { QAccessible::isActive(); });
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!bridgeConnection || !session.isConnected())
        return;
    // From any sender: naming the service would cost a look-up of its owner on the bus now.
    session.connect(QString(), QStringLiteral("/org/a11y/bus"),
                    QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), new StatusWatch(bridgeConnection),
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

} // namespace lendlist

#include "assistive_technology_switch.moc"
