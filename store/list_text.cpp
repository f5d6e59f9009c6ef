#include "store/list_text.h"

#include "store/entry_list.h"
#include "store/ordered_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lendlist {
namespace {

// Writes the lines in list order. A line of the list's adopted text that is followed there by
// CR LF goes out straight from that text, together with the lines that follow it there: a list
// saved before and loaded again is mostly one run. Other lines are copied into pieces of about
// a megabyte as they come.
class ListWriter {
public:
    ListWriter(int fd, std::string_view adopted)
        : mOut(fd)
        , mFrom(reinterpret_cast<std::uintptr_t>(adopted.data()))
        , mTo(mFrom + adopted.size())
    {
    }

    void add(std::string_view line)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        const bool inAdopted = at >= mFrom && at <= mTo && mTo - at >= line.size() + 2;
        if (inAdopted && line.data()[line.size()] == '\r' && line.data()[line.size() + 1] == '\n') {
            if (mRun.data() != nullptr && mRun.data() + mRun.size() == line.data()) {
                mRun = std::string_view(mRun.data(), mRun.size() + line.size() + 2);
                return;
            }
            endRun();
            mRun = std::string_view(line.data(), line.size() + 2);
            return;
        }
        endRun();
        std::string& piece = mOut.piece();
        piece += line;
        piece += "\r\n";
        if (piece.size() >= OrderedWriter::kPieceSize)
            mOut.writePiece();
    }

    bool finish()
    {
        endRun();
        return mOut.finish();
    }

private:
    // A long run goes out as it is; a short one is copied into the piece, so that the lines of
    // a file that was not in order do not cost a write each.
    void endRun()
    {
        if (mRun.size() >= OrderedWriter::kPieceSize / 16) {
            mOut.writeBytes(mRun);
        } else if (!mRun.empty()) {
            std::string& piece = mOut.piece();
            piece += mRun;
            if (piece.size() >= OrderedWriter::kPieceSize)
                mOut.writePiece();
        }
        mRun = {};
    }

    OrderedWriter mOut;
    std::uintptr_t mFrom;
    std::uintptr_t mTo;
    std::string_view mRun;
};

} // namespace

bool writeListText(int fd, const EntryList& list)
{
    ListWriter writer(fd, list.adoptedText());
    list.forEachLine([&writer](std::string_view line) { writer.add(line); });
    return writer.finish();
}

} // namespace lendlist
