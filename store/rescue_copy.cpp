#include "store/rescue_copy.h"

#include "store/data_file.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lendlist {
namespace {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

// Creates the folder and any missing parents, each new one private to the user.
bool makeFolders(const std::string& path) {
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

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// The list's text, written in pieces of about a megabyte as it is built.
bool writeList(int fd, const EntryList& list) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::string piece;
    piece.reserve(kPiece + 256);
    bool written = true;
    list.forEachLine([&](std::string_view line) {
        piece += line;
        piece += "\r\n";
        if (piece.size() >= kPiece) {
            written = written && writeAll(fd, piece);
            piece.clear();
        }
    });
    return writeAll(fd, piece) && written;
}

StoreError cannotRescue(const std::string& where) {
    return StoreError("Cannot create file " + where);
}

} // namespace

std::string rescueFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base =
        state != nullptr && state[0] == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + "/lendlist";
}

std::string writeRescueCopy(const EntryList& list) {
    const std::string folder = rescueFolder();
    if (!makeFolders(folder))
        throw cannotRescue(folder);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        throw cannotRescue(folder);

    const std::string stem = std::string(kDataFileName) + ".rescue-" + utcNow();
    std::string name;
    int fd = -1;
    for (int number = 1; fd < 0 && number < 1000; ++number) {
        name = number == 1 ? stem : stem + "-" + std::to_string(number);
        fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        ::close(folderFd);
        throw cannotRescue(folder + "/" + stem);
    }
    // The mode asked for at creation is narrowed by the umask only, never widened; set it exactly.
    ::fchmod(fd, 0600);
    const bool written = writeList(fd, list) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlinkat(folderFd, name.c_str(), 0);
        ::close(folderFd);
        throw StoreError("Stream write error");
    }
    ::fsync(folderFd);
    ::close(folderFd);
    return folder + "/" + name;
}

} // namespace lendlist
