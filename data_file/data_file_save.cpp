#include "data_file/data_file.h"

#include "data_file/base_store.h"
#include "data_file/data_file_p.h"
#include "data_file/data_text.h"
#include "data_file/file_attributes.h"
#include "data_file/file_names.h"
#include "data_file/folder_lock.h"
#include "data_file/line_hash.h"
#include "data_file/line_merge.h"
#include "data_file/list_text.h"
#include "data_file/read_whole.h"
#include "data_file/rescue_copy.h"
#include "data_file/save_temporary.h"
#include "data_file/unread_tail.h"
#include "store/entry_list.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

// The mode a new file gets from the umask, as any program creating it would give it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    mWritten = VersionDigest{};
    if (!writeListText(temporary.get(), list, &mWritten) ||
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

} // namespace lendlist
