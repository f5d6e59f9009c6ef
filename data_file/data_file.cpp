#include "data_file/data_file.h"

#include "data_file/data_file_p.h"
#include "data_file/data_text.h"
#include "data_file/file_names.h"
#include "data_file/path_walk.h"
#include "data_file/read_whole.h"
#include "data_file/rescue_copy.h"
#include "data_file/save_temporary.h"
#include "store/entry_list.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lendlist {
namespace {

// Where the lines the list kept of its adopted text end, line end included: all before it was
// stored, none after (a list stores the lines of a text in their order until memory runs out).
off_t endOfKeptLines(const EntryList& list)
{
    const std::string_view text = list.adoptedText();
    std::optional<std::size_t> kept;
    list.forEachLineWithOffset([&kept](std::string_view line, std::optional<std::size_t> offset) {
        if (offset)
            kept = std::max(kept.value_or(0), *offset + line.size());
    });
    if (!kept)
        return 0;
    std::size_t end = *kept;
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    return static_cast<off_t>(end);
}

bool sameFile(const DataFile::Identity& known, const struct stat& status)
{
    return known.device == status.st_dev && known.inode == status.st_ino;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool syncFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

bool isReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool moveNoReplace(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

DataFile::Identity identityOf(const struct stat& status)
{
    return {status.st_dev,  status.st_ino, status.st_size, status.st_mtim,
            status.st_ctim, status.st_uid, status.st_gid,  status.st_mode};
}

bool sameVersion(const DataFile::Identity& known, const struct stat& status)
{
    return sameFile(known, status) && known.size == status.st_size &&
           sameTime(known.modified, status.st_mtim) && sameTime(known.changed, status.st_ctim);
}

bool stillThere(const std::string& path, const std::optional<struct stat>& before)
{
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0)
        return !before && errno == ENOENT;
    return before && sameVersion(identityOf(*before), now);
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

void DataFile::baselineFromList(const EntryList& list)
{
    mBaselineText = std::string();
    mBaseline = Baseline::ListText;
    mListText = list.adoptedText();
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

std::vector<DataFile::Damage> DataFile::takeDamage() { return std::exchange(mDamage, {}); }

} // namespace lendlist
