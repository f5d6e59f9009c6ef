/*
 * Finds, beside a data file, the copies that sync tools leave when two computers changed it. A
 * name counts when it is the file's stem, then a tag, then the file's extension. The tag must pass
 * one of three shape checks: a compact time with an optional device id, a bracketed phrase holding
 * a date, or an older underscore form of fixed length. Matches are kept only if they are regular
 * files reached without a link, and the list is sorted.
 */
#include "data_file/conflict_copies.h"

#include "data_file/file_names.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lendlist {
namespace {

bool digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    // Range is checked first, so callers may ask past the end.
    if (text.size() < at + count)
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "20261218-013000"
bool compactTimeAt(std::string_view text, std::size_t at)
{
    // Eight digits, a dash and six digits make 15 chars, which syncthingTag and oldNextcloudTag
    // skip.
    return digitsAt(text, at, 8) && text.size() > at + 8 && text[at + 8] == '-' &&
           digitsAt(text, at + 9, 6);
}

// "2026-12-18"
bool dateAt(std::string_view text, std::size_t at)
{
    return digitsAt(text, at, 4) && text.size() > at + 4 && text[at + 4] == '-' &&
           digitsAt(text, at + 5, 2) && text.size() > at + 7 && text[at + 7] == '-' &&
           digitsAt(text, at + 8, 2);
}

bool syncthingTag(std::string_view tag)
{
    constexpr std::string_view kMark = ".sync-conflict-";
    if (!tag.starts_with(kMark) || !compactTimeAt(tag, kMark.size()))
        return false;
    // After the time comes nothing, or a dash and one or more uppercase letters or digits.
    const std::string_view device = tag.substr(kMark.size() + 15);
    // Older versions put no device after the time.
    return device.empty() || (device.size() > 1 && device[0] == '-' &&
                              std::all_of(device.begin() + 1, device.end(), [](char c) {
                                  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                              }));
}

// " (...)" with the tool's words inside.
bool bracketedTag(std::string_view tag)
{
    if (!tag.starts_with(" (") || !tag.ends_with(")"))
        return false;
    // Drops the leading " (" and the trailing ")".
    const std::string_view inside = tag.substr(2, tag.size() - 3);
    // Nextcloud: "conflicted copy [user ]2026-12-18 013000"; Dropbox: "laptop's conflicted copy
    // 2026-12-18", maybe with a number after it.
    constexpr std::string_view kCopy = "conflicted copy ";
    if (const auto copy = inside.find(kCopy); copy != std::string_view::npos) {
        // The date may start anywhere after the phrase, so a user name may come first. The bound
        // keeps ten chars for the date.
        for (std::size_t at = copy + kCopy.size(); at + 10 <= inside.size(); ++at)
            if (dateAt(inside, at))
                return true;
        return false;
    }
    // unison: "conflict_on_2026-12-18", "conflict #1_on_2026-12-18"
    if (!inside.starts_with("conflict") || inside.size() < 22)
        return false;
    const std::size_t on = inside.size() - 14;
    return inside.substr(on, 4) == "_on_" && dateAt(inside, on + 4);
}

bool oldNextcloudTag(std::string_view tag)
{
    constexpr std::string_view kMark = "_conflict-";
    // Exactly the marker's 10 chars and the 15 of the time; nothing may follow.
    return tag.size() == kMark.size() + 15 && tag.starts_with(kMark) &&
           compactTimeAt(tag, kMark.size());
}

// Whether `name` is a sync tool's conflict copy of `fileName` (see conflict_copies.h).
bool isConflictCopyName(std::string_view name, std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // A dot at 0 (a name like ".bvk") counts as no extension: the stem is the whole name and the
    // extension is empty.
    const std::string_view stem =
        dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const std::string_view extension = fileName.substr(stem.size());
    // Strictly longer, so the tag is never empty.
    if (name.size() <= fileName.size() || !name.starts_with(stem) || !name.ends_with(extension))
        return false;
    const std::string_view tag =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    return syncthingTag(tag) || bracketedTag(tag) || oldNextcloudTag(tag);
}

} // namespace

std::vector<std::string> conflictCopiesBeside(const std::string& path)
{
    std::vector<std::string> copies;
    const auto slash = path.rfind('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* folder = ::opendir(folderOf(path).c_str());
    if (folder == nullptr)
        return copies;
    // "." and ".." come back too, but fail the name check.
    while (const dirent* entry = ::readdir(folder)) {
        if (!isConflictCopyName(entry->d_name, fileName))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            copies.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    // Sorted, so the order does not follow the folder's own.
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace lendlist
