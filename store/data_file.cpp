#include "store/data_file.h"

#include "store/entry_list.h"
#include "store/file_names.h"
#include "store/list_text.h"
#include "store/memory_hints.h"
#include "store/rescue_copy.h"
#include "store/save_temporary.h"
#include "store/store_error.h"
#include "store/thread_without_signals.h"
#include "store/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lendlist {
namespace {

StoreError cannotOpen(const std::string& name, std::string cause = {})
{
    return StoreError("Cannot open file " + name, std::move(cause));
}
StoreError cannotCreate(const std::string& name, std::string cause = {})
{
    return StoreError("Cannot create file " + name, std::move(cause));
}
StoreError streamWriteError(std::string cause = {})
{
    return StoreError("Stream write error", std::move(cause));
}

// The text of the error the last failed system call left, taken before anything else can
// change it.
std::string lastSystemError() { return systemErrorText(errno); }

enum class ReadResult { Whole, Short, Failed };

// Reads the length the file had when opened. Short when it ended early (it shrank) or has
// more to give (it grew); what was read is in `bytes` in every case.
ReadResult readWhole(int fd, off_t size, std::string& bytes)
{
    bytes.reserve(static_cast<std::size_t>(size));
    preferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.resize(done);
            return got == 0 ? ReadResult::Short : ReadResult::Failed;
        }
        done += static_cast<std::size_t>(got);
    }
    char more = 0;
    ssize_t got = 0;
    do
        got = ::read(fd, &more, 1);
    while (got < 0 && errno == EINTR);
    return got == 0 ? ReadResult::Whole : got > 0 ? ReadResult::Short : ReadResult::Failed;
}

// Text after a NUL is not read as lines; unless it is only more NULs, it is text we would drop.
bool hasDataAfterNul(std::string_view bytes)
{
    const auto nul = bytes.find('\0');
    return nul != std::string_view::npos &&
           bytes.find_first_not_of('\0', nul) != std::string_view::npos;
}

// Closes the file on a thread of its own. Letting go of the last hold on a file that was
// renamed over frees its blocks, which for a large file takes a while (some 20 ms for 50 MB on
// a disk that discards freed blocks): the caller goes on meanwhile (the program ends, and its
// process once the blocks are free). Without a thread it closes here.
void closeAside(UniqueFd& fd)
{
    if (!fd)
        return;
    try {
        threadWithoutSignals([held = fd.get()] { ::close(held); }).detach();
        fd.release();
    } catch (const std::system_error&) {
    }
}

// A rename is durable only once its folder is synced.
void syncFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

