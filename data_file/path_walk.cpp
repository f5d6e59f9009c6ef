/*
 * Follows a path one name at a time through held folder descriptors, queueing names so that a
 * link's target is walked before the names left after it. Each link is checked by mayFollowLink
 * before it is followed, and counted to stop loops. The names walked are kept alongside, so the
 * end can also be named by path.
 */
#include "data_file/path_walk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace lendlist {
namespace {

// As the kernel, which gives up after 40 links.
constexpr int kMostLinks = 40;

// Empty parts are dropped, so "a//b/" gives "a" and "b". The parts go in front of the queue, in
// their order.
void splitInto(std::deque<std::string>& names, const std::string& path)
{
    std::deque<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

std::string readLink(int folder, const std::string& name)
{
    // readlinkat writes no terminator, so the length it returns sets the size; a failure gives an
    // empty text, which walkPath refuses.
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

// Where the held folder can be reached by path: through the process's own view of its
// descriptors where there is one, else by the names walked.
std::string pathThrough(int fd, const std::string& walked, const std::string& name)
{
    // Checked once per process. The root gives "/name", not "//name".
    static const bool descriptorsShown = ::access("/proc/self/fd", X_OK) == 0;
    const std::string folder = descriptorsShown ? "/proc/self/fd/" + std::to_string(fd) : walked;
    return (folder == "/" ? "" : folder) + "/" + name;
}

} // namespace

bool mayFollowLink(uid_t linkOwner, const struct stat& folder)
{
    const uid_t user = ::geteuid();
    if (linkOwner == user)
        return true;
    if (user == 0)
        return linkOwner == folder.st_uid;
    return linkOwner == 0 && folder.st_uid == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

PathEnd walkPath(const std::string& path)
{
    PathEnd end;
    const bool absolute = !path.empty() && path[0] == '/';
    // O_PATH: the descriptor only anchors the *at calls. If this open fails the loop never runs,
    // and its errno is what is reported.
    UniqueFd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked = absolute ? "/" : ".";
    std::deque<std::string> names;
    splitInto(names, path);
    int links = 0;
    bool followedAny = false;
    while (folder && !names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == ".")
            continue;
        struct stat status {};
        const bool exists = name != ".." && ::fstatat(folder.get(), name.c_str(), &status,
                                                      AT_SYMLINK_NOFOLLOW) == 0;
        // A missing name is no error yet: as the last name, it is where the file would be made.
        if (name != ".." && !exists && errno != ENOENT) {
            end.error = errno;
            return end;
        }
        if (exists && S_ISLNK(status.st_mode)) {
            struct stat holder {};
            // The 41st link gives ELOOP; mayFollowLink judges the link by the status of the folder
            // that holds it.
            if (++links > kMostLinks || ::fstat(folder.get(), &holder) != 0) {
                end.error = links > kMostLinks ? ELOOP : errno;
                return end;
            }
            const std::string text = readLink(folder.get(), name);
            if (!followedAny && names.empty()) {
                end.firstIsLink = true;
                end.firstLinkText = text;
                end.firstLinkOwner = status.st_uid;
            }
            if (!mayFollowLink(status.st_uid, holder) || text.empty()) {
                end.refused = true;
                return end;
            }
            // An absolute target restarts at the root; a relative one goes on from this folder.
            if (text[0] == '/') {
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                walked = std::string("/"); // a move: GCC 12 at -O3 warns of the assign
            }
            splitInto(names, text);
            followedAny = true;
            continue;
        }
        if (names.empty() && name != "..") {
            // The end: the file, or the place where it would be made.
            end.name = name;
            if (::fstat(folder.get(), &end.folderStatus) != 0) {
                end.error = errno;
                return end;
            }
            end.path = pathThrough(folder.get(), walked, name);
            end.throughLinks = followedAny;
            end.folder = std::make_shared<UniqueFd>(folder.release());
            return end;
        }
        if (name != ".." && !exists) {
            end.error = ENOENT;
            return end;
        }
        // The name was seen not to be a link; O_NOFOLLOW makes the open fail if it became one
        // since, rather than follow it unchecked.
        folder.reset(
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked = (walked == "/" ? "" : walked) + "/" + name;
    }
    // Names ran out on a folder (an empty path, "/", or "." or ".." last): EISDIR. Otherwise an
    // open failed, and its errno stands.
    end.error = folder ? EISDIR : errno;
    return end;
}

} // namespace lendlist
