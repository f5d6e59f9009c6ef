#pragma once

#include "store/unique_fd.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace lendlist {

// Where a path leads, followed from the working directory one name at a time, as the kernel
// would, but with every symbolic link on the way checked before it is followed (see
// mayFollowLink): a link that someone else made can lead anywhere, to a file of the user's that
// was never this list.
struct PathEnd {
    // The folder the path ends in, held open, so that what is done there later happens in that
    // very folder, whatever its path comes to lead to meanwhile.
    std::shared_ptr<UniqueFd> folder;
    struct stat folderStatus {};
    std::string name;          // the last name, in that folder
    std::string path;          // a path that reaches it through the held folder
    bool throughLinks = false; // a link was followed on the way
    bool firstIsLink = false;
    std::string firstLinkText; // what the path's own last name says, when it is a link
    uid_t firstLinkOwner = 0;
    bool refused = false; // a link on the way that is not followed
    int error = 0;        // errno where a folder on the way cannot be opened (0: none)
};

PathEnd walkPath(const std::string& path);

// A link is followed when the user made it; for root, also where root or the owner of the
// folder that holds it made it; for others, also root's own in a folder only root may write
// (the system's structure, such as /var/run).
bool mayFollowLink(uid_t linkOwner, const struct stat& folder);

} // namespace lendlist
