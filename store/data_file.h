#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lendlist {

class EntryList;

inline constexpr char kDataFileName[] = "Data.bvk";

// Splits file bytes into lines: CR, LF, CR LF end a line (LF CR is two ends), a final line end
// adds nothing, a missing one loses nothing, and a NUL ends the text.
std::vector<std::string> splitDataText(std::string_view bytes);

// Every line followed by CR LF.
std::string joinDataText(const std::vector<std::string>& lines);

// The list's file in the working directory, resolved anew at each access.
//
// Saving never damages the previous file: the text goes to a temporary file in the same folder,
// is synced and then renamed over it. A file that existed but could not be read at load is kept
// under a backup name ("Data.bvk.unread", "Data.bvk.unread-2", ...) before the first save.
class DataFile {
public:
    explicit DataFile(std::string fileName = kDataFileName);

    // An entry of that name that is not a folder.
    bool exists() const;

    // Fills the list from the file when it exists. Throws StoreError "Cannot open file ...".
    void load(EntryList& list);

    // Writes the whole list. Throws StoreError "Cannot create file ..." or "Stream write error";
    // the file on disk then stays as it was.
    void save(const EntryList& list);

    // The backup name used for an unreadable file, once one was kept.
    const std::string& keptUnreadFile() const { return mKeptUnreadFile; }

private:
    void keepUnreadFile();

    std::string mFileName;
    bool mUnreadFileAtRisk = false;
    std::string mKeptUnreadFile;
};

} // namespace lendlist
