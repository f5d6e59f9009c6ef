// The data file against a hostile file system: full disks, missing permissions and other
// programs changing the file. Everything runs on real files; the cases that need another user
// or another file system run the store_probe program as that user or in that place.

#include "data_file/data_file.h"
#include "store/entry_line.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "joined_lines.h"
#include "same_bytes.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace lendlist;
using lendlist::testing::joinDataText;
using lendlist::testing::Names;
using lendlist::testing::namesIn;
using lendlist::testing::readBytes;
using lendlist::testing::sameBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

ino_t inodeOf(const fs::path& file)
{
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::string readAll(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

struct Outcome {
    std::string output; // standard output and standard error together
    int status = -1;
};

// Runs a program in `folder` and waits for it.
Outcome run(const std::vector<std::string>& command, const fs::path& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string where = folder.string();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {"cannot make a pipe", -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        if (::chdir(where.c_str()) == 0)
            ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    Outcome outcome;
    outcome.output = readAll(fds[0]);
    ::close(fds[0]);
    if (child > 0)
        ::waitpid(child, &outcome.status, 0);
    return outcome;
}

bool runningAsRoot() { return ::geteuid() == 0; }

// ---------------------------------------------------------------------------------------------
// A write that falls short

struct ShortWrite {
    const char* name;
    rlim_t fileSizeLimit; // bytes
    int lines;            // entry lines of 53 bytes in the file
    friend void PrintTo(const ShortWrite& c, std::ostream* out) { *out << c.name; }
};

class FileSizeLimit : public ::testing::TestWithParam<ShortWrite> {
protected:
    // Saves in a child process whose files cannot grow beyond the limit, so that a write beyond
    // it fails with EFBIG as it would with ENOSPC on a full disk. Returns the save's message.
    std::string saveWithLimit(rlim_t limit)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return "cannot make a pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::signal(SIGXFSZ, SIG_IGN); // else the first write beyond the limit kills us
            const rlimit fileSize{limit, limit};
            std::string message = "ok";
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                message = "cannot set the file size limit";
            else
                try {
                    file.save(list);
                } catch (const StoreError& error) {
                    message = error.what();
                }
            [[maybe_unused]] const auto written = ::write(fds[1], message.data(), message.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string message = readAll(fds[0]);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            message += " (the saving process ended with " + describeStatus(status) + ")";
        return message;
    }

    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("")};
    DataFile file;
};

TEST_P(FileSizeLimit, AShortWriteKeepsTheOldFileWhole)
{
    const std::string old = "old line\r\n";
    writeBytes("Data.bvk", old);
    file.load(list);
    for (int n = 0; n < GetParam().lines; ++n)
        list.addLine(buildEntryLine("object " + std::to_string(n), "name"));

    EXPECT_EQ(saveWithLimit(GetParam().fileSizeLimit), "Stream write error");
    EXPECT_TRUE(sameBytes(readBytes("Data.bvk"), old));
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});

    // Once there is room again, the next save writes the list whole.
    file.save(list);
    EXPECT_TRUE(sameBytes(readBytes("Data.bvk"), joinDataText(list.allLines())));
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

// Through its write buffer, Qt would pass texts longer than 16 KiB on at once and hold shorter
// ones back until the commit, where a short write once went unnoticed: both sizes stay tested.
INSTANTIATE_TEST_SUITE_P(
    Writes, FileSizeLimit,
    ::testing::Values(ShortWrite{"long_text_partly_written", 20000, 1000},
                      // Megabytes, written from threads of their own:
                      // the limit in the first half, then in the second.
                      ShortWrite{"megabytes_first_half_partly_written", 3000000, 250000},
                      ShortWrite{"megabytes_second_half_partly_written", 10000000, 250000},
                      ShortWrite{"long_text_nothing_written", 0, 1000},
                      ShortWrite{"short_text_partly_written_at_commit", 1000, 100}),
    [](const auto& info) { return std::string(info.param.name); });

struct FullDisk {
    const char* name;
    int fillerBytes; // taken on a 64 KiB file system that also holds a one-page Data.bvk
    int lines;
    friend void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.name; }
};

class SmallDisk : public ::testing::TestWithParam<FullDisk> {
protected:
    lendlist::testing::WorkingFolder folder;
};

// Mounts a 64 KiB tmpfs on $1 (in the caller's private mount namespace), puts an old Data.bvk
// and $2 bytes of filler on it, runs the probe $3 to load and save the list with $4 more
// entry lines, and copies what is left on the disk to $5 before the mount goes away.
constexpr char kFullDiskScript[] = R"(set -e
mount -t tmpfs -o size=64k lendlist-test "$1"
echo mounted
cd "$1"
printf 'old line\r\n' > Data.bvk
head -c "$2" /dev/zero > filler
"$3" load "many=$4" save
ls -A > "$5/names"
cp Data.bvk "$5/Data.bvk"
)";

