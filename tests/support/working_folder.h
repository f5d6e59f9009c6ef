#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace lendlist::testing {

// A fresh temporary folder that is the working directory while the object lives.
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mPath;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// The names of the entries of a folder.
using Names = std::set<std::string>;
Names namesIn(const std::filesystem::path& folder);

} // namespace lendlist::testing
