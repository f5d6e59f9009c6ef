#include "data_file/rescue_copy.h"

#include "data_file/data_file.h"
#include "data_file/file_names.h"
#include "data_file/list_text.h"
#include "store/entry_list.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lendlist {
namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

// Creates the folder and any missing parents, each new one private to the user.
bool makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

StoreError cannotRescue(const std::string& where)
{
    return StoreError("Cannot create file " + where);
}

// The user's own folder at `path`, opened without following a link at its last step (a rescue
// folder planted as a link would lead the copy into someone else's folder); one shared through
// the temporary folder must also be private.
int openOwnFolder(const std::string& path, bool mustBePrivate)
{
    if (!makeFolders(path))
        return -1;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (mustBePrivate && (status.st_mode & 077) != 0))
        return -1;
    return fd.release();
}

// Which list a rescue copy holds: the data file's path, kept in an attribute of the copy, so
// that a start in that folder can tell of a copy newer than its file.
constexpr char kListAttribute[] = "user.lendlist.list";

// The data file's absolute path, through the working directory; empty where it cannot be told.
// On the stack: a rescue copy may be written when memory has run out.
std::string listPath(const std::string& dataFile)
{
    if (!dataFile.empty() && dataFile[0] == '/')
        return dataFile;
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return {};
    return std::string(folder) + "/" + dataFile;
}

// Writes the copy into the folder; the path, or empty where it could not be written whole.
std::string writeInto(const std::string& folder, const UniqueFd& folderFd, const EntryList& list)
{
    const std::string stem = std::string(kDataFileName) + ".rescue-" + utcNow();
    UniqueFd fd;
    const std::string name = underFreeName(stem, [&](const std::string& candidate) {
        fd.reset(::openat(folderFd.get(), candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return static_cast<bool>(fd);
    });
    if (name.empty())
        return {};
    // The mode asked for at creation is narrowed by the umask only, never widened; set it exactly.
    const bool written =
        ::fchmod(fd.get(), 0600) == 0 && writeListText(fd.get(), list) && ::fsync(fd.get()) == 0;
    // Without the attribute (a file system that keeps none), the copy is only told where made.
    if (const std::string origin = listPath(kDataFileName); written && !origin.empty())
        ::fsetxattr(fd.get(), kListAttribute, origin.data(), origin.size(), 0);
    fd.reset(-1);
    if (!written) {
        ::unlinkat(folderFd.get(), name.c_str(), 0);
        return {};
    }
    ::fsync(folderFd.get());
    return folder + "/" + name;
}

} // namespace

std::string rescueFolder() { return rescuePlaces().front().path; }

std::vector<RescuePlace> rescuePlaces()
{
    std::vector<RescuePlace> places;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        places.push_back({std::string(state) + "/lendlist", false});
    if (const std::string home = homeFolder(); !home.empty())
        places.push_back({home + "/.local/state/lendlist", false});
    const char* temporaries = std::getenv("TMPDIR");
    places.push_back({(temporaries != nullptr && temporaries[0] == '/' ? std::string(temporaries)
                                                                       : std::string("/var/tmp")) +
                          "/lendlist-" + std::to_string(::geteuid()),
                      true});
    return places;
}

namespace {

// The newest rescue copy of `origin` in the folder open at `folderFd` modified after `after`.
void findNewer(int folderFd, const std::string& folder, const std::string& origin, timespec& after,
               std::string& newest)
{
    const int listFd = ::dup(folderFd);
    DIR* entries = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (entries == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const std::string prefix = std::string(kDataFileName) + ".rescue-";
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        UniqueFd fd(::openat(folderFd, entry->d_name,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        char value[PATH_MAX];
        const ssize_t size = fd ? ::fgetxattr(fd.get(), kListAttribute, value, sizeof value) : -1;
        if (size < 0 || std::string_view(value, static_cast<std::size_t>(size)) != origin ||
            ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const timespec& modified = status.st_mtim;
        if (modified.tv_sec > after.tv_sec ||
            (modified.tv_sec == after.tv_sec && modified.tv_nsec > after.tv_nsec)) {
            after = modified;
            newest = folder + "/" + entry->d_name;
        }
    }
    ::closedir(entries);
}

// An existing folder of the user's at `path`, never reached through a link at its last step.
int openExistingOwnFolder(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || status.st_uid != ::geteuid())
        return -1;
    return fd.release();
}

} // namespace

std::string newerRescueCopy(const std::string& dataFile, const timespec& modified)
{
    const std::string origin = listPath(dataFile);
    if (origin.empty())
        return {};
    timespec after = modified;
    std::string newest;
    for (const RescuePlace& place : rescuePlaces()) {
        std::vector<std::string> folders{place.path};
        if (place.shared) {
            // And the fresh folders made beside it where its name was taken.
            const auto slash = place.path.rfind('/');
            const std::string parent = place.path.substr(0, slash);
            const std::string stem = place.path.substr(slash + 1) + "-";
            if (DIR* shared = ::opendir(parent.c_str())) {
                while (const dirent* entry = ::readdir(shared))
                    if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) == 0)
                        folders.push_back(parent + "/" + entry->d_name);
                ::closedir(shared);
            }
        }
        for (const std::string& folder : folders) {
            const UniqueFd folderFd(openExistingOwnFolder(folder));
            if (folderFd)
                findNewer(folderFd.get(), folder, origin, after, newest);
        }
    }
    return newest;
}

std::string writeRescueCopy(const EntryList& list)
{
    for (const RescuePlace& place : rescuePlaces()) {
        std::string path = place.path;
        UniqueFd folderFd(openOwnFolder(path, place.shared));
        // Anyone may have taken the name in a shared folder first: a fresh folder of a name
        // nobody can foresee serves instead.
        if (!folderFd && place.shared) {
            path += "-XXXXXX";
            if (::mkdtemp(path.data()) != nullptr)
                folderFd.reset(openOwnFolder(path, true));
        }
        if (!folderFd)
            continue;
        if (std::string copy = writeInto(path, folderFd, list); !copy.empty())
            return copy;
    }
    throw cannotRescue(rescueFolder());
}

} // namespace lendlist
