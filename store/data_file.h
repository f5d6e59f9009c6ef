#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace lendlist {

class EntryList;

inline constexpr char kDataFileName[] = "Data.bvk";

// Splits file bytes into lines: CR, LF, CR LF end a line (LF CR is two ends), a final line end
// adds nothing, a missing one loses nothing, and a NUL ends the text. The lines are views into
// the bytes.
std::vector<std::string_view> splitDataText(std::string_view bytes);

// Every line followed by CR LF.
std::string joinDataText(const std::vector<std::string>& lines);

// The list's file in the working directory, resolved anew at each access.
//
// Saving never damages the previous file: the text goes to a temporary file beside it, is
// synced and then renamed over it, keeping its mode, owner and group. Where the folder cannot
// be written, the file is rewritten in place after a rescue copy of the list was written. A
// temporary that a killed save left behind is removed at the next load or save.
//
// A save replaces only what the load read (or the last save wrote): a regular file, reached
// the same way. A link that now leads elsewhere, to another owner's file, or to anything but a
// regular file, is refused. Whatever else stands there is kept under a backup name first, never
// over an earlier backup: "Data.bvk.unread" for a file that was not fully read, and
// "Data.bvk.changed" for one that another program wrote since ("-2", "-3", ... after the name
// when it is taken).
class DataFile {
public:
    explicit DataFile(std::string fileName = kDataFileName);

    // An entry of that name that is not a folder.
    bool exists() const;

    // Fills the list from the file when it exists. Throws StoreError "Cannot open file ..."
    // (or "Unable to insert a line" when memory runs out).
    void load(EntryList& list);

    // Writes the whole list. Throws StoreError "Cannot create file ..." or "Stream write error";
    // the file on disk then stays as it was (or, rewritten in place, a rescue copy holds the
    // list).
    void save(const EntryList& list);

    // False after a load that could not read the whole file (the list then holds what could be
    // read), until a save kept the file under a backup name.
    bool fullyRead() const { return !mFileAtRisk; }

    // What is known of a file: which one it is, its content's version and its owner and mode.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        uid_t owner = 0;
        gid_t group = 0;
        mode_t mode = 0;
    };

    // The backup names used by the last saves, once files were kept.
    const std::string& keptUnreadFile() const { return mKeptUnreadFile; }
    const std::string& keptChangedFile() const { return mKeptChangedFile; }

private:
    struct Target;
    Target resolve() const;
    void keepAside(const Target& target, const char* kind, std::string& keptName) const;
    void replaceFile(const Target& target, const EntryList& list, std::optional<Identity> meta);
    void rewriteInPlace(const Target& target, const EntryList& list);
    void remember(const struct stat& status, const Target& target);

    std::string mFileName;
    bool mFileAtRisk = false;
    std::optional<Identity> mKnown; // the file loaded or last saved
    bool mKnownThroughLink = false; // the name was a symbolic link then
    std::string mKnownPath;         // where the link led (empty: nowhere)
    std::string mKeptUnreadFile;
    std::string mKeptChangedFile;
};

} // namespace lendlist
