#include "data_file/data_file.h"

#include "data_file/base_store.h"
#include "data_file/both_at_once.h"
#include "data_file/conflict_copies.h"
#include "data_file/file_attributes.h"
#include "data_file/file_names.h"
#include "data_file/folder_lock.h"
#include "data_file/line_hash.h"
#include "data_file/line_merge.h"
#include "data_file/list_text.h"
#include "data_file/path_walk.h"
#include "data_file/rescue_copy.h"
#include "data_file/save_temporary.h"
#include "data_file/unread_tail.h"
#include "store/entry_list.h"
#include "store/memory_hints.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

// A rename is durable only once its folder is synced. A file system that cannot sync folders
// (EINVAL) has nothing to make durable there.
bool syncFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.get()) == 0 || errno == EINVAL);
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

// Where the lines the list kept of its adopted text end, line end included: all before it was
// stored, none after (a list stores the lines of a text in their order until memory runs out).
off_t endOfKeptLines(const EntryList& list)
{
    const std::string_view text = list.adoptedText();
    const auto from = reinterpret_cast<std::uintptr_t>(text.data());
    std::size_t end = 0;
    bool any = false;
    list.forEachLine([&](std::string_view line) {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        if (at >= from && at - from + line.size() <= text.size()) {
            end = std::max(end, static_cast<std::size_t>(at - from) + line.size());
            any = true;
        }
    });
    if (!any)
        return 0;
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    return static_cast<off_t>(end);
}

bool moveNoReplace(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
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

namespace {

// A text whose last line has no line end: cut short, or still being written.
bool endsInsideALine(std::string_view text)
{
    const std::string_view lines = text.substr(0, text.find('\0'));
    return !lines.empty() && lines.back() != '\n' && lines.back() != '\r';
}

// The text up to its last line end: a line cut short is no entry.
std::string_view wholeLines(std::string_view text)
{
    if (!endsInsideALine(text))
        return text;
    const auto end = text.substr(0, text.find('\0')).find_last_of("\r\n");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A merge that would take most of what the user sees away is never done without a word.
bool removesMost(const MergeChanges& changes, std::size_t shown)
{
    return changes.removed >= 3 && changes.removed * 2 > shown;
}

// Each line of the text as splitDataText reads it, without a vector of them.
template <typename Visit> void forEachDataLine(std::string_view text, const Visit& visit)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\0') {
        std::size_t end = at;
        for (; end < text.size(); ++end) {
            const auto byte = static_cast<unsigned char>(text[end]);
            if (byte <= '\r' && (byte == '\r' || byte == '\n' || byte == '\0'))
                break;
        }
        visit(text.substr(at, end - at));
        at = end;
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
    }
}

std::vector<std::uint64_t> lineHashesOf(std::string_view text)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachDataLine(text, [&hashes](std::string_view line) { hashes.push_back(lineHash(line)); });
    return hashes;
}

// The bytes of a text's lines, line ends not counted: versions of the same lines have as many.
std::size_t lineBytes(std::string_view text)
{
    const std::string_view lines = text.substr(0, text.find('\0'));
    std::size_t ends = 0;
    for (const char byte : lines)
        ends += static_cast<std::size_t>(byte == '\r' || byte == '\n');
    return lines.size() - ends;
}

VersionDigest digestOfText(std::string_view text)
{
    VersionDigest digest;
    forEachDataLine(text, [&digest](std::string_view line) { digest.add(lineHash(line)); });
    return digest;
}

} // namespace

// A conflict copy as read: which file it was, its text, and whether it is only a version of
// ours (what the list started from), which brings nothing new.
struct DataFile::Copy {
    std::string name;
    DataFile::Identity identity;
    std::string text;
    bool hashed = false;
    std::vector<std::uint64_t> hashes; // of its lines
    VersionDigest digest;
    bool ours = false;

    void hashLines()
    {
        hashes = lineHashesOf(text);
        digest = digestOf(hashes);
        hashed = true;
    }
};

// What stands at the file's name at the moment.
struct DataFile::Target {
    bool link = false;    // the name is a symbolic link
    std::string linkText; // what the link says
    uid_t linkOwner = 0;
    bool refused = false; // a link on the way that is not followed (see mayFollowLink)
    bool throughLinks = false;
    // The file to replace, reached through its folder held open (empty: nowhere).
    std::string path;
    std::shared_ptr<UniqueFd> folder;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    std::optional<struct stat> status; // of that file, when there is one
};

