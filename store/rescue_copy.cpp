/*
 * Writes the list's text to a new file in a per-user state folder under a name no existing file
 * holds. rescueFolder picks the base from XDG_STATE_HOME or the home folder, and makeFolders
 * creates it. The callback given to underFreeName opens each candidate with O_EXCL, so an existing
 * file is never reused, and leaves fd holding the descriptor of the name returned. A failed write
 * or sync removes the partial file and throws StoreError. On success the folder is synced as well,
 * so that the new name survives a crash.
 */
#include "store/rescue_copy.h"

#include "store/data_file.h"
#include "store/entry_list.h"
#include "store/file_names.h"
#include "store/list_text.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lendlist {
namespace {

std::string homeFolder()
{
    // HOME counts only when absolute; otherwise the password entry of the effective user is asked.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

// Creates the folder and any missing parents, each new one private to the user.
bool makeFolders(const std::string& path)
{
    // Starting the search at 1 skips the leading slash, so "/a/b" creates "/a", then "/a/b"; the
    // last pass, with npos, takes the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also returned when a plain file holds the name, so only this check proves the path
    // is a folder.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    // Basic ISO 8601 form in UTC: it has no colons, and the names sort in time order.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

StoreError cannotRescue(const std::string& where)
{
    return StoreError("Cannot create file " + where);
}

} // namespace

std::string rescueFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base =
        state != nullptr && state[0] == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + "/lendlist";
}

std::string writeRescueCopy(const EntryList& list)
{
    const std::string folder = rescueFolder();
    if (!makeFolders(folder))
        throw cannotRescue(folder);
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        throw cannotRescue(folder);

    const std::string stem = std::string(kDataFileName) + ".rescue-" + utcNow();
    UniqueFd fd;
    const std::string name = underFreeName(stem, [&](const std::string& candidate) {
        fd.reset(::openat(folderFd.get(), candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return static_cast<bool>(fd);
    });
    if (name.empty())
        throw cannotRescue(folder + "/" + stem);
    // The mode asked for at creation is narrowed by the umask only, never widened; set it exactly.
    ::fchmod(fd.get(), 0600);
    // The fsync runs before the close, so true means the text reached the disk.
    const bool written = writeListText(fd.get(), list) && ::fsync(fd.get()) == 0;
    fd.reset(-1);
    if (!written) {
        ::unlinkat(folderFd.get(), name.c_str(), 0);
        throw StoreError("Stream write error");
    }
    ::fsync(folderFd.get());
    return folder + "/" + name;
}

} // namespace lendlist
