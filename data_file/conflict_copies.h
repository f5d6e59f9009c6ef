#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lendlist {

// The names of the conflict copies in the folder of `path` (a file name with or without a
// folder), sorted: regular files only, never through a link. A conflict copy is what a sync
// tool calls the copy it leaves beside the file when both computers changed it ("Data.bvk"
// here):
//   Syncthing             Data.sync-conflict-20261218-013000-ABCDEFG.bvk
//   Nextcloud, ownCloud   Data (conflicted copy 2026-12-18 013000).bvk, with the user's name
//                         before the date where the account has one; Data_conflict-20261218-
//                         013000.bvk from older clients
//   Dropbox               Data (laptop's conflicted copy 2026-12-18).bvk
//   unison -copyonconflict Data (conflict_on_2026-12-18).bvk, Data (conflict #1_on_2026-12-18).bvk
std::vector<std::string> conflictCopiesBeside(const std::string& path);

} // namespace lendlist