namespace {

DataFile::Identity identityOf(const struct stat& status)
{
    return {status.st_dev,  status.st_ino, status.st_size, status.st_mtim,
            status.st_ctim, status.st_uid, status.st_gid,  status.st_mode};
}

bool sameFile(const DataFile::Identity& known, const struct stat& status)
{
    return known.device == status.st_dev && known.inode == status.st_ino;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameVersion(const DataFile::Identity& known, const struct stat& status)
{
    return sameFile(known, status) && known.size == status.st_size &&
           sameTime(known.modified, status.st_mtim) && sameTime(known.changed, status.st_ctim);
}

// Whether the file at `path` is still the one `before` saw (or still absent).
bool stillThere(const std::string& path, const std::optional<struct stat>& before)
{
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0)
        return !before && errno == ENOENT;
    return before && sameVersion(identityOf(*before), now);
}

// The new file gets the mode, ACL and extended attributes of the one it replaces and, as far as
// the user may give them, its owner and group. Owner and group first, since changing them clears
// set-id bits. Root gives it back to its owner; a user without privileges can give it only to a
// group of theirs (a team's file stays the team's), and where the user is not in the group it stays
// in the user's own.
bool takeOwnerAndMode(int fd, const std::string& replacedPath,
                      const std::optional<struct stat>& replaced, mode_t addedMode)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if (!replaced)
        return ::fchmod(fd, newFileMode()) == 0;
    if (::geteuid() == 0) {
        if ((now.st_uid != replaced->st_uid || now.st_gid != replaced->st_gid) &&
            ::fchown(fd, replaced->st_uid, replaced->st_gid) != 0)
            return false;
    } else if (now.st_gid != replaced->st_gid &&
               ::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid) != 0 && errno != EPERM) {
        return false;
    }
    return carryModeAndAttributes(replacedPath, fd, (replaced->st_mode & 0777) | addedMode);
}

// How long a way out waits for another lendlist's save.
constexpr std::chrono::milliseconds kBriefWait{3000};

// How often the file may change between our look at it and our rename before the save gives up.
constexpr int kLooks = 10;

} // namespace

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