// A file without any write permission bit is read-only for everybody, root included.
bool isReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The mode a new file gets from the umask, as any program creating it would give it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a symbolic link leads to, through every link on the way, even when that file does not
// exist (yet); empty when its folder cannot be found.
std::string whereLinkLeads(const std::string& link)
{
    if (char* real = ::realpath(link.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
        return {};
    text.resize(static_cast<std::size_t>(length));
    if (text[0] != '/')
        text = folderOf(link) + "/" + text;
    struct stat status {};
    if (::lstat(text.c_str(), &status) == 0)
        return {}; // something is there, yet it cannot be resolved: a loop, or a link to a link to
                   // nowhere
    const auto slash = text.rfind('/');
    char* folder = ::realpath(text.substr(0, slash == 0 ? 1 : slash).c_str(), nullptr);
    if (folder == nullptr)
        return {};
    std::string path = folder;
    std::free(folder);
    return (path == "/" ? "" : path) + text.substr(slash);
}

bool moveNoReplace(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

// What stands at the file's name at the moment.
struct DataFile::Target {
    bool link = false; // the name is a symbolic link
    std::string path;  // the file to replace: the name, or where its link leads (empty: nowhere)
    std::optional<struct stat> status; // of that file, when there is one
};

namespace {

DataFile::Identity identityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim,
            status.st_uid, status.st_gid, status.st_mode};
}

bool sameFile(const DataFile::Identity& known, const struct stat& status)
{
    return known.device == status.st_dev && known.inode == status.st_ino;
}

bool sameVersion(const DataFile::Identity& known, const struct stat& status)
{
    return sameFile(known, status) && known.size == status.st_size &&
           known.modified.tv_sec == status.st_mtim.tv_sec &&
           known.modified.tv_nsec == status.st_mtim.tv_nsec;
}

} // namespace

std::vector<std::string_view> splitDataText(std::string_view bytes)
{
    // Room for the lines of a file of CR LF or LF line ends at once: growing by doubling would
    // write twice the memory, all of it fresh. Lines ended by a CR alone still fit, by growing.
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    preferHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\0') {
        // One comparison rules out nearly every byte: the three that end a line are below 14.
        // (find_first_of over the three took some 28 instructions a byte.)
        std::size_t end = at;
        for (; end < bytes.size(); ++end) {
            const auto byte = static_cast<unsigned char>(bytes[end]);
            if (byte <= '\r' && (byte == '\r' || byte == '\n' || byte == '\0'))
                break;
        }
        lines.emplace_back(bytes.substr(at, end - at));
        at = end;
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        if (at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    return lines;
}

namespace {

// Every line followed by CR LF, in one string of exactly the right size.
template <typename ForEachLine> std::string joined(const ForEachLine& forEachLine)
{
    std::size_t size = 0;
    forEachLine([&size](std::string_view line) { size += line.size() + 2; });
    std::string text;
    text.reserve(size);
    forEachLine([&text](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    return text;
}

} // namespace

std::string joinDataText(const std::vector<std::string>& lines)
{
    return joined([&lines](const auto& visit) {
        for (const std::string& line : lines)
            visit(line);
    });
}

DataFile::DataFile(std::string fileName)
    : mFileName(std::move(fileName))
{
}

bool DataFile::exists() const
{
    struct stat status {};
    if (::lstat(mFileName.c_str(), &status) != 0)
        return false;
    return ::stat(mFileName.c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

DataFile::Target DataFile::resolve() const
{
    Target target;
    struct stat status {};
    target.path = mFileName;
    if (::lstat(mFileName.c_str(), &status) != 0)
        return target;
    if (!S_ISLNK(status.st_mode)) {
        target.status = status;
        return target;
    }
    target.link = true;
    target.path = whereLinkLeads(mFileName);
    if (!target.path.empty() && ::stat(target.path.c_str(), &status) == 0)
        target.status = status;
    return target;
}

void DataFile::load(EntryList& list)
{
    if (!exists())
        return;
    const Target target = resolve();
    removeStrayTemporaries(target.path.empty() ? mFileName : target.path);
    mKnown.reset();
    mKnownThroughLink = target.link;
    mKnownPath = target.link ? target.path : std::string();

    // A FIFO would block the open and a device may act on being opened: neither is opened.
    if (target.status && !S_ISREG(target.status->st_mode))
        throw cannotOpen(mFileName);
    UniqueFd fd(::open(mFileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const std::string cause = lastSystemError();
        mFileAtRisk = true;
        throw cannotOpen(mFileName, cause);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw cannotOpen(mFileName, lastSystemError());
    if (!S_ISREG(status.st_mode))
        throw cannotOpen(mFileName);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    mKnown = identityOf(status);

    ReadResult read = ReadResult::Whole;
    std::string readError;
    try {
        // The list keeps the read buffer as it is, its lines views into it: the file's bytes
        // are held once and never copied.
        std::string bytes;
        read = readWhole(fd.get(), status.st_size, bytes);
        if (read == ReadResult::Failed)
            readError = lastSystemError();
        if (hasDataAfterNul(bytes) && read == ReadResult::Whole)
            read = ReadResult::Short;
        std::vector<std::string_view> lines = splitDataText(bytes);
        list.adoptText(std::move(bytes), std::move(lines));
    } catch (const std::bad_alloc&) {
        mFileAtRisk = true;
        throw insertError();
    } catch (const std::length_error&) {
        mFileAtRisk = true;
        throw insertError();
    } catch (...) {
        mFileAtRisk = true;
        throw;
    }
    if (read != ReadResult::Whole)
        mFileAtRisk = true;
    if (read == ReadResult::Failed)
        throw cannotOpen(mFileName, readError);
}

void DataFile::keepAside(const Target& target, const char* kind, std::string& keptName) const
{
    const bool leadsNowhere = target.link && !target.status;
    // A hard link never replaces an existing name and leaves the original in place; through a
    // symbolic link it is a link to the file the link leads to, whose bytes are what matters.
    // A link that leads nowhere is moved aside itself.
    std::string kept = underFreeName(mFileName + "." + kind, [&](const std::string& name) {
        return leadsNowhere ? moveNoReplace(mFileName, name)
                            : ::linkat(AT_FDCWD, mFileName.c_str(), AT_FDCWD, name.c_str(),
                                       AT_SYMLINK_FOLLOW) == 0;
    });
    // Where links are refused (another user's file under protected hard links, a link's target
    // on another file system), the file moves to the backup name beside itself instead, again
    // never over an existing one; a read-only file stays.
    if (kept.empty() && target.status && !isReadOnly(*target.status))
        kept = underFreeName(target.path + "." + kind, [&](const std::string& name) {
            return moveNoReplace(target.path, name);
        });
    if (kept.empty())
        throw cannotCreate(mFileName);
    keptName = kept;
}

void DataFile::save(const EntryList& list)
{
    Target target = resolve();
    removeStrayTemporaries(target.path.empty() ? mFileName : target.path);

    // Only the link the load went through, to the same place and to a file of the same owner
    // (the user's own, or for root the loaded file's owner's): never a link planted since.
    if (target.link) {
        const uid_t user = ::geteuid();
        const bool sameLink = mKnownThroughLink && target.path == mKnownPath;
        const bool owned =
            !target.status || (user == 0 ? !mKnown || target.status->st_uid == mKnown->owner
                                         : target.status->st_uid == user);
        if (!sameLink || !owned)
            throw cannotCreate(mFileName);
    }
    if (target.status && !S_ISREG(target.status->st_mode))
        throw cannotCreate(mFileName);

    // The new file takes the mode and owner of the one it replaces; of the loaded one when
    // another program put a file of its own in its place.
    std::optional<Identity> meta = mKnown;
    if (target.status && (!mKnown || sameFile(*mKnown, *target.status)))
        meta = identityOf(*target.status);

    if (mFileAtRisk && (target.status || target.link)) {
        keepAside(target, "unread", mKeptUnreadFile);
        // Unreadable for its owner once, it would be again at the next start.
        if (meta)
            meta->mode |= S_IRUSR | S_IWUSR;
        target = resolve();
    } else if (target.status && (!mKnown || !sameVersion(*mKnown, *target.status))) {
        keepAside(target, "changed", mKeptChangedFile);
        target = resolve();
    }
    mFileAtRisk = false;

    if (target.status && isReadOnly(*target.status))
        throw cannotCreate(mFileName, systemErrorText(EACCES));
    if (target.status && ::geteuid() != 0 &&
        ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
        throw cannotCreate(mFileName, lastSystemError());
    replaceFile(target, list, meta);
}

void DataFile::replaceFile(const Target& target, const EntryList& list,
                           std::optional<Identity> meta)
{
    SaveTemporary temporary(target.path);
    if (temporary.get() < 0) {
        if ((errno == EACCES || errno == EPERM) && target.status)
            return rewriteInPlace(target, list);
        throw cannotCreate(mFileName, lastSystemError());
    }
    // Owner and group first, since changing them clears set-id bits. A user without privileges
    // can give the file only to a group of theirs; where that fails it stays theirs, as it was.
    if (meta && (meta->owner != ::geteuid() || meta->group != ::getegid()) &&
        ::fchown(temporary.get(), meta->owner, meta->group) != 0) {
    }
    ::fchmod(temporary.get(), meta ? meta->mode & 0777 : newFileMode());

    // The rename must not put a file in place whose bytes never reached the disk.
    if (!writeListText(temporary.get(), list) || ::fsync(temporary.get()) != 0)
        throw streamWriteError(lastSystemError());
    struct stat written {};
    ::fstat(temporary.get(), &written);
    // Held across the rename, so that the old file's blocks are not freed in it (see closeAside).
    UniqueFd previous(::open(target.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!temporary.replace(target.path))
        throw cannotCreate(mFileName, lastSystemError());
    closeAside(previous);
    syncFolder(folderOf(target.path));
    remember(written, target);
}

// The folder cannot take a temporary file, but the file itself can be written: it is emptied
// and written again, as the file's own format allows. A rescue copy of the list comes first,
// so that a failure halfway loses nothing; it is removed once the file is whole on disk.
void DataFile::rewriteInPlace(const Target& target, const EntryList& list)
{
    UniqueFd fd(
        ::open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        throw cannotCreate(mFileName, lastSystemError());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != target.status->st_dev || status.st_ino != target.status->st_ino)
        throw cannotCreate(mFileName);
    std::string rescue;
    try {
        rescue = writeRescueCopy(list);
    } catch (const StoreError&) {
        throw cannotCreate(mFileName);
    }
    if (!writeListText(fd.get(), list) ||
        ::ftruncate(fd.get(), ::lseek(fd.get(), 0, SEEK_CUR)) != 0 || ::fsync(fd.get()) != 0)
        throw streamWriteError(lastSystemError()); // the rescue copy stays: it holds the list
    ::unlink(rescue.c_str());
    ::fstat(fd.get(), &status);
    remember(status, target);
}

void DataFile::remember(const struct stat& status, const Target& target)
{
    mKnown = identityOf(status);
    mKnownThroughLink = target.link;
    mKnownPath = target.link ? target.path : std::string();
}

} // namespace lendlist
