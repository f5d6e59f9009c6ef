#pragma once

// What the parts of DataFile share: data_file.cpp (the load), data_file_save.cpp (the save's
// transaction) and data_file_versions.cpp (the other versions merged in).

#include "data_file/data_file.h"
#include "data_file/data_text.h"
#include "data_file/line_hash.h"
#include "data_file/line_merge.h"
#include "store/store_error.h"
#include "store/unique_fd.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace lendlist {

inline StoreError cannotOpen(const std::string& name, std::string cause = {})
{
    return StoreError("Cannot open file " + name, std::move(cause));
}
inline StoreError cannotCreate(const std::string& name, std::string cause = {})
{
    return StoreError("Cannot create file " + name, std::move(cause));
}
inline StoreError streamWriteError(std::string cause = {})
{
    return StoreError("Stream write error", std::move(cause));
}

// The text of the error the last failed system call left, taken before anything else can
// change it.
inline std::string lastSystemError() { return systemErrorText(errno); }

// A rename is durable only once its folder is synced. A file system that cannot sync folders
// (EINVAL) has nothing to make durable there.
bool syncFolder(const std::string& folder);

// A file without any write permission bit is read-only for everybody, root included.
bool isReadOnly(const struct stat& status);

bool moveNoReplace(const std::string& from, const std::string& to);

DataFile::Identity identityOf(const struct stat& status);

// The same file, in the same version: size, modification and change times alike.
bool sameVersion(const DataFile::Identity& known, const struct stat& status);

// Whether the file at `path` is still the one `before` saw (or still absent).
bool stillThere(const std::string& path, const std::optional<struct stat>& before);

// A merge that would take most of what the user sees away is never done without a word.
inline bool removesMost(const MergeChanges& changes, std::size_t shown)
{
    return changes.removed >= 3 && changes.removed * 2 > shown;
}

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

} // namespace lendlist
