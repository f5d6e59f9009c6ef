// Any bytes as a data file: reading them never fails, gives lines without line ends or NULs, and
// the list saved from them reads back as the same lines. Mostly in memory for speed; now and
// then through a real file in a temporary folder.

#include "data_file/data_file.h"
#include "data_file/data_text.h"
#include "store/code_page.h"
#include "store/collation.h"
#include "store/entry_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace lendlist;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "load_fuzzer: %s\n", what);
        std::abort();
    }
}

const Collation& collation()
{
    static const Collation root("");
    return root;
}

EntryList& scratchList()
{
    static EntryList list{Collation("")};
    return list;
}

// The lines of the text before its first NUL, told apart by counting line ends instead of
// splitting: every CR LF pair, lone CR and lone LF ends one line.
void checkSplit(std::string_view bytes, const Lines& lines)
{
    const std::string_view text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    std::size_t ends = 0;
    std::string content;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF ends this line
        if (text[i] == '\r' || text[i] == '\n')
            ++ends;
        else
            content += text[i];
    }
    const bool openLastLine = !text.empty() && text.back() != '\r' && text.back() != '\n';
    check(lines.size() == ends + (openLastLine ? 1 : 0), "wrong number of lines");

    std::string joined;
    for (const std::string& line : lines) {
        check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "a line holds CR, LF or NUL");
        joined += line;
    }
    check(joined == content, "the lines are not the text without its line ends");
}

bool sortsNoLater(const std::string& a, const std::string& b)
{
    const std::string keyA = collation().sortKey(a);
    const std::string keyB = collation().sortKey(b);
    const int order = std::strcmp(keyA.c_str(), keyB.c_str());
    return order < 0 || (order == 0 && a <= b);
}

void checkList(const EntryList& list, const Lines& given)
{
    const Lines listed = list.allLines();
    check(list.count() == static_cast<int>(given.size()), "the list lost or gained lines");
    for (std::size_t i = 1; i < listed.size(); ++i)
        check(sortsNoLater(listed[i - 1], listed[i]), "the list is out of order");
    Lines a = listed, b = given;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    check(a == b, "the list holds other lines than it was given");
}

void checkFindByPrefix(const EntryList& list, std::string_view prefix)
{
    const Lines listed = list.allLines();
    std::optional<int> expected;
    for (std::size_t i = 0; i < listed.size() && !expected; ++i)
        if (cp1252::beginsWithIgnoringCase(listed[i], prefix))
            expected = static_cast<int>(i);
    check(list.findByPrefix(prefix) == expected, "find by prefix missed the first match");
}

// Every line followed by CR LF, as a save writes them.
std::string joinDataText(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path gFolder;

void checkRealFile(std::string_view bytes, const Lines& expected)
{
    // A fresh folder each time: a text that is not wholly read (data after a NUL) leaves a backup
    // beside the file at every save, and the names for those would run out.
    for (const auto& entry : fs::directory_iterator(gFolder))
        fs::remove_all(entry.path());
    const std::string name = (gFolder / kDataFileName).string();
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EntryList loaded{Collation("")};
    DataFile file(name);
    file.load(loaded);
    check(loaded.allLines() == expected, "loading the file differs from loading in memory");
    file.save(loaded);
    check(readFile(name) == joinDataText(expected), "the saved file is not the list");
    EntryList again{Collation("")};
    DataFile(name).load(again);
    check(again.allLines() == expected, "the saved file reads back as other lines");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (fs::temp_directory_path() / "load-fuzzer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    gFolder = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> views = splitDataText(bytes);
    const Lines lines(views.begin(), views.end());
    checkSplit(bytes, lines);

    EntryList& list = scratchList();
    list.replaceAllLines(views);
    checkList(list, lines);
    const Lines listed = list.allLines();

    // Loading sorts once; that must give the order of adding the lines one by one.
    if (lines.size() <= 64) {
        EntryList added{Collation("")};
        for (const std::string& line : lines)
            added.addLine(line);
        check(added.allLines() == listed, "loading and adding one by one give other orders");
    }

    for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 4); ++i)
        for (std::size_t length = 0; length <= std::min<std::size_t>(lines[i].size(), 3); ++length)
            checkFindByPrefix(list, std::string_view(lines[i]).substr(0, length));

    // Saving and loading again, in memory.
    const std::string saved = joinDataText(listed);
    std::size_t expectedSize = 0;
    for (const std::string& line : listed)
        expectedSize += line.size() + 2;
    check(saved.size() == expectedSize, "the saved text has the wrong length");
    EntryList reloaded{Collation("")};
    reloaded.replaceAllLines(splitDataText(saved));
    check(reloaded.allLines() == listed, "the saved text reads back as other lines");

    static unsigned runs = 0;
    if (runs++ % 64 == 0)
        checkRealFile(bytes, listed);
    return 0;
}
