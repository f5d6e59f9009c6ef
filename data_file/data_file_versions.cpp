// The other versions of the list: another writer's file at the name, and the conflict copies a
// sync tool leaves beside it, each merged against the right base.
#include "data_file/data_file.h"

#include "data_file/base_store.h"
#include "data_file/conflict_copies.h"
#include "data_file/data_file_p.h"
#include "data_file/data_text.h"
#include "data_file/file_names.h"
#include "data_file/line_hash.h"
#include "data_file/line_merge.h"
#include "data_file/read_whole.h"
#include "data_file/rescue_copy.h"
#include "store/both_at_once.h"
#include "store/entry_list.h"
#include "store/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace lendlist {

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
                    {copy.name, damaged, notice.removed, ours.size(), writeRescueCopy(list)});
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
                {mFileName, damaged, changes.removed, ours.size(), writeRescueCopy(list)});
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

} // namespace lendlist
