/*
 * Keeps one merge base per data file in the user's private state folder, in a file named from a
 * hash of the data file's real path. write() lays out the fields, adds a hash of everything before
 * it, and puts the result in place by renaming a temporary file. read() accepts a file only if it
 * is a regular file of the user's, starts with the magic, matches its trailing hash and names this
 * very real path. On any mismatch it reads as none.
 */
#include "data_file/base_store.h"

#include "data_file/file_names.h"
#include "data_file/rescue_copy.h"
#include "store/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lendlist {
namespace {

constexpr char kMagic[8] = {'l', 'l', 'b', 'a', 's', 'e', '1', '\n'};

// Sixteen lowercase hex digits, zero-padded: 255 gives "00000000000000ff". The 17th char holds
// snprintf's terminator.
std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The folder and its missing parents, each made private.
bool makeFolders(const std::string& path)
{
    // The search starts at 1, so a leading slash gives no empty prefix. For "/a/b" it makes "/a"
    // and then "/a/b", since substr(0, npos) is the whole path. Folders that already exist pass
    // unchanged, keeping their own mode.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// The user's own folder, private, not reached through a link at its last step.
bool isOwnPrivateFolder(const std::string& path)
{
    // O_NOFOLLOW refuses a link at the last step. fstat on the opened descriptor then checks the
    // very folder that was opened, and a mode with any group or other bit fails.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    return fd && ::fstat(fd.get(), &status) == 0 && status.st_uid == ::geteuid() &&
           (status.st_mode & 077) == 0;
}

std::string fileFor(const std::string& realPath)
{
    const std::string folder = BaseStore::folder();
    return folder.empty() ? std::string() : folder + "/base-" + hex(lineHash(realPath));
}

void put(std::string& out, std::uint64_t value)
{
    // Raw bytes in the machine's own order, as take() reads them back.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

bool take(std::string_view& in, std::uint64_t& value)
{
    // Fails with `in` unchanged when fewer than eight bytes remain.
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

} // namespace

BaseStore::BaseStore(std::string realPath)
    : mRealPath(std::move(realPath))
{
}

std::string BaseStore::folder()
{
    // Places are tried in rescuePlaces() order. The first one that is not shared, can be made, and
    // turns out to be the user's own private folder wins.
    for (const RescuePlace& place : rescuePlaces()) {
        if (place.shared)
            continue;
        if (makeFolders(place.path) && isOwnPrivateFolder(place.path))
            return place.path;
    }
    return {};
}

// The magic, the real path (its length first), the written version's digest, the number of
// lines started from and their hashes, and a hash of all that before it.
bool BaseStore::write(const StoredBase& base) const
{
    const std::string path = fileFor(mRealPath);
    if (path.empty())
        return false;
    std::string bytes(kMagic, sizeof kMagic);
    // Eight bytes each for the path length, the three digest fields, the count and the check make
    // 6, plus eight per started-from hash.
    bytes.reserve(bytes.size() + mRealPath.size() + 8 * (6 + base.startedFrom.size()));
    put(bytes, mRealPath.size());
    bytes += mRealPath;
    put(bytes, base.written.sum);
    put(bytes, base.written.mixedSum);
    put(bytes, base.written.lines);
    put(bytes, base.startedFrom.size());
    bytes.append(reinterpret_cast<const char*>(base.startedFrom.data()),
                 base.startedFrom.size() * sizeof(std::uint64_t));
    // The check covers everything before it, magic included. read() recomputes it over all but the
    // last eight bytes.
    put(bytes, lineHash(bytes));

    // The process id keeps two processes off one temporary name. The rename swaps the whole file
    // in, so a reader sees either the old base or the new one.
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Closes the temporary before the rename.
    fd.reset(-1);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void BaseStore::forget() const
{
    if (const std::string path = fileFor(mRealPath); !path.empty())
        ::unlink(path.c_str());
}

std::optional<StoredBase> BaseStore::read() const
{
    const std::string path = fileFor(mRealPath);
    if (path.empty())
        return std::nullopt;
    // O_NONBLOCK keeps a FIFO at this name from blocking the open. The S_ISREG and owner checks
    // below then turn it away.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
        return std::nullopt;
    // Sized from fstat: a file that shrinks meanwhile ends the loop with a read of zero and reads
    // as none.
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    // The shortest acceptable file holds the magic and the eight-byte check.
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    std::uint64_t check = 0;
    std::memcpy(&check, bytes.data() + bytes.size() - 8, 8);
    const std::string_view body(bytes.data(), bytes.size() - 8);
    if (lineHash(body) != check)
        return std::nullopt;

    std::string_view in = body.substr(sizeof kMagic);
    std::uint64_t pathSize = 0;
    // The stored path must equal this one exactly, so another file's base that landed on the same
    // name reads as none.
    if (!take(in, pathSize) || in.size() < pathSize || in.substr(0, pathSize) != mRealPath)
        return std::nullopt;
    in.remove_prefix(pathSize);
    StoredBase base;
    std::uint64_t count = 0;
    // The rest must be exactly count hashes: a count of 3 needs 24 bytes, no more and no fewer.
    if (!take(in, base.written.sum) || !take(in, base.written.mixedSum) ||
        !take(in, base.written.lines) || !take(in, count) || in.size() != count * 8)
        return std::nullopt;
    base.startedFrom.resize(count);
    std::memcpy(base.startedFrom.data(), in.data(), in.size());
    return base;
}

std::string realPathOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* folder = ::realpath(folderOf(path).c_str(), nullptr);
    if (folder == nullptr)
        return {};
    std::string real = folder;
    std::free(folder);
    // An empty string where the folder cannot be resolved. A folder resolving to "/" gives
    // "/Data", not "//Data".
    return (real == "/" ? "" : real) + "/" + name;
}

} // namespace lendlist