TEST_P(SmallDisk, ASaveThatDoesNotFitKeepsTheOldFileWhole)
{
    fs::create_directory("disk");
    fs::create_directory("after");
    const std::string probe = STORE_PROBE;

    Outcome outcome;
    std::string attempts;
    // As root a mount namespace of our own; otherwise one inside a user namespace, when the
    // system allows those.
    for (const char* unshare : {"-m", "-rm"}) {
        if (unshare == std::string("-m") && !runningAsRoot())
            continue;
        outcome = run({"unshare", unshare, "sh", "-c", kFullDiskScript, "sh",
                       (folder.path() / "disk").string(), std::to_string(GetParam().fillerBytes),
                       probe, std::to_string(GetParam().lines), (folder.path() / "after").string()},
                      folder.path());
        if (outcome.output.starts_with("mounted\n"))
            break;
        attempts += std::string("\n  unshare ") + unshare + ": " + outcome.output;
    }
    if (!outcome.output.starts_with("mounted\n"))
        GTEST_SKIP() << "NOT RUN: the full-disk case needs a private mount namespace with a "
                        "tmpfs (root, or unprivileged user namespaces), and none could be made:"
                     << attempts;

    EXPECT_EQ(outcome.output, "mounted\nok\nStream write error\n")
        << describeStatus(outcome.status);
    EXPECT_EQ(readBytes("after/names"), "Data.bvk\nfiller\n");
    EXPECT_EQ(readBytes("after/Data.bvk"), "old line\r\n");
}

INSTANTIATE_TEST_SUITE_P(Writes, SmallDisk,
                         ::testing::Values(FullDisk{"long_text_partly_written", 9 * 4096, 1000},
                                           FullDisk{"short_text_partly_written_at_commit",
                                                    13 * 4096, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Permissions, checked as a user without privileges: as root through setpriv, otherwise as the
// user running the tests.

constexpr uid_t kProbeUser = 65534;
constexpr gid_t kProbeGroup = 65534;

class Unprivileged : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copies of the probe and of the faults it may be given, so that the unprivileged user
        // can run them wherever the build is (a build in a private home folder, say).
        fs::create_directory(folder.path() / "bin");
        fs::copy_file(STORE_PROBE, probePath);
        fs::copy_file(FAULTS_INJECTED, faultsPath);
        fs::permissions(folder.path() / "bin", fs::perms(0755));
        fs::permissions(probePath, fs::perms(0755));
        fs::permissions(faultsPath, fs::perms(0755));
        fs::create_directory(data);
        fs::permissions(data, fs::perms(0777));
        // Rescue copies go where the unprivileged user can write.
        fs::create_directory(state);
        fs::permissions(state, fs::perms(0777));
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            mOldState = old;
        if (const char* old = std::getenv("TMPDIR"))
            mOldTemporaries = old;
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }

    void TearDown() override
    {
        mOldState ? ::setenv("XDG_STATE_HOME", mOldState->c_str(), 1)
                  : ::unsetenv("XDG_STATE_HOME");
        mOldTemporaries ? ::setenv("TMPDIR", mOldTemporaries->c_str(), 1) : ::unsetenv("TMPDIR");
    }

    // Loads and saves in `data` as the unprivileged user; its output is one line per load and
    // save.
    std::string probe(const std::vector<std::string>& steps)
    {
        std::vector<std::string> command;
        if (runningAsRoot())
            command = {"setpriv", "--reuid=" + std::to_string(kProbeUser),
                       "--regid=" + std::to_string(kProbeGroup), "--clear-groups"};
        command.push_back(probePath.string());
        command.insert(command.end(), steps.begin(), steps.end());
        const Outcome outcome = run(command, data);
        if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
            ADD_FAILURE() << "the probe ended with " << describeStatus(outcome.status) << ":\n"
                          << outcome.output;
        }
        return outcome.output;
    }

    // Makes a file the unprivileged user's own.
    void handToProbeUser(const fs::path& file)
    {
        if (runningAsRoot()) {
            ASSERT_EQ(::chown(file.c_str(), kProbeUser, kProbeGroup), 0);
        }
    }

    lendlist::testing::WorkingFolder folder;
    fs::path probePath = folder.path() / "bin" / "store_probe";
    fs::path faultsPath = folder.path() / "bin" / "faults_injected.so";
    fs::path data = folder.path() / "data";
    fs::path state = folder.path() / "state";
    std::optional<std::string> mOldState;
    std::optional<std::string> mOldTemporaries;
};

