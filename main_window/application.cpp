#include "application.h"
#include "own_words.h"

#include "program_box.h"

#include "widgets/error_boundary.h"
#include "widgets/skin_picture.h"

#include "store/store_error.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace lendlist {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The main window's close decides when the program ends: a failed save keeps it running.
    setQuitOnLastWindowClosed(false);
    // What a handler did not report itself is told here too.
    setErrorReport([](const std::exception& error) { reportError(error); });
    // The skin is drawn one way round: Qt's -reverse, or a right-to-left translation, must not
    // mirror the windows laid on it.
    setLayoutDirection(Qt::LeftToRight);
    // The installed desktop entry's name, which Wayland compositors take as the window's
    // application id to find its name and icon.
    setDesktopFileName(QStringLiteral(LENDLIST_ID));
    // The window icon goes to the window system at every start, whole in every size it has;
    // taskbars and window switchers draw it at 48 pixels at most. Menus and launchers take the
    // larger sizes from the installed icon theme instead.
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(
            skinImage(QStringLiteral(":/skin/icon/emblem-%1.raster").arg(size))));
    setWindowIcon(icon);
    // Qt's own words (a field's context menu, a message box's buttons) in the user's language,
    // from Qt's installed translations (Debian's qt6-translations-l10n); without them, or for
    // a language they lack, they stay English. The program's own words have translations of
    // their own (own_words.h).
    installQtTranslation(*this);
}

QString Application::titleFromProgramFile(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    // Program files here are named in lower case ("lendlist"), so the first letter is raised
    // to give the title its capital; the rest is lowered.
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString Application::title()
{
    static const QString title = titleFromProgramFile(applicationFilePath());
    return title;
}

QString Application::errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString Application::errorBoxText(const std::exception& error)
{
    return errorBoxText(QString::fromLatin1(error.what()));
}

namespace {

// The window an error belongs to: the active one, else the program's shown main window.
QWidget* ownerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

} // namespace

bool Application::roomForErrorBox()
{
    // Well above what a box takes (its window's picture, the icon theme's index, the layout of
    // its text), asked for and given back at once: the memory is reserved, never touched. Held
    // in a volatile for the moment, since a compiler may leave out an allocation whose memory
    // is never used.
    constexpr std::size_t kRoom = std::size_t{8} << 20;
    void* volatile room = std::malloc(kRoom);
    const bool enough = room != nullptr;
    std::free(room);
    return enough;
}

void Application::reportError(const QString& message, const QString& cause)
{
    try {
        if (!roomForErrorBox()) {
            tellOnStandardError(message, cause);
            return;
        }
        runProgramBox(QMessageBox::Critical, QCoreApplication::translate("Application", "Error"),
                      title(), errorBoxText(message), cause, ownerWindow());
    } catch (const std::exception&) {
        tellOnStandardError(message, cause);
    }
}

void Application::tellOnStandardError(const QString& message, const QString& cause) noexcept
{
    try {
        std::fprintf(stderr, "%s: %s%s%s%s\n", qPrintable(title()),
                     qPrintable(errorBoxText(message)), cause.isEmpty() ? "" : " (",
                     qPrintable(cause), cause.isEmpty() ? "" : ")");
    } catch (const std::exception&) {
        std::fputs("Out of memory\n", stderr); // no memory even for the message
    }
}

void Application::reportError(const std::exception& error)
{
    // Qt's word for it is no message for the user.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        reportError(QStringLiteral("Out of memory"));
    else
        reportError(QString::fromLatin1(error.what()), causeOf(error));
}

QString Application::causeOf(const std::exception& error)
{
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    return storeError ? QString::fromLocal8Bit(storeError->cause()) : QString();
}

} // namespace lendlist
