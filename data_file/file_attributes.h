#pragma once

#include <string>
#include <sys/types.h>

namespace lendlist {

// Gives the file open at `to` the mode `mode` and the extended attributes of the file at `from`
// (not followed if it is a link), the file it is to replace: its access ACL and the attributes
// of every other namespace that the user may set (user.*, and security.* or trusted.* where
// allowed). Access is never wider than the old file's: where its ACL cannot be carried over,
// the group gets only what the ACL gave the owning group; where it had none, an ACL the new
// file took from its folder's default is removed. False, with errno, when the mode cannot be
// set.
bool carryModeAndAttributes(const std::string& from, int to, mode_t mode);

} // namespace lendlist
