/*
 * Builds the words the window tells the user after the data file was loaded or saved, and shows
 * them. otherVersionsNotice writes one line for each version another computer's copy brought in,
 * then a closing line about where those copies are. dataFileNotice starts from that text and adds
 * one paragraph for each damaged or shrunken version, taking both lists out of the file.
 * showNotice puts the result in the program box, or on standard error where no box fits.
 */
#include "notice_box.h"

#include "application.h"
#include "program_box.h"

#include "data_file/base_store.h"

#include <QFileInfo>

#include <cstdio>

namespace lendlist {

QString otherVersionsNotice(const std::vector<DataFile::TakenIn>& takenIn)
{
    if (takenIn.empty())
        return {};
    QString text = takenIn.size() == 1
                       ? QStringLiteral("Another computer's version of the list came in:")
                       : QStringLiteral("Other computers' versions of the list came in:");
    bool stillBeside = false;
    QString keptIn;
    for (const DataFile::TakenIn& version : takenIn) {
        text += u'\n' + QString::fromLocal8Bit(version.name) + QStringLiteral(": ");
        text += QStringLiteral("%1 %2 added, %3 removed")
                    .arg(version.added)
                    .arg(version.added == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                    .arg(version.removed);
        if (!version.baseKnown)
            text += QStringLiteral(" (it was not known which version both started from, so "
                                   "every entry of both was kept)");
        text += u'.';
        // A version whose keptAs is empty still lies beside the data file; keptIn ends up with the
        // folder of the last version kept elsewhere. With two versions, one still beside, the
        // close reads "The copies move to <folder> when the list is saved."
        if (version.keptAs.empty())
            stillBeside = true;
        else
            keptIn = QFileInfo(QString::fromLocal8Bit(version.keptAs)).absolutePath();
    }
    // Where no version names a folder, the closing line names the base store's folder.
    if (keptIn.isEmpty())
        keptIn = QString::fromLocal8Bit(BaseStore::folder());
    const bool one = takenIn.size() == 1;
    text += (stillBeside ? (one ? QStringLiteral("\nThe copy moves to %1 when the list is saved.")
                                : QStringLiteral("\nThe copies move to %1 when the list is saved."))
             : one       ? QStringLiteral("\nThe copy is kept in %1.")
                         : QStringLiteral("\nThe copies are kept in %1."))
                .arg(keptIn);
    return text;
}

QString dataFileNotice(DataFile& file)
{
    QString text = otherVersionsNotice(file.takeNotices());
    for (const DataFile::Damage& damage : file.takeDamage()) {
        // A blank line separates each damage paragraph from the text before it, so none opens the
        // notice.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        const QString name = QString::fromLocal8Bit(damage.name);
        // For a version that removed 3 of the 5 shown entries this reads "The version in <name>
        // took 3 of the 5 entries away."
        text += damage.damaged
                    ? QStringLiteral("%1 was found empty or cut inside a line, as damage does: "
                                     "no entry was taken away for it.")
                          .arg(name)
                    : QStringLiteral("The version in %1 took %2 of the %3 entries away.")
                          .arg(name)
                          .arg(damage.removed)
                          .arg(damage.shown);
        text += QStringLiteral("\nThe list as it was shown is kept in %1.")
                    .arg(QString::fromLocal8Bit(damage.rescueCopy));
    }
    return text;
}

void showNotice(QWidget* owner, const QString& text)
{
    // With too little memory for a box, the notice is still told, on standard error.
    if (!Application::roomForErrorBox()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Application::title()), qPrintable(text));
        return;
    }
    runProgramBox(QMessageBox::Information, QCoreApplication::translate("Application", "Notice"),
                  Application::title(), text, QString(), owner);
}

} // namespace lendlist
