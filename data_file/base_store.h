#pragma once

#include "data_file/line_hash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lendlist {

// What a later three-way merge needs to know of a data file's last save, kept per file (by its
// real path) in the user's state folder, so that it outlives the run: which version the save
// wrote, and the lines of the version it started from (the one it replaced), as line hashes.
//
// The stored base is a hint, never the only copy of anything: one that is missing, cut or from
// another file reads as none, and the merge then keeps every line of both sides. So it is
// written without a sync of its own.
struct StoredBase {
    VersionDigest written;
    std::vector<std::uint64_t> startedFrom;
};

class BaseStore {
public:
    // For the data file at `realPath` (absolute, links resolved).
    explicit BaseStore(std::string realPath);

    std::optional<StoredBase> read() const;
    // Best effort: false where the state folder cannot take it.
    bool write(const StoredBase& base) const;
    void forget() const;

    // The private folder where the bases live, beside the rescue copies, made (mode 0700) when
    // missing; empty where there is none of the user's own.
    static std::string folder();

private:
    std::string mRealPath;
};

// The absolute path of the file a data file name stands for: its folder's real path and its
// name (the file itself need not exist).
std::string realPathOf(const std::string& path);

} // namespace lendlist
