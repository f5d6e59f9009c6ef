#pragma once

#include "data_file/line_hash.h"
#include "store/store_error.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace lendlist {

class EntryList;
class UniqueFd;
struct UnreadTail;

inline constexpr char kDataFileName[] = "Data.bvk";

// What save() throws where another program is still writing the file: it kept changing while
// the save waited for it. The file is as that program left it and the list as it was; a later
// save tries again.
class StillBeingWritten : public StoreError {
public:
    using StoreError::StoreError;
};

// The list's file in the working directory, resolved anew at each access.
//
// A save is one transaction (see save()): under a lock on the folder where the file really is,
// it looks at the file and at the conflict copies a sync tool left beside it, merges in what
// another writer put there since the load, writes a temporary beside it, syncs it and trades it
// for what is at the name, looking at what came out (another writer's version goes back and is
// merged first). A file that already holds the list is not written at all. The new file keeps
// the old one's mode, ACL and extended attributes, and its owner and group as far as the user
// may give them.
//
// Links are followed hop by hop, each one checked (path_walk.h). A save replaces only what the
// load read (or the last save wrote): a regular file, reached the same way, in the same folder.
// A link that now leads elsewhere, to another owner's file, or to anything but a regular file,
// is refused. A file that cannot be merged is kept under a backup name first,
// never over an earlier backup: "Data.bvk.unread" for the file the load could not read whole,
// "Data.bvk.changed" for another writer's file that could not be read whole ("-2", "-3", ...
// after the name when it is taken).
class DataFile {
public:
    explicit DataFile(std::string fileName = kDataFileName);

    // An entry of that name that is not a folder.
    bool exists() const;

    // Fills the list from the file when it exists. Throws StoreError "Cannot open file ..."
    // (or "Unable to insert a line" when memory runs out). A symbolic link is followed only when
    // it belongs to the user (for root: to root or to the folder's owner).
    void load(EntryList& list);

    // What the list does after the save.
    enum class Then {
        End,  // nothing more: the program ends
        GoOn, // the program goes on, and a later save merges against what this one wrote
    };

    // Writes the whole list, merged with what another writer saved since the load: the file
    // gets the other writer's lines, plus the lines added here, less the lines deleted here. The
    // list then holds that merged list. Throws StoreError "Cannot create file ..." or "Stream
    // write error"; the file on disk then stays as it was (or, rewritten in place, a rescue copy
    // holds the list). A file that already holds the list, byte for byte, is not written at
    // all: it keeps its time stamps, and a sync tool sees no new version of it.
    //
    // It waits for another lendlist's save of the same file (a lock in the folder where the
    // file really is, see FolderLock), as long as it takes, or on a way out of the program
    // briefly: there it then fails with "Cannot create file ...", and the way out keeps a rescue
    // copy.
    enum class Waiting { AsLongAsItTakes, Briefly };
    void save(EntryList& list, Then then = Then::End, Waiting waiting = Waiting::AsLongAsItTakes);

    // False after a load that could not read the whole file (the list then holds what could be
    // read), until a save kept the file under a backup name.
    bool fullyRead() const { return !mFileAtRisk; }

    // What is known of a file: which one it is, its content's version and its owner and mode.
    // The change time moves with every write and every metadata change and cannot be set
    // back: a same-size change whose modification time was put back still shows in it.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        uid_t owner = 0;
        gid_t group = 0;
        mode_t mode = 0;
    };

    // What the user should know of the last load: text it left out, a rescue copy newer than
    // the file. Each is told once: the list empties as it is taken.
    std::vector<std::string> takeWarnings() { return std::exchange(mWarnings, {}); }
    // A version that a sync tool left beside the file (a conflict copy) and that a load or a
    // save took into the list. Once a save has succeeded, the copy is moved out of the folder
    // into the user's state folder, never deleted.
    struct TakenIn {
        std::string name;   // the copy's name beside the file
        std::string keptAs; // where it is now kept (empty: still beside the file)
        std::size_t added = 0;
        std::size_t removed = 0;
        bool baseKnown = true; // false: the version both started from is not known, and every
                               // line of both was kept
    };
    // What came in since the last call, to be told to the user once.
    std::vector<TakenIn> takeNotices();

    // A version that was not merged as it stood: one that looks damaged (empty where there were
    // lines, or cut inside a line) is taken as damage, not as deletions, and only its whole
    // lines come in; one that removes most of the list is merged. Either way the list as it was
    // shown went to a rescue copy first.
    struct Damage {
        std::string name;     // the version's file
        bool damaged = false; // else: it removed most of the list
        std::size_t removed = 0;
        std::size_t shown = 0;  // the entries of the list before
        std::string rescueCopy; // where the list as shown is kept
    };
    std::vector<Damage> takeDamage();

    // How long a save waits for another program that is still writing the file.
    static constexpr std::chrono::milliseconds kPatience{400};

    // The backup names used by the last saves, once files were kept.
    const std::string& keptUnreadFile() const { return mKeptUnreadFile; }
    const std::string& keptChangedFile() const { return mKeptChangedFile; }

