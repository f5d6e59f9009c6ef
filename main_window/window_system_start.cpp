#include "window_system_start.h"

#include "own_words.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lendlist {

namespace {

// A message as Qt gave it, with copies of the strings its context points to.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    QByteArray function;
    QByteArray category;
    int line;
    QString text;
};

std::mutex heldLock;
std::vector<HeldMessage> held;

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard lock(heldLock);
    if (type == QtFatalMsg) {
        // The first thing Qt said names the cause ("could not connect to display :1"); the
        // fatal message itself is advice about plugins. Qt would abort right after this.
        const QString cause = held.empty() ? text.section(u'\n', 0, 0) : held.front().text;
        const QString line =
            ownWords("WindowSystem", "lendlist: cannot open a window: %1").arg(cause.simplified());
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::_Exit(1);
    }
    held.push_back({type, context.file, context.function, context.category, context.line, text});
}

} // namespace

WindowSystemStart::WindowSystemStart()
    : mPrevious(qInstallMessageHandler(hold))
{
}

WindowSystemStart::~WindowSystemStart() { connected(); }

void WindowSystemStart::connected()
{
    if (!mHolding)
        return;
    mHolding = false;
    qInstallMessageHandler(mPrevious);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace lendlist