struct LockedFolder {
    const char* name;
    bool fileExists;
    bool rescueFolder;  // one that the user can make
    std::string output; // of load, add, save
    std::string afterSave;
    friend void PrintTo(const LockedFolder& c, std::ostream* out) { *out << c.name; }
};

class FolderWithoutWritePermission : public Unprivileged,
                                     public ::testing::WithParamInterface<LockedFolder> {};

// No temporary file can be made beside a file that can still be written: the file is rewritten
// in place, once a rescue copy holds the list, and the rescue copy goes once the file is whole.
TEST_P(FolderWithoutWritePermission, RewritesAWritableFileInPlaceAfterARescueCopy)
{
    if (GetParam().fileExists) {
        writeBytes(data / "Data.bvk", "a\r\n");
        handToProbeUser(data / "Data.bvk"); // the file itself is writable, only the folder is not
    }
    if (!GetParam().rescueFolder) {
        // No rescue place at all: neither the state folder nor a temporary folder.
        fs::remove(state);
        writeBytes(state, "a file where the rescue folder should be");
        ::setenv("TMPDIR", state.c_str(), 1);
    }
    fs::permissions(data, fs::perms(0555));

    EXPECT_EQ(probe({"load", "add=b", "save"}), GetParam().output);
    fs::permissions(data, fs::perms(0777));
    EXPECT_EQ(namesIn(data), GetParam().fileExists ? Names{"Data.bvk"} : Names{});
    if (GetParam().fileExists) {
        EXPECT_EQ(readBytes(data / "Data.bvk"), GetParam().afterSave);
    }
    if (fs::is_directory(state / "lendlist")) {
        for (const std::string& name : namesIn(state / "lendlist"))
            EXPECT_FALSE(name.starts_with("Data.bvk.rescue-")) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Folder, FolderWithoutWritePermission,
                         ::testing::Values(LockedFolder{"without_data_file", false, true,
                                                        "ok\nCannot create file Data.bvk\n", ""},
                                           LockedFolder{"with_data_file", true, true, "ok\nok\n",
                                                        "a\r\nb\r\n"},
                                           LockedFolder{"with_data_file_and_no_rescue_folder", true,
                                                        false, "ok\nok\n", "a\r\nb\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableFile {
    const char* name;
    fs::perms mode;
    std::string output; // of load, add, save
    std::string afterSave;
    fs::perms modeAfterSave;
    friend void PrintTo(const UnreadableFile& c, std::ostream* out) { *out << c.name; }
};

class UnreadableDataFile : public Unprivileged,
                           public ::testing::WithParamInterface<std::tuple<UnreadableFile, bool>> {
};

// The list that the save writes never held the file's lines, so they are kept under another name
// first, whether or not the save can then replace the file. Through a symbolic link, the backup
// holds the file the link leads to, not the link. The new file is one its owner can read, so
// that the next start loads it.
TEST_P(UnreadableDataFile, IsKeptUnderABackupNameBeforeTheSave)
{
    const auto& [kind, throughLink] = GetParam();
    fs::path file = data / "Data.bvk";
    if (throughLink) {
        fs::create_directory(data / "real");
        fs::permissions(data / "real", fs::perms(0777));
        fs::create_symlink("real/list.txt", file);
        if (runningAsRoot()) { // the user's own link
            ASSERT_EQ(::lchown(file.c_str(), kProbeUser, kProbeGroup), 0);
        }
        file = data / "real" / "list.txt";
    }
    writeBytes(file, "kept\r\nlines\r\n");
    handToProbeUser(file);
    fs::permissions(file, kind.mode);
    const ino_t unreadFile = inodeOf(file);

    EXPECT_EQ(probe({"load", "add=new", "save"}), kind.output);
    EXPECT_EQ(namesIn(data), throughLink ? (Names{"Data.bvk", "Data.bvk.unread", "real"})
                                         : (Names{"Data.bvk", "Data.bvk.unread"}));
    EXPECT_EQ(inodeOf(data / "Data.bvk.unread"), unreadFile);
    EXPECT_EQ(fs::status(file).permissions(), kind.modeAfterSave);
    EXPECT_EQ(fs::is_symlink(data / "Data.bvk"), throughLink);
    fs::permissions(data / "Data.bvk.unread", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(readBytes(data / "Data.bvk.unread"), "kept\r\nlines\r\n");
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(readBytes(file), kind.afterSave);
}

TEST_F(Unprivileged, AFileSetAsideAsUnreadableIsNotSetAsideAgainAtTheNextStart)
{
    writeBytes(data / "Data.bvk", "kept\r\n");
    handToProbeUser(data / "Data.bvk");
    fs::permissions(data / "Data.bvk", fs::perms::owner_write);

    EXPECT_EQ(probe({"load", "add=new", "save"}), "Cannot open file Data.bvk\nok\n");
    EXPECT_EQ(probe({"load", "save"}), "ok\nok\n");
    EXPECT_EQ(namesIn(data), (Names{"Data.bvk", "Data.bvk.unread"}));
    EXPECT_EQ(readBytes(data / "Data.bvk"), "new\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableDataFile,
    ::testing::Combine(
        ::testing::Values(UnreadableFile{"write_only", fs::perms::owner_write,
                                         "Cannot open file Data.bvk\nok\n", "new\r\n",
                                         fs::perms(0600)},
                          UnreadableFile{"neither_readable_nor_writable", fs::perms::none,
                                         "Cannot open file Data.bvk\nCannot create file Data.bvk\n",
                                         "kept\r\nlines\r\n", fs::perms::none}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_through_a_link" : "");
    });

// A link to a file that is not the user's own is never followed by a save, even where that file
// can be written: in a folder that others can write, anyone could have placed the link.
TEST_F(Unprivileged, ALinkToAnotherUsersFileIsNeverFollowedBySaving)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: making a file that belongs to another user needs root";
    writeBytes(data / "shared", "root's\r\n");
    fs::permissions(data / "shared", fs::perms(0666));
    fs::create_symlink("shared", data / "Data.bvk");

    EXPECT_EQ(probe({"load", "add=new", "save"}),
              "Cannot open file Data.bvk\nCannot create file Data.bvk\n");
    EXPECT_EQ(readBytes(data / "shared"), "root's\r\n");
    EXPECT_EQ(namesIn(data), (Names{"Data.bvk", "shared"}));
}

struct ReadOnlyFile {
    const char* name;
    bool ownFile; // the unprivileged user's own file, or root's
    fs::perms mode;
    friend void PrintTo(const ReadOnlyFile& c, std::ostream* out) { *out << c.name; }
};

class ReadOnlyDataFile : public Unprivileged, public ::testing::WithParamInterface<ReadOnlyFile> {};

// The folder is writable, so a file renamed over Data.bvk would replace it all the same.
TEST_P(ReadOnlyDataFile, IsNeverReplaced)
{
    const fs::path file = data / "Data.bvk";
    writeBytes(file, "keep\r\n");
    if (GetParam().ownFile) {
        handToProbeUser(file);
    } else if (!runningAsRoot()) {
        GTEST_SKIP() << "NOT RUN: making a file that belongs to another user needs root";
    }
    fs::permissions(file, GetParam().mode);
    const ino_t before = inodeOf(file);

    EXPECT_EQ(probe({"load", "add=new", "save"}), "ok\nCannot create file Data.bvk\n");
    EXPECT_EQ(inodeOf(file), before);
    EXPECT_EQ(readBytes(file), "keep\r\n");
    EXPECT_EQ(namesIn(data), Names{"Data.bvk"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadOnlyDataFile,
    ::testing::Values(ReadOnlyFile{"own_file_without_write_permission", true, fs::perms(0444)},
                      ReadOnlyFile{"another_users_file", false, fs::perms(0644)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Another program changes the file between load and save

struct OutsideChange {
    const char* name;
    void (*change)();
    std::string merged;
    friend void PrintTo(const OutsideChange& c, std::ostream* out) { *out << c.name; }
};

class ChangedMeanwhile : public ::testing::TestWithParam<OutsideChange> {
protected:
    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("")};
    DataFile file;
};

// The other program's version is merged with ours: its lines, plus the one we added. A file
// removed meanwhile has nothing to merge.
TEST_P(ChangedMeanwhile, TheOtherVersionIsMergedIntoTheSave)
{
    writeBytes("Data.bvk", "b\r\na\r\n");
    file.load(list);
    list.addLine("c");

    GetParam().change();
    file.save(list);
    EXPECT_TRUE(sameBytes(readBytes("Data.bvk"), GetParam().merged));
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedMeanwhile,
    ::testing::Values(OutsideChange{"grown",
                                    [] {
                                        std::string many;
                                        for (int n = 0; n < 10000; ++n)
                                            many += "other line\r\n";
                                        writeBytes("Data.bvk", many);
                                    },
                                    [] {
                                        std::string many = "c\r\n";
                                        for (int n = 0; n < 10000; ++n)
                                            many += "other line\r\n";
                                        return many;
                                    }()},
                      // Damage, not deletion: nothing goes (and the list is rescued).
                      OutsideChange{"emptied", [] { writeBytes("Data.bvk", ""); },
                                    "a\r\nb\r\nc\r\n"},
                      OutsideChange{"replaced_by_another_file",
                                    [] {
                                        writeBytes("other", "z\n");
                                        fs::rename("other", "Data.bvk");
                                    },
                                    "c\r\nz\r\n"},
                      OutsideChange{"removed", [] { fs::remove("Data.bvk"); }, "a\r\nb\r\nc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sharing a folder with others

// A team's file, saved by another member of its group: it stays the group's, with its mode. The
// user is not its owner, so the owner changes; the owner's group can still read it.
TEST_F(Unprivileged, ATeamsFileKeepsItsGroupAndMode)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: making a file of another user's and group needs root";
    constexpr gid_t kTeam = 4242;
    writeBytes(data / "Data.bvk", "a\r\n");
    ASSERT_EQ(::chown((data / "Data.bvk").c_str(), 0, kTeam), 0);
    fs::permissions(data / "Data.bvk", fs::perms(0660));

    const Outcome outcome =
        run({"setpriv", "--reuid=" + std::to_string(kProbeUser),
             "--regid=" + std::to_string(kProbeGroup), "--groups=" + std::to_string(kTeam),
             probePath.string(), "load", "add=b", "save"},
            data);
    EXPECT_EQ(outcome.output, "ok\nok\n");
    struct stat status {};
    ASSERT_EQ(::stat((data / "Data.bvk").c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, kTeam);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    EXPECT_EQ(readBytes(data / "Data.bvk"), "a\r\nb\r\n");
}

// In a folder that others may write to, another user makes Data.bvk a link to a file of the
// user's: it is neither read nor written through.
TEST_F(Unprivileged, ALinkPlantedByAnotherUserIsNeitherLoadedNorWritten)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: planting a link as another user needs root";
    fs::permissions(data, fs::perms(01777));
    fs::create_directory(folder.path() / "victim");
    const fs::path victim = folder.path() / "victim" / "notes";
    writeBytes(victim, "b\na\n");
    handToProbeUser(victim);
    fs::create_symlink(victim, data / "Data.bvk");
    ASSERT_EQ(::lchown((data / "Data.bvk").c_str(), 4243, 4243), 0);

    EXPECT_EQ(probe({"load", "add=new", "save"}),
              "Cannot open file Data.bvk\nCannot create file Data.bvk\n");
    EXPECT_EQ(readBytes(victim), "b\na\n");
}

// The user's own link leads into a shared folder, where another user's link leads on to a file
// of the user's: that second hop is not followed, neither to read nor to write.
TEST_F(Unprivileged, AnotherUsersLinkIsNotFollowedAtALaterHop)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: planting a link as another user needs root";
    const fs::path shared = folder.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    fs::create_directory(folder.path() / "victim");
    const fs::path victim = folder.path() / "victim" / "notes.txt";
    writeBytes(victim, "b\na\n");
    handToProbeUser(victim);
    fs::create_symlink(victim, shared / "list");
    ASSERT_EQ(::lchown((shared / "list").c_str(), 4243, 4243), 0);
    fs::create_symlink(shared / "list", data / "Data.bvk");
    ASSERT_EQ(::lchown((data / "Data.bvk").c_str(), kProbeUser, kProbeGroup), 0);

    EXPECT_EQ(probe({"load", "add=new", "save"}),
              "Cannot open file Data.bvk\nCannot create file Data.bvk\n");
    EXPECT_EQ(readBytes(victim), "b\na\n");
}

// Each failed close of a file that could not be read keeps no further copy of it: kept once, it
// is the program's own to replace.
TEST_F(Unprivileged, FailedClosesOfAnUnreadableFileKeepItOnce)
{
    writeBytes(data / "Data.bvk", "kept\r\n");
    handToProbeUser(data / "Data.bvk");
    fs::permissions(data / "Data.bvk", fs::perms::none);

    EXPECT_EQ(probe({"load", "add=new", "save", "save", "save"}),
              "Cannot open file Data.bvk\nCannot create file Data.bvk\nCannot create file "
              "Data.bvk\nCannot create file Data.bvk\n");
    EXPECT_EQ(namesIn(data), (Names{"Data.bvk", "Data.bvk.unread"}));
}

// Another user's file that the user cannot read is no file of theirs to move aside, even in a
// folder they may write to.
TEST_F(Unprivileged, AnotherUsersUnreadableFileIsNotRenamedAside)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: making a file of another user's needs root";
    writeBytes(data / "Data.bvk", "root's\r\n");
    fs::permissions(data / "Data.bvk", fs::perms(0600));
    const ino_t before = inodeOf(data / "Data.bvk");

    EXPECT_EQ(probe({"load", "add=new", "save"}),
              "Cannot open file Data.bvk\nCannot create file Data.bvk\n");
    EXPECT_EQ(namesIn(data), Names{"Data.bvk"});
    EXPECT_EQ(inodeOf(data / "Data.bvk"), before);
}

// A 64 KB disk in a private mount namespace ("$1"), nearly filled, with "old line" in a file
// of the probe user's ("$3") in a folder that user cannot write: a save there rewrites in place.
constexpr char kFullDiskInPlaceSetup[] = R"(set -e
mount -t tmpfs -o size=64k lendlist-test "$1"
echo mounted
cd "$1"
chmod 777 .
mkdir data
printf 'old line\r\n' > data/Data.bvk
head -c 36864 /dev/zero > filler
chown "$3" data/Data.bvk filler
chmod 555 data
cd data
)";

// A failed rewrite in place (the disk filled) leaves the file cut off by our own write: once
// space is freed, the next save replaces it.
const std::string kFullDiskInPlaceScript =
    std::string(kFullDiskInPlaceSetup) +
    R"(setpriv --reuid="$3" --regid="$3" --clear-groups "$2" load many=1000 save remove=../filler save
cp Data.bvk "$4/Data.bvk"
)";

TEST_F(Unprivileged, AFailedRewriteInPlaceDoesNotStopTheNextSave)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: a full disk under a folder the user cannot write needs root";
    fs::create_directory(folder.path() / "disk");
    fs::create_directory(folder.path() / "after");
    const Outcome outcome = run({"unshare", "-m", "sh", "-c", kFullDiskInPlaceScript, "sh",
                                 (folder.path() / "disk").string(), probePath.string(),
                                 std::to_string(kProbeUser), (folder.path() / "after").string()},
                                folder.path());
    if (!outcome.output.starts_with("mounted\n"))
        GTEST_SKIP() << "NOT RUN: no private mount namespace with a tmpfs: " << outcome.output;
    EXPECT_EQ(outcome.output, "mounted\nok\nStream write error\nok\n");
    const std::string saved = readBytes(folder.path() / "after" / "Data.bvk");
    EXPECT_EQ(saved.size(), 1000 * 53 + 10u);
    EXPECT_TRUE(saved.ends_with("old line\r\n"));
}

// The disk is full before the rewrite in place begins: the file stays whole as it was, the list
// is in the rescue copy, and the next start tells where.
const std::string kFullDiskBeforeInPlaceScript =
    std::string(kFullDiskInPlaceSetup) +
    R"(setpriv --reuid="$3" --regid="$3" --clear-groups env LD_PRELOAD="$5" LENDLIST_FAULT="$6" \
    ASAN_OPTIONS=verify_asan_link_order=0 "$2" load many=1000 save
cp Data.bvk "$4/Data.bvk"
setpriv --reuid="$3" --regid="$3" --clear-groups "$2" load
)";

class FullDiskInPlace : public Unprivileged, public ::testing::WithParamInterface<const char*> {};

// Where the file system takes fallocate, and where it does not (the free room is looked at).
TEST_P(FullDiskInPlace, LeavesTheFileWholeAndTheNextStartTellsOfTheRescueCopy)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "NOT RUN: a full disk under a folder the user cannot write needs root";
    writeBytes(state / "probe", "");
    if (::setxattr((state / "probe").c_str(), "user.test", "x", 1, 0) != 0)
        GTEST_SKIP() << "NOT RUN: the state folder's file system keeps no attributes of users";
    fs::remove(state / "probe");
    fs::create_directory(folder.path() / "disk");
    fs::create_directory(folder.path() / "after");
    const Outcome outcome =
        run({"unshare", "-m", "sh", "-c", kFullDiskBeforeInPlaceScript, "sh",
             (folder.path() / "disk").string(), probePath.string(), std::to_string(kProbeUser),
             (folder.path() / "after").string(), faultsPath.string(), GetParam()},
            folder.path());
    if (!outcome.output.starts_with("mounted\n"))
        GTEST_SKIP() << "NOT RUN: no private mount namespace with a tmpfs: " << outcome.output;
    EXPECT_EQ(readBytes(folder.path() / "after" / "Data.bvk"), "old line\r\n");
    const std::string told = "mounted\nok\nStream write error\nok\nwarning: A rescue copy of the "
                             "list newer than Data.bvk is kept as " +
                             (state / "lendlist" / "Data.bvk.rescue-").string();
    EXPECT_TRUE(outcome.output.starts_with(told)) << outcome.output;
    ASSERT_EQ(namesIn(state / "lendlist").size(), 1u);
    EXPECT_EQ(fs::file_size(state / "lendlist" / *namesIn(state / "lendlist").begin()),
              1000 * 53 + 10u);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FullDiskInPlace, ::testing::Values("", "no-fallocate"),
                         [](const auto& info) {
                             return std::string(*info.param ? "without_fallocate"
                                                            : "with_fallocate");
                         });

// Where the file system takes no locks (NFS without its lock manager), saving goes on without.
TEST_F(Unprivileged, WithoutLocksTheSaveWorksAndLeavesNoTemporaries)
{
    writeBytes(data / "Data.bvk", "a\r\n");
    handToProbeUser(data / "Data.bvk");
    const Outcome outcome = run({"env", std::string("LD_PRELOAD=") + FLOCK_REFUSED,
                                 "ASAN_OPTIONS=verify_asan_link_order=0", probePath.string(),
                                 "load", "add=b", "save", "add=c", "save"},
                                data);
    EXPECT_EQ(outcome.output, "ok\nok\nok\n");
    EXPECT_EQ(namesIn(data), Names{"Data.bvk"});
    EXPECT_EQ(readBytes(data / "Data.bvk"), "a\r\nb\r\nc\r\n");
}

// Another writer's rename lands after the save's last look and just before its own rename: the
// save sees what it put there and merges it, instead of replacing it unseen.
TEST_F(Unprivileged, AWriterBetweenTheLastLookAndTheRenameIsMerged)
{
    writeBytes(data / "Data.bvk", "a\r\n");
    handToProbeUser(data / "Data.bvk");
    const Outcome outcome =
        run({"env", std::string("LD_PRELOAD=") + WRITER_IN_THE_WINDOW,
             "ASAN_OPTIONS=verify_asan_link_order=0", "WRITER_TEXT=a\r\ntheirs\r\n",
             probePath.string(), "load", "add=ours", "save"},
            data);
    EXPECT_EQ(outcome.output, "ok\nok\n");
    EXPECT_EQ(readBytes(data / "Data.bvk"), "a\r\nours\r\ntheirs\r\n");
    EXPECT_EQ(namesIn(data), Names{"Data.bvk"});
}

// ---------------------------------------------------------------------------------------------
// A disk that fails a call of the save

struct FailingCall {
    const char* name;
    const char* fault;  // see faults_injected.cpp
    std::string output; // of load, add, save
    std::string afterSave;
    friend void PrintTo(const FailingCall& c, std::ostream* out) { *out << c.name; }
};

class FailingDisk : public ::testing::TestWithParam<FailingCall> {
protected:
    lendlist::testing::WorkingFolder folder;
};

// The save fails as a whole, says so and leaves nothing of its own beside the file. A rename
// that the folder's sync did not make durable may be undone by a power cut, so it is no save.
TEST_P(FailingDisk, FailsTheSaveAndLeavesNoTemporary)
{
    writeBytes("Data.bvk", "a\r\n");
    const Outcome outcome =
        run({"env", std::string("LD_PRELOAD=") + FAULTS_INJECTED,
             std::string("LENDLIST_FAULT=") + GetParam().fault,
             "ASAN_OPTIONS=verify_asan_link_order=0", STORE_PROBE, "load", "add=b", "save"},
            folder.path());
    EXPECT_EQ(outcome.output, GetParam().output) << describeStatus(outcome.status);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
    EXPECT_EQ(readBytes("Data.bvk"), GetParam().afterSave);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingDisk,
    ::testing::Values(FailingCall{"status_of_the_new_temporary", "fstat-temporary",
                                  "ok\nCannot create file Data.bvk\n", "a\r\n"},
                      FailingCall{"sync_of_the_folder_after_the_rename", "fsync-folder",
                                  "ok\nStream write error\n", "a\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Group read-only, one other user read and write, in the kernel's form: the mode's group bits
// show the mask, read and write.
TEST(AclNotCarried, NarrowsTheGroupToWhatTheAclGaveIt)
{
    lendlist::testing::WorkingFolder folder;
    writeBytes("Data.bvk", "a\r\n");
    const std::uint32_t acl[] = {2,          0x00060001, 0xFFFFFFFF, 0x00060002,
                                 4243,       0x00040004, 0xFFFFFFFF, 0x00060010,
                                 0xFFFFFFFF, 0x00040020, 0xFFFFFFFF};
    if (::setxattr("Data.bvk", "system.posix_acl_access", acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "NOT RUN: the test folder's file system keeps no ACLs";
    const Outcome outcome =
        run({"env", std::string("LD_PRELOAD=") + FAULTS_INJECTED, "LENDLIST_FAULT=acl-refused",
             "ASAN_OPTIONS=verify_asan_link_order=0", STORE_PROBE, "load", "add=b", "save"},
            folder.path());
    EXPECT_EQ(outcome.output, "ok\nok\n");
    struct stat status {};
    ASSERT_EQ(::stat("Data.bvk", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "access widened";
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");
}

// ---------------------------------------------------------------------------------------------
// A save that never finished

TEST(KilledSave, LeavesARecognisableTemporaryThatTheNextLoadRemoves)
{
    lendlist::testing::WorkingFolder folder;
    writeBytes("Data.bvk", "old line\r\n");
    EntryList list{Collation("")};
    DataFile file;
    file.load(list);
    for (int n = 0; n < 1000; ++n)
        list.addLine(buildEntryLine("object " + std::to_string(n), "name"));

    // The first write beyond the limit kills the saving process, as a power cut or SIGKILL
    // would: the temporary file stays behind.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit fileSize{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        try {
            file.save(list);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << describeStatus(status);
    Names left = namesIn(".");
    ASSERT_EQ(left.size(), 2u);
    const std::string temporary = *std::next(left.begin());
    EXPECT_TRUE(temporary.starts_with("Data.bvk.saving-" + std::to_string(child) + "-"))
        << temporary;

    EntryList again{Collation("")};
    DataFile().load(again);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
    EXPECT_EQ(readBytes("Data.bvk"), "old line\r\n");
}

// ---------------------------------------------------------------------------------------------
// Memory running out during the load

struct BigFile {
    const char* name;
    void (*make)();
    std::string (*savedAfterNew)(); // what the save writes after the line added
    friend void PrintTo(const BigFile& c, std::ostream* out) { *out << c.name; }
};

class OutOfMemory : public ::testing::TestWithParam<BigFile> {
protected:
    lendlist::testing::WorkingFolder folder;
};

// The list then never held the whole file: the lines it could not take stay in the file, after
// the list's own, so that nothing is lost and the next start shows them all where memory allows.
TEST_P(OutOfMemory, ShowsTheListsMessageAndKeepsEveryLineInTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "NOT RUN under AddressSanitizer, which cannot run under an address-space "
                    "limit";
#endif
    GetParam().make();
    const Outcome outcome =
        run({STORE_PROBE, "memory=128", "load", "add=new", "save", "add=more", "save"}, ".");
    EXPECT_EQ(outcome.output, "Unable to insert a line\nok\nok\n")
        << describeStatus(outcome.status);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
    EXPECT_TRUE(sameBytes(readBytes("Data.bvk"), "more\r\nnew\r\n" + GetParam().savedAfterNew()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutOfMemory,
    ::testing::Values(
        // Its holes read as NULs, where the text ends.
        BigFile{"read_buffer_of_a_sparse_64_gib_file",
                [] {
                    writeBytes("Data.bvk", "kept\r\nlines\n");
                    fs::resize_file("Data.bvk", std::uintmax_t{64} << 30);
                },
                [] { return std::string("kept\r\nlines\n"); }},
        BigFile{"lines_of_a_16_mib_file",
                [] { writeBytes("Data.bvk", "a\r\n" + std::string(16 << 20, '\n') + "z"); },
                [] { return "a\r\n" + std::string(16 << 20, '\n') + "z"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes free for the taking: memory the kernel counts as available, and room on the disk
// of `folder`.
std::uint64_t availableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string field;
    std::uint64_t kilobytes = 0;
    while (info >> field)
        if (field == "MemAvailable:" && info >> kilobytes)
            break;
    return kilobytes * 1024;
}

// A line of 4 GiB and more cannot be held by the list: the load says so, and the save writes it
// back whole after the list's lines, as it was, never cut. A long test: it writes and reads
// some 8 GiB, and runs only where memory and disk allow.
TEST(LongestLine, ALineOf4GiBOrMoreStaysInTheFileWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "NOT RUN under AddressSanitizer: a 4 GiB read takes too long there";
#endif
    lendlist::testing::WorkingFolder folder;
    constexpr std::uint64_t kLine = (std::uint64_t{1} << 32) + 1;
    constexpr std::uint64_t kNeeded = std::uint64_t{12} << 30;
    if (availableMemory() < kNeeded || fs::space(folder.path()).available < kNeeded)
        GTEST_SKIP() << "NOT RUN: a 4 GiB line needs 12 GiB of memory and of disk to spare";
    {
        std::ofstream out("Data.bvk", std::ios::binary);
        out << "b\r\n";
        const std::string piece(std::size_t{1} << 20, 'x');
        for (std::uint64_t done = 0; done < kLine; done += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(
                                        std::min<std::uint64_t>(piece.size(), kLine - done)));
        out << "\r\nlast\r\n";
    }
    const Outcome outcome = run({STORE_PROBE, "load", "add=a", "save"}, folder.path());
    EXPECT_EQ(outcome.output, "Unable to insert a line\nok\n") << describeStatus(outcome.status);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
    EXPECT_EQ(fs::file_size("Data.bvk"), 6 + kLine + 8);
    std::ifstream saved("Data.bvk", std::ios::binary);
    std::string head(7, '\0');
    saved.read(head.data(), 7);
    EXPECT_EQ(head, "a\r\nb\r\nx");
    saved.seekg(static_cast<std::streamoff>(6 + kLine - 1));
    std::string tail(9, '\0');
    saved.read(tail.data(), 9);
    EXPECT_EQ(tail, "x\r\nlast\r\n");
}

} // namespace
