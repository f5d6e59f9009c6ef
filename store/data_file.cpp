#include "store/data_file.h"

#include "store/entry_list.h"
#include "store/store_error.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lendlist {
namespace {

StoreError cannotOpen(const std::string& name) { return StoreError("Cannot open file " + name); }
StoreError cannotCreate(const std::string& name) { return StoreError("Cannot create file " + name); }
StoreError streamWriteError() { return StoreError("Stream write error"); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : mFd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

// Reads up to the length the file had when opened. Returns false on a read error, with the
// bytes delivered before it in `bytes`.
bool readWhole(int fd, std::string& bytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.resize(done);
            return got == 0; // end of file early: the file shrank, no device error
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The folder that really holds the file, through any symbolic links.
std::string folderOf(const std::string& path)
{
    std::string resolved = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    const auto slash = resolved.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.substr(0, slash);
}

// A file without any write permission bit is read-only for everybody, root included.
bool isReadOnly(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A rename is durable only once its folder is synced.
void syncFolder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

std::vector<std::string> splitDataText(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\0') {
        const std::size_t end = std::min(bytes.find_first_of(std::string_view("\r\n\0", 3), at),
                                         bytes.size());
        lines.emplace_back(bytes.substr(at, end - at));
        at = end;
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        if (at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    return lines;
}

namespace {

// Every line followed by CR LF, in one string of exactly the right size.
template <typename ForEachLine>
std::string joined(const ForEachLine& forEachLine)
{
    std::size_t size = 0;
    forEachLine([&size](std::string_view line) { size += line.size() + 2; });
    std::string text;
    text.reserve(size);
    forEachLine([&text](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    return text;
}

} // namespace

std::string joinDataText(const std::vector<std::string>& lines)
{
    return joined([&lines](const auto& visit) {
        for (const std::string& line : lines)
            visit(line);
    });
}

DataFile::DataFile(std::string fileName)
    : mFileName(std::move(fileName))
{
}

bool DataFile::exists() const
{
    struct stat status {};
    if (::lstat(mFileName.c_str(), &status) != 0)
        return false;
    return ::stat(mFileName.c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

void DataFile::load(EntryList& list)
{
    if (!exists())
        return;
    std::string bytes;
    bool complete = false;
    {
        FileDescriptor fd(::open(mFileName.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            mUnreadFileAtRisk = true;
            throw cannotOpen(mFileName);
        }
        complete = readWhole(fd.get(), bytes);
    }
    try {
        list.replaceAllLines(splitDataText(bytes));
    } catch (...) {
        mUnreadFileAtRisk = true;
        throw;
    }
    if (!complete) {
        mUnreadFileAtRisk = true;
        throw cannotOpen(mFileName);
    }
}

void DataFile::keepUnreadFile()
{
    const std::string base = mFileName + ".unread";
    for (int number = 1; number < 1000; ++number) {
        const std::string name = number == 1 ? base : base + "-" + std::to_string(number);
        // A hard link never replaces an existing name and leaves the original in place. Where
        // links are refused (another user's file under protected hard links), the file moves
        // to the backup name instead, again never over an existing one; a read-only file stays.
        if (::link(mFileName.c_str(), name.c_str()) == 0 ||
            (errno != EEXIST && !isReadOnly(mFileName) &&
             ::renameat2(AT_FDCWD, mFileName.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)) {
            mKeptUnreadFile = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw cannotCreate(mFileName);
}

void DataFile::save(const EntryList& list)
{
    if (mUnreadFileAtRisk && exists())
        keepUnreadFile();
    mUnreadFileAtRisk = false;

    struct stat status {};
    if (::stat(mFileName.c_str(), &status) == 0 && (S_ISDIR(status.st_mode) || isReadOnly(mFileName)))
        throw cannotCreate(mFileName);

    QSaveFile file(QString::fromLocal8Bit(mFileName.data(), qsizetype(mFileName.size())));
    // Unbuffered, so that a short write shows in the result of write(): QSaveFile::commit does
    // not look at the result of flushing its own buffer and would rename a cut-off file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotCreate(mFileName);
    // The text goes out in pieces of about a megabyte as it is built, in one pass over the
    // list: a million lines need no second copy of themselves in memory.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::string piece;
    piece.reserve(kPiece + 256);
    bool written = true;
    const auto writePiece = [&] {
        written = written && file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
        piece.clear();
    };
    list.forEachLine([&](std::string_view line) {
        piece += line;
        piece += "\r\n";
        if (piece.size() >= kPiece)
            writePiece();
    });
    writePiece();
    if (!written) {
        file.cancelWriting();
        file.commit(); // discards the temporary file
        throw streamWriteError();
    }
    // The rename must not put a file in place whose bytes never reached the disk.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        file.commit();
        throw streamWriteError();
    }
    if (!file.commit())
        throw file.error() == QFileDevice::WriteError ? streamWriteError() : cannotCreate(mFileName);
    syncFolder(folderOf(mFileName));
}

} // namespace lendlist