private:
    struct Target;
    // What the lines loaded (or last saved) were, which a merge needs.
    enum class Baseline {
        ListText, // the list's adopted text, as long as the list still holds it
        Own,      // mBaselineText
        Unknown,  // a changed file is kept as a backup instead of merged
    };

    Target resolve() const;
    void refuseForeign(const Target& target) const;
    enum class Merge { Merged, Unchanged, Impossible, NotYet };
    // What the other writer's file is merged against: what we loaded or last wrote, the
    // version our stored last save started from, or nothing (every line of both is kept).
    enum class MergeBase { Baseline, Stored, None };
    Merge mergeTheirs(const Target& target, EntryList& list, std::string& theirs, MergeBase against,
                      std::chrono::steady_clock::time_point giveUp);
    bool waitUntilQuiet(const Target& target, std::chrono::steady_clock::time_point giveUp) const;
    struct Copy;
    std::vector<Copy> readCopies(const Target& target, const EntryList& list) const;
    void takeInCopies(const Target& target, EntryList& list, std::vector<Copy>& copies);
    bool baselineIsStoredSave(const EntryList& list, const struct StoredBase& stored) const;
    void keepCopiesAside(const Target& target);
    void rememberBase(const Target& target,
                      const std::optional<std::vector<std::uint64_t>>& startedFrom);
    bool baselineKnown(const EntryList& list) const;
    const struct StoredBase* storedBase(const Target& target);
    void keepAside(const Target& target, const char* kind, std::string& keptName) const;
    std::optional<UnreadTail> unreadTailOf(const Target& target, UniqueFd& fd) const;
    bool replaceFile(const Target& target, const EntryList& list, const UnreadTail* tail,
                     int tailFd);
    void rewriteInPlace(const Target& target, const EntryList& list);
    void remember(const struct stat& status, const Target& target);
    std::string_view baselineText(const EntryList& list) const;
    bool holdsList(const struct stat& status, const EntryList& list) const;
    void baselineFromList(const EntryList& list);

    std::string mFileName;
    bool mFileAtRisk = false;
    bool mUnreadKept = false; // kept as unread, and not replaced yet
    // The load ran out of memory: the lines from here on are not in the list, only in the file.
    std::optional<off_t> mUnreadFrom;
    std::optional<Identity> mKnown; // the file loaded or last saved (or our own failed write)
    bool mKnownThroughLink = false; // the name was a symbolic link then
    std::string mKnownPath;         // where the link led (empty: nowhere)
    // The folder the file was loaded from (or last saved to): a save writes nowhere else.
    std::optional<std::pair<dev_t, ino_t>> mKnownFolder;
    bool mKnownThroughLinks = false; // it was reached through links then
    Baseline mBaseline = Baseline::Own;
    std::string mBaselineText;
    std::string_view mListText; // the list's adopted text when it was the baseline
    std::string mKeptUnreadFile;
    std::string mKeptChangedFile;
    std::vector<std::string> mWarnings;
    // Conflict copies merged into the list and still beside the file: which file each was.
    struct CopyIdentity {
        std::string name;
        Identity identity;
    };
    std::vector<CopyIdentity> mTakenIn;
    std::vector<TakenIn> mNotices;
    std::vector<Damage> mDamage;
    VersionDigest mWritten;                               // the lines the last write wrote
    std::shared_ptr<const struct StoredBase> mStoredBase; // read once, when first needed
    bool mStoredBaseRead = false;
};

} // namespace lendlist