// Links are followed hop by hop, each checked (see walkPath); what the path leads to is then
// used only through the folder it lies in, held open.
DataFile::Target DataFile::resolve() const
{
    Target target;
    const PathEnd end = walkPath(mFileName);
    target.link = end.firstIsLink;
    target.linkText = end.firstLinkText;
    target.linkOwner = end.firstLinkOwner;
    target.refused = end.refused;
    target.throughLinks = end.throughLinks;
    if (!end.folder)
        return target;
    target.path = end.path;
    target.folder = end.folder;
    target.folderDevice = end.folderStatus.st_dev;
    target.folderInode = end.folderStatus.st_ino;
    struct stat status {};
    if (::fstatat(end.folder->get(), end.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        target.status = status;
    return target;
}

void DataFile::load(EntryList& list)
{
    if (!exists())
        return;
    const Target target = resolve();
    mKnown.reset();
    mKnownThroughLink = false;
    mBaseline = Baseline::Unknown;
    // A link someone else planted is neither read nor, later, written through.
    if (target.refused)
        throw cannotOpen(mFileName);
    if (target.folder)
        mKnownFolder = std::pair(target.folderDevice, target.folderInode);
    mKnownThroughLinks = target.throughLinks;
    removeStrayTemporaries(target.path.empty() ? mFileName : target.path);
    mKnownThroughLink = target.link;
    mKnownPath = target.link ? target.linkText : std::string();
    // A link of the user's to a file not made yet: nothing to load, and the save makes the file
    // where the link leads, as an editor would.
    if (target.link && !target.status && !target.path.empty()) {
        mBaselineText = std::string();
        mBaseline = Baseline::Own;
        return;
    }

    // A FIFO would block the open and a device may act on being opened: neither is opened.
    if (target.status && !S_ISREG(target.status->st_mode))
        throw cannotOpen(mFileName);
    UniqueFd fd(::open(target.path.empty() ? mFileName.c_str() : target.path.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
    // A save that failed (a way out, a rewrite in place that did not finish) left the list there.
    if (const std::string copy = newerRescueCopy(mFileName, status.st_mtim); !copy.empty())
        mWarnings.push_back("A rescue copy of the list newer than " + mFileName + " is kept as " +
                            copy);

    ReadResult read = ReadResult::Whole;
    std::string readError;
    bool adopting = false;
    mUnreadFrom.reset();
    // Memory ran out: the list holds the lines before some point of the file, and the save
    // writes the rest back after them.
    const auto cutShort = [&] {
        mFileAtRisk = true;
        if (read == ReadResult::Whole)
            mUnreadFrom = adopting ? endOfKeptLines(list) : 0;
        return insertError();
    };
    try {
        // The list keeps the read buffer as it is, its lines views into it: the file's bytes
        // are held once and never copied. They are also the lines a later merge starts from.
        std::string bytes;
        read = readWhole(fd.get(), status.st_size, bytes);
        if (read == ReadResult::Failed)
            readError = lastSystemError();
        if (hasDataAfterNul(bytes)) {
            mWarnings.push_back(mFileName +
                                " holds text after a NUL byte, which the list leaves out; the "
                                "next save keeps the whole file as " +
                                mFileName + ".unread");
            if (read == ReadResult::Whole)
                read = ReadResult::Short;
        }
        std::vector<std::string_view> lines = splitDataText(bytes);
        adopting = true;
        list.adoptText(std::move(bytes), std::move(lines));
        baselineFromList(list);
    } catch (const std::bad_alloc&) {
        throw cutShort();
    } catch (const std::length_error&) {
        throw cutShort();
    } catch (const StoreError&) {
        throw cutShort(); // the list's own: it kept the lines it could
    } catch (...) {
        mFileAtRisk = true;
        throw;
    }
    if (read != ReadResult::Whole)
        mFileAtRisk = true;
    if (read == ReadResult::Failed)
        throw cannotOpen(mFileName, readError);
    // What a sync tool left beside the file comes in now; the copies leave the folder at the
    // next save.
    if (!mFileAtRisk) {
        std::vector<Copy> copies = readCopies(target, list);
        if (!copies.empty())
            takeInCopies(target, list, copies);
    }
}

// The save, as one transaction:
//   0. a file that already holds the list, byte for byte, is left alone (below, step 3);
//   1. lock the folder where the file really is against other lendlists saving there (or go on
//      without a lock where the file system has none);
//   2. look at the file that is there now, and at the conflict copies beside it;
//   3. if it is not what we loaded or last wrote, read it and merge it into the list (or, where
//      it cannot be read whole, keep it under a backup name); merge the copies in as well;
//   4. write the list to a temporary beside it and sync it;
//   5. trade the temporary for what is at the name in one step, and look at what came out: the
//      file step 2 saw, or else another writer's, which goes back to the name, and on to 2;
//   6. sync the folder, keep the base for later merges and the copies in the state folder; the
//      lock goes with the function.
// Where the folder takes no temporary, step 4 to 6 rewrite the file in place instead.
void DataFile::save(EntryList& list, Then then, Waiting waiting)
{
    // The lock is taken where the file really is, so that two names for one file (links from
    // two folders) share it; should the file's place change meanwhile, it moves there.
    std::unique_ptr<FolderLock> lock;
    std::pair<dev_t, ino_t> lockedFolder{};
    const auto lockWhere = [&](const Target& at) {
        const std::pair folderId(at.folderDevice, at.folderInode);
        if (lock && (!at.folder || lockedFolder == folderId))
            return false;
        lock.reset();
        lock = std::make_unique<FolderLock>(at.folder ? folderOf(at.path) : folderOf(mFileName),
                                            waiting == Waiting::Briefly
                                                ? std::optional(kBriefWait)
                                                : std::optional<std::chrono::milliseconds>());
        lockedFolder = folderId;
        if (lock->busy())
            throw cannotCreate(mFileName, "another lendlist is saving the list");
        return true;
    };
    bool merged = false;
    std::optional<UnreadTail> tail;
    UniqueFd tailFd;
    std::vector<Copy> copies;
    Target target;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    for (int look = 1;; ++look) {
        target = resolve();
        while (lockWhere(target))
            target = resolve();
        refuseForeign(target);
        removeStrayTemporaries(target.path.empty() ? mFileName : target.path);
        if (look == 1)
            copies = readCopies(target, list);

        if (mFileAtRisk && (target.status || target.link)) {
            // The lines the list could not take stay in the file, after the list's own, as long
            // as it is still the file loaded (or last saved). Anything else it holds beyond the
            // list is kept under a backup name.
            tail.reset();
            if (mUnreadFrom && target.status && mKnown && sameVersion(*mKnown, *target.status))
                tail = unreadTailOf(target, tailFd);
            if (!tail || tail->dataAfterNul) {
                keepAside(target, "unread", mKeptUnreadFile);
                mUnreadKept = true;
                target = resolve();
                // Kept, it is ours to replace: a failed save does not keep it again.
                if (target.status)
                    mKnown = identityOf(*target.status);
            }
            if (!tail)
                mFileAtRisk = false;
        } else if (target.status && !(mKnown && sameVersion(*mKnown, *target.status))) {
            // Another program's version is read once it is quiet: two looks a moment apart
            // agree.
            if (!waitUntilQuiet(target, giveUp))
                throw StillBeingWritten("Cannot create file " + mFileName,
                                        "another program is still writing it");
            target = resolve();
            refuseForeign(target);
            if (!target.status)
                continue;
            // Where a sync tool set what we started from aside as a conflict copy, the file now
            // at the name grew from what that version started from, not from it.
            MergeBase against = MergeBase::Baseline;
            if (std::any_of(copies.begin(), copies.end(),
                            [](const Copy& copy) { return copy.ours; })) {
                const StoredBase* stored = storedBase(target);
                against = stored && baselineIsStoredSave(list, *stored) ? MergeBase::Stored
                                                                        : MergeBase::None;
            }
            std::string theirs;
            const Merge merge = mergeTheirs(target, list, theirs, against, giveUp);
            if (merge == Merge::NotYet) {
                --look; // waiting for a writer is not a lost race
                continue;
            }
            if (merge == Merge::Merged) {
                merged = true;
            } else if (merge == Merge::Impossible) {
                keepAside(target, "changed", mKeptChangedFile);
                target = resolve();
                if (target.status)
                    mKnown = identityOf(*target.status);
            }
        }

        if (!copies.empty()) {
            takeInCopies(target, list, copies);
            copies.clear();
        }
        // A file that holds the list already is left alone: a new time stamp on it would make
        // a sync tool take it for a new version, and the other computer's changes for a
        // conflict.
        if (target.status && holdsList(*target.status, list))
            break;
        // The version this save replaces, for a later merge with a version that grew from it:
        // its lines are hashed on a thread of their own while the list is written and synced
        // (the text is not touched meanwhile).
        std::optional<std::vector<std::uint64_t>> startedFrom;
        std::thread hashing;
        if (!target.status) {
            startedFrom.emplace();
        } else if (baselineKnown(list)) {
            const std::string_view replaced = baselineText(list);
            try {
                hashing = std::thread([&startedFrom, replaced] {
                    try {
                        startedFrom = lineHashesOf(replaced);
                    } catch (const std::bad_alloc&) {
                    }
                });
            } catch (const std::system_error&) {
                startedFrom = lineHashesOf(replaced);
            }
        }
        const auto joinHashing = [&hashing] {
            if (hashing.joinable())
                hashing.join();
        };
        // Joined on every way out of this look, a thrown error's included.
        struct JoinAtTheEnd {
            const decltype(joinHashing)& join;
            ~JoinAtTheEnd() { join(); }
        } joinAtTheEnd{joinHashing};
        if (target.status && isReadOnly(*target.status))
            throw cannotCreate(mFileName, systemErrorText(EACCES));
        if (target.status && ::geteuid() != 0 &&
            ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            throw cannotCreate(mFileName, lastSystemError());
        const bool replaced = replaceFile(target, list, tail ? &*tail : nullptr, tailFd.get());
        joinHashing();
        if (replaced) {
            rememberBase(target, startedFrom);
            break;
        }
        if (look == kLooks)
            throw cannotCreate(mFileName, systemErrorText(EBUSY));
    }
    keepCopiesAside(target);

    // What the file holds now is what a later save merges against.
    if (merged)
        baselineFromList(list);
    else if (then == Then::GoOn)
        try {
            mBaselineText.clear();
            list.forEachLine([this](std::string_view line) {
                mBaselineText += line;
                mBaselineText += "\r\n";
            });
            mBaseline = Baseline::Own;
        } catch (const std::bad_alloc&) {
            mBaselineText = std::string();
            mBaseline = Baseline::Unknown;
        }
    else
        mBaseline = Baseline::Unknown;
}

// Only the link the load went through, saying the same, with every link on the way one to
// follow (see mayFollowLink), to a file of the same owner (the user's own, or for root the loaded
// file's owner's), in the very folder the load found it in: never a link planted since, nor a
// path that came to lead elsewhere (where a file not there yet would be made).
void DataFile::refuseForeign(const Target& target) const
{
    if (target.refused)
        throw cannotCreate(mFileName);
    if (target.link) {
        const uid_t user = ::geteuid();
        const bool sameLink = mKnownThroughLink && target.linkText == mKnownPath;
        const bool owned =
            !target.status || (user == 0 ? !mKnown || target.status->st_uid == mKnown->owner
                                         : target.status->st_uid == user);
        if (!sameLink || !owned)
            throw cannotCreate(mFileName);
    }
    if ((target.throughLinks || mKnownThroughLinks) && mKnownFolder && target.folder &&
        *mKnownFolder != std::pair(target.folderDevice, target.folderInode))
        throw cannotCreate(mFileName);
    if (target.status && !S_ISREG(target.status->st_mode))
        throw cannotCreate(mFileName);
}

// Whether we still know the text we loaded or last wrote: the list may have taken another since.
bool DataFile::baselineKnown(const EntryList& list) const
{
    return mBaseline == Baseline::Own ||
           (mBaseline == Baseline::ListText && list.adoptedText().data() == mListText.data() &&
            list.adoptedText().size() == mListText.size());
}

std::string_view DataFile::baselineText(const EntryList& list) const
{
    return mBaseline == Baseline::ListText ? list.adoptedText() : std::string_view(mBaselineText);
}

// Whether the file is the one whose text we know (loaded, merged or written) and that text is
// the list's, byte for byte: every line in list order, each followed by CR LF, and nothing more.
bool DataFile::holdsList(const struct stat& status, const EntryList& list) const
{
    if (mFileAtRisk || !mKnown || !sameVersion(*mKnown, status) || !baselineKnown(list))
        return false;
    const std::string_view text = baselineText(list);
    std::size_t at = 0;
    bool same = true;
    // A piece at a time, so that a list that differs early costs no pass over all of it.
    constexpr std::size_t kPiece = 4096;
    const auto count = static_cast<std::size_t>(list.count());
    for (std::size_t from = 0; same && from < count; from += kPiece)
        list.forEachLine(from, from + kPiece, [&](std::string_view line) {
            same = same && text.size() - at >= line.size() + 2 &&
                   text.compare(at, line.size(), line) == 0 && text[at + line.size()] == '\r' &&
                   text[at + line.size() + 1] == '\n';
            at += line.size() + 2;
        });
    return same && at == text.size();
}

void DataFile::baselineFromList(const EntryList& list)
{
    mBaselineText = std::string();
    mBaseline = Baseline::ListText;
    mListText = list.adoptedText();
}

// Reads the other writer's file and merges it into the list. Impossible, with the list as it
// was, where it cannot be read whole or the lines we started from are not known; Unchanged where
// only its times changed (it holds what we started from).
DataFile::Merge DataFile::mergeTheirs(const Target& target, EntryList& list, std::string& theirs,
                                      MergeBase against,
                                      std::chrono::steady_clock::time_point giveUp)
{
    if (mBaseline == Baseline::Unknown)
        return Merge::Impossible;
    if (mBaseline == Baseline::ListText && (list.adoptedText().data() != mListText.data() ||
                                            list.adoptedText().size() != mListText.size()))
        return Merge::Impossible; // the list took another text since
    UniqueFd fd(
        ::open(target.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != target.status->st_dev || status.st_ino != target.status->st_ino)
        return Merge::Impossible;
    std::string text;
    try {
        if (readWhole(fd.get(), status.st_size, theirs) != ReadResult::Whole ||
            hasDataAfterNul(theirs))
            return Merge::Impossible;
        if (theirs == baselineText(list)) {
            mKnown = identityOf(status);
            return Merge::Unchanged;
        }
        std::vector<std::string_view> ours;
        ours.reserve(static_cast<std::size_t>(list.count()));
        list.forEachLine([&ours](std::string_view line) { ours.push_back(line); });
        // A text that ends inside a line may still be growing: looked at again in a moment.
        const bool cut = endsInsideALine(theirs);
        if (cut && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return Merge::NotYet;
        }
        const std::vector<std::string_view> theirLines = splitDataText(wholeLines(theirs));
        const StoredBase* stored = against == MergeBase::Stored ? storedBase(target) : nullptr;
        const std::vector<std::string_view> baseLines = against == MergeBase::Baseline
                                                            ? splitDataText(baselineText(list))
                                                            : std::vector<std::string_view>();
        const bool hadLines = against == MergeBase::Baseline ? !baseLines.empty()
                              : stored                       ? !stored->startedFrom.empty()
                                                             : !ours.empty();
        const bool damaged = cut || (theirLines.empty() && hadLines);
        MergeChanges changes;
        // Ours first: the list's own order, which its sort then keeps nearly as it is.
        constexpr MergeOrder kOrder = MergeOrder::OursFirst;
        const std::vector<std::string_view> lines =
            damaged ? unionLines(ours, theirLines, &changes, kOrder)
            : against == MergeBase::Baseline
                ? mergeLines(countLines(baseLines), ours, theirLines, &changes, kOrder)
            : against == MergeBase::Stored && stored
                ? mergeLines(countLines(stored->startedFrom), ours, theirLines, &changes, kOrder)
                : unionLines(ours, theirLines, &changes, kOrder);
        if (damaged || removesMost(changes, ours.size()))
            mDamage.push_back(
                {mFileName, damaged, changes.removed, ours.size(), rescueShownList(list)});
        text = joined([&lines](const auto& visit) {
            for (const std::string_view line : lines)
                visit(line);
        });
    } catch (const std::bad_alloc&) {
        return Merge::Impossible;
    } catch (const std::length_error&) {
        return Merge::Impossible;
    }
    // From here the list holds the merge, and the file it was merged with is the one loaded.
    mKnown = identityOf(status);
    mBaselineText = std::move(theirs);
    mBaseline = Baseline::Own;
    try {
        std::vector<std::string_view> lines = splitDataText(text);
        list.adoptText(std::move(text), std::move(lines));
    } catch (...) {
        // Only part of the merge is in the list: the next save must not take the file as one
        // it has merged.
        mKnown.reset();
        mBaseline = Baseline::Unknown;
        throw;
    }
    return Merge::Merged;
}

void DataFile::keepAside(const Target& target, const char* kind, std::string& keptName) const
{
    const bool leadsNowhere = target.link && !target.status;
    // A hard link never replaces an existing name and leaves the original in place; through a
    // symbolic link it is a link to the file the link leads to (reached as the walk checked
    // it), whose bytes are what matters. A link that leads nowhere is moved aside itself.
    std::string kept = underFreeName(mFileName + "." + kind, [&](const std::string& name) {
        return leadsNowhere
                   ? moveNoReplace(mFileName, name)
                   : ::linkat(AT_FDCWD, target.path.c_str(), AT_FDCWD, name.c_str(), 0) == 0;
    });
    // Where links are refused (another user's file under protected hard links, a link's target
    // on another file system), the user's own file moves to the backup name beside itself
    // instead, again never over an existing one; a read-only file, or another user's, stays.
    if (kept.empty() && target.status && !isReadOnly(*target.status) &&
        target.status->st_uid == ::geteuid())
        kept = underFreeName(target.path + "." + kind, [&](const std::string& name) {
            return moveNoReplace(target.path, name);
        });
    if (kept.empty())
        throw cannotCreate(mFileName);
    keptName = kept;
}

// The lines of the file the list could not take at the load, in the file that `target` is (opened
// at `fd`); none where it cannot be read.
std::optional<UnreadTail> DataFile::unreadTailOf(const Target& target, UniqueFd& fd) const
{
    fd.reset(
        ::open(target.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    UnreadTail tail;
    if (!fd || ::fstat(fd.get(), &status) != 0 || !sameVersion(*mKnown, status) ||
        !findUnreadTail(fd.get(), std::min(*mUnreadFrom, status.st_size), status.st_size, tail))
        return std::nullopt;
    return tail;
}

// Steps 4 to 6 of the save, with the lines the load left unread after the list's. False when
// the file changed before the rename could happen.
bool DataFile::replaceFile(const Target& target, const EntryList& list, const UnreadTail* tail,
                           int tailFd)
{
    SaveTemporary temporary(target.path);
    if (temporary.get() < 0) {
        // Rewritten in place, the file could not give its unread lines while they are written.
        if ((errno == EACCES || errno == EPERM || errno == EROFS) && target.status && !tail) {
            rewriteInPlace(target, list);
            return true;
        }
        throw cannotCreate(mFileName, lastSystemError());
    }
    // A file its owner could not read once would not be read at the next start either.
    if (!takeOwnerAndMode(temporary.get(), target.path, target.status,
                          mUnreadKept ? S_IRUSR | S_IWUSR : 0))
        throw cannotCreate(mFileName, lastSystemError());

    // The rename must not put a file in place whose bytes never reached the disk.
    off_t listEnd = 0;
    const bool digestKnown = mListDigest && mListDigest->list == &list &&
                             mListDigest->generation == list.generation() &&
                             mListDigest->lineChanges == list.lineChanges();
    mWritten = digestKnown ? mListDigest->digest : VersionDigest{};
    if (!writeListText(temporary.get(), list, digestKnown ? nullptr : &mWritten) ||
        (listEnd = ::lseek(temporary.get(), 0, SEEK_CUR)) < 0 ||
        (tail && !copyUnreadTail(tailFd, *tail, temporary.get())) || ::fsync(temporary.get()) != 0)
        throw streamWriteError(lastSystemError());
    switch (temporary.swapIn(target.path, target.status)) {
    case SaveTemporary::Swap::Done:
        break;
    case SaveTemporary::Swap::Changed:
        return false;
    case SaveTemporary::Swap::Unsupported:
        // A file system without the trade (some network ones): a last look, then a rename.
        if (!stillThere(target.path, target.status))
            return false;
        if (!temporary.replace(target.path))
            throw cannotCreate(mFileName, lastSystemError());
        break;
    case SaveTemporary::Swap::Failed:
        throw cannotCreate(mFileName, lastSystemError());
    }
    struct stat written {};
    const bool durable = syncFolder(folderOf(target.path));
    const std::string syncError = durable ? std::string() : lastSystemError();
    // The rename itself moves the file's change time.
    if (::fstat(temporary.get(), &written) == 0)
        remember(written, target);
    else
        mKnown.reset();
    mUnreadKept = false;
    if (tail)
        mUnreadFrom = listEnd;
    // The new file is in place, but a power cut may still undo the rename: no save yet.
    if (!durable)
        throw streamWriteError(syncError);
    return true;
}

// The folder cannot take a temporary file, but the file itself can be written: it is emptied
// and written again, as the file's own format allows. A rescue copy of the list comes first
// where one can be written, so that a failure halfway loses nothing; it is removed once the file
// is whole on disk. Where none can, the rewrite still goes ahead: the list is lost otherwise.
void DataFile::rewriteInPlace(const Target& target, const EntryList& list)
{
    UniqueFd fd(
        ::open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        throw cannotCreate(mFileName, lastSystemError());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !sameVersion(identityOf(*target.status), status))
        throw cannotCreate(mFileName);
    std::string rescue;
    try {
        rescue = writeRescueCopy(list);
    } catch (const StoreError&) {
    }
    // Room for the whole text first, where the file system can promise it: a full disk then
    // leaves the file as it was instead of cut inside a line.
    const auto size = static_cast<off_t>(list.lineBytes(0, static_cast<std::size_t>(list.count())) +
                                         2 * static_cast<std::uint64_t>(list.count()));
    if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            throw streamWriteError(lastSystemError()); // the rescue copy stays: it holds the list
        // A file system that makes no promise: at least the growth must fit in what is free.
        struct statvfs room {};
        if (size > status.st_size && ::fstatvfs(fd.get(), &room) == 0 &&
            static_cast<std::uint64_t>(size - status.st_size) >
                static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize)
            throw streamWriteError(systemErrorText(ENOSPC));
    }
    mWritten = VersionDigest{};
    const bool written = writeListText(fd.get(), list, &mWritten) &&
                         ::ftruncate(fd.get(), ::lseek(fd.get(), 0, SEEK_CUR)) == 0 &&
                         ::fsync(fd.get()) == 0;
    const std::string cause = written ? std::string() : lastSystemError();
    // Changed only by our own write, the file is still ours to replace at the next save, failed
    // or not.
    if (::fstat(fd.get(), &status) == 0)
        remember(status, target);
    if (!written)
        throw streamWriteError(cause); // the rescue copy stays: it holds the list
    if (!rescue.empty())
        ::unlink(rescue.c_str());
}

void DataFile::remember(const struct stat& status, const Target& target)
{
    mKnown = identityOf(status);
    if (target.folder)
        mKnownFolder = std::pair(target.folderDevice, target.folderInode);
    mKnownThroughLinks = target.throughLinks;
    mKnownThroughLink = target.link;
    mKnownPath = target.link ? target.linkText : std::string();
}

std::vector<DataFile::TakenIn> DataFile::takeNotices() { return std::exchange(mNotices, {}); }

const StoredBase* DataFile::storedBase(const Target& target)
{
    if (!mStoredBaseRead) {
        mStoredBaseRead = true;
        if (auto base = BaseStore(realPathOf(target.path.empty() ? mFileName : target.path)).read())
            mStoredBase = std::make_shared<const StoredBase>(std::move(*base));
    }
    return mStoredBase.get();
}

bool DataFile::baselineIsStoredSave(const EntryList& list, const StoredBase& stored) const
{
    return baselineKnown(list) && digestOfText(baselineText(list)) == stored.written;
}

// The conflict copies beside the file that are not in the list yet: regular files of the user's
// own, read whole. One still being written, or that cannot be read, waits for the next save.
std::vector<DataFile::Copy> DataFile::readCopies(const Target& target, const EntryList& list) const
{
    std::vector<Copy> copies;
    const std::string path = target.path.empty() ? mFileName : target.path;
    const std::vector<std::string> names = conflictCopiesBeside(path);
    if (names.empty())
        return copies;
    const std::string folder = folderOf(path);
    const bool startKnown = baselineKnown(list);
    const std::string_view start = startKnown ? baselineText(list) : std::string_view();
    std::optional<VersionDigest> started; // made once a copy might hold the same lines
    for (const std::string& name : names) {
        UniqueFd fd(::open((folder + "/" + name).c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        Copy copy{name, identityOf(status), {}, false, {}, {}, false};
        if (std::any_of(mTakenIn.begin(), mTakenIn.end(), [&](const CopyIdentity& taken) {
                return taken.name == name && sameVersion(taken.identity, status);
            }))
            continue;
        if (readWhole(fd.get(), status.st_size, copy.text) != ReadResult::Whole ||
            hasDataAfterNul(copy.text))
            continue;
        // Only a copy with as many bytes of lines can be ours; the others are hashed when
        // they are merged.
        if (startKnown && lineBytes(copy.text) == lineBytes(start)) {
            copy.hashLines();
            if (!started)
                started = digestOfText(start);
            copy.ours = copy.digest == *started;
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Each copy merged into the list three ways, against the version it and ours grew from: where
// the copy is our own last save (the file at the name is then theirs), or where the list started
// from our own last save (the copy is then theirs), that save's own start. Where neither, no
// base is known, and every line of both is kept.
void DataFile::takeInCopies(const Target& target, EntryList& list, std::vector<Copy>& copies)
{
    const StoredBase* stored = storedBase(target);
    const bool startedFromStoredSave = stored && baselineIsStoredSave(list, *stored);
    for (Copy& copy : copies) {
        TakenIn notice{copy.name, {}, 0, 0, true};
        if (!copy.ours) {
            std::vector<std::uint64_t> ours;
            bothAtOnce(
                [&] {
                    ours.reserve(static_cast<std::size_t>(list.count()));
                    list.forEachLine(
                        [&ours](std::string_view line) { ours.push_back(lineHash(line)); });
                },
                [&] {
                    if (!copy.hashed)
                        copy.hashLines();
                });
            // A line cut short is no entry: it is the last of the copy's lines.
            const bool cut = endsInsideALine(copy.text);
            std::vector<std::uint64_t>& theirs = copy.hashes;
            if (cut)
                theirs.pop_back();
            const bool damaged = cut || (theirs.empty() && !ours.empty());
            MergeEdit edit;
            if (damaged) {
                edit = mergeEdit(nullptr, ours, theirs);
            } else if (stored && (startedFromStoredSave || copy.digest == stored->written)) {
                const LineCounts base = countLines(stored->startedFrom);
                edit = mergeEdit(&base, ours, theirs);
            } else {
                edit = mergeEdit(nullptr, ours, theirs);
                notice.baseKnown = false;
            }
            notice.added = edit.added.size();
            notice.removed = edit.removed.size();
            if (damaged || removesMost({notice.added, notice.removed}, ours.size()))
                mDamage.push_back(
                    {copy.name, damaged, notice.removed, ours.size(), rescueShownList(list)});
            std::vector<std::string_view> added;
            added.reserve(edit.added.size());
            std::size_t index = 0;
            forEachDataLine(wholeLines(copy.text), [&](std::string_view line) {
                if (added.size() < edit.added.size() && edit.added[added.size()] == index)
                    added.push_back(line);
                ++index;
            });
            // The list keeps the text it started from, which a later merge starts from.
            list.takeInChanges(edit.removed, added);
            // What the list holds now, as the write would take it in.
            VersionDigest digest = digestOf(ours);
            for (const std::uint32_t index : edit.removed)
                digest.remove(ours[index]);
            for (const std::uint32_t index : edit.added)
                digest.add(theirs[index]);
            mListDigest = ListDigest{&list, list.generation(), list.lineChanges(), digest};
        }
        mTakenIn.push_back({copy.name, copy.identity});
        mNotices.push_back(std::move(notice));
    }
}

// After a save, the copies in the list leave the synced folder for the state folder (a sync tool
// then takes them away on the other computer too): renamed where both lie on one file system,
// else copied and synced before the copy beside the file goes. A copy that changed since it was
// read stays, to be merged again.
void DataFile::keepCopiesAside(const Target& target)
{
    if (mTakenIn.empty())
        return;
    const std::string folder = folderOf(target.path.empty() ? mFileName : target.path);
    const std::string keep = BaseStore::folder();
    if (keep.empty())
        return;
    const UniqueFd keepFd(::open(keep.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (const CopyIdentity& taken : mTakenIn) {
        const std::string from = folder + "/" + taken.name;
        struct stat status {};
        if (::lstat(from.c_str(), &status) != 0 || !sameVersion(taken.identity, status))
            continue;
        std::string kept = underFreeName(keep + "/" + taken.name, [&](const std::string& name) {
            if (moveNoReplace(from, name))
                return true;
            if (errno != EXDEV)
                return false;
            UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            UniqueFd out(
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!out)
                return false;
            std::string bytes;
            const bool copied = in &&
                                readWhole(in.get(), status.st_size, bytes) == ReadResult::Whole &&
                                ::write(out.get(), bytes.data(), bytes.size()) ==
                                    static_cast<ssize_t>(bytes.size()) &&
                                ::fsync(out.get()) == 0;
            if (!copied || ::unlink(from.c_str()) != 0) {
                ::unlink(name.c_str());
                errno = EIO;
                return false;
            }
            return true;
        });
        if (kept.empty())
            continue;
        for (TakenIn& notice : mNotices)
            if (notice.name == taken.name && notice.keptAs.empty())
                notice.keptAs = kept;
    }
    if (keepFd)
        ::fsync(keepFd.get());
    syncFolder(folder);
    mTakenIn.clear();
}

// What this save wrote and the version it replaced, for the next run's merges.
void DataFile::rememberBase(const Target& target,
                            const std::optional<std::vector<std::uint64_t>>& startedFrom)
{
    const BaseStore store(realPathOf(target.path.empty() ? mFileName : target.path));
    if (!startedFrom) {
        // Where it started from is not known: a base from an earlier save would mislead.
        store.forget();
        mStoredBase.reset();
        return;
    }
    StoredBase base;
    base.written = mWritten;
    base.startedFrom = *startedFrom;
    store.write(base);
    mStoredBase = std::make_shared<const StoredBase>(std::move(base));
    mStoredBaseRead = true;
}

std::vector<DataFile::Damage> DataFile::takeDamage() { return std::exchange(mDamage, {}); }

// Two looks a moment apart that agree, before the patience runs out.
bool DataFile::waitUntilQuiet(const Target& target,
                              std::chrono::steady_clock::time_point giveUp) const
{
    struct stat before = *target.status;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        struct stat now {};
        if (::lstat(target.path.c_str(), &now) != 0)
            return true; // gone: the next look sees that
        if (sameVersion(identityOf(before), now))
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        before = now;
    }
}

// The list as the user sees it, kept before a merge that is not what it seems.
std::string DataFile::rescueShownList(const EntryList& list) const { return writeRescueCopy(list); }

} // namespace lendlist
