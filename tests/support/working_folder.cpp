/*
 * Gives a test a fresh temporary folder as its working directory, then restores the previous
 * directory and deletes the folder when the object is destroyed. Small helpers read and write
 * whole files as raw bytes and list a folder's entry names.
 */
#include "working_folder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace lendlist::testing {

WorkingFolder::WorkingFolder()
    : mPrevious(std::filesystem::current_path())
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lendlist-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and afterwards holds
    // the real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    mPath = pattern;
    // Open to everybody, so that tests can also run parts of themselves as an unprivileged user.
    ::chmod(mPath.c_str(), 0777);
    std::filesystem::current_path(mPath);
}

WorkingFolder::~WorkingFolder()
{
    // Errors are collected rather than thrown, so cleanup never throws from the destructor and
    // goes on past a failed step.
    std::error_code ignored;
    std::filesystem::current_path(mPrevious, ignored);
    // Give back write permission anywhere a test took it away, so that removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(mPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(
            it->path(), std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
    // The iterator does not visit the top folder itself, and removing entries needs write
    // permission on their parent folder.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Names namesIn(const std::filesystem::path& folder)
{
    Names names;
    // Lists only direct entries, without . and .., and throws if the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace lendlist::testing
