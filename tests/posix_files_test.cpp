// The files that the Linux programs make for this user alone: the trace file and the instance
// lock's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "common/trace.hpp"
#include "private_file_posix.hpp"
#include "trace_file_posix.hpp"

namespace glimmer {
namespace {

class PosixFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/glimmerfall-posix-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_umask_ = umask(022);
        for (const char *name : {"GLIMMERFALL_TRACE", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"})
            if (const char *value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
    }
    void TearDown() override {
        umask(old_umask_);
        for (const auto &[name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static std::string Contents(const std::string &path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static mode_t Mode(const std::string &path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // Whether OpenTraceFile(path) comes back within a few seconds; tried in a child process, so
    // that an opening that waits for good cannot hold up the test.
    static bool OpeningReturns(const std::string &path) {
        const pid_t child = fork();
        if (child == 0) {
            std::FILE *file = posix::OpenTraceFile(path.c_str());
            _exit(file ? 1 : 0);
        }
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }

    std::string dir_;
    mode_t old_umask_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PosixFilesTest, TraceFileIsTheUsersAloneAndAppendedTo) {
    const std::string path = dir_ + "/trace";
    setenv("GLIMMERFALL_TRACE", path.c_str(), 1);
    for (const char *program : {"a", "b"}) {
        auto sink = TraceSinkFromEnvironment(posix::OpenTraceFile);
        ASSERT_NE(sink, nullptr);
        Trace(sink.get(), program).Event<"scene.builtin">();
    }
    EXPECT_EQ(Mode(path), 0600u) << "made for the user alone, whatever the umask";
    const std::string text = Contents(path);
    EXPECT_NE(text.find(" a scene.builtin\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" b scene.builtin\n"), std::string::npos) << text;

    // A file that is there already keeps its mode.
    const std::string shared = dir_ + "/shared-trace";
    std::ofstream(shared) << "earlier\n";
    ASSERT_EQ(chmod(shared.c_str(), 0644), 0);
    std::FILE *file = posix::OpenTraceFile(shared.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(Mode(shared), 0644u);
    EXPECT_EQ(Contents(shared), "earlier\n");
}

// A program started from the saver (the web browser from the dialog) does not get the file.
TEST_F(PosixFilesTest, TraceFileIsNotInheritedByProgramsStarted) {
    const std::string path = dir_ + "/trace";
    std::FILE *file = posix::OpenTraceFile(path.c_str());
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd);
    EXPECT_NE(std::system(probe.c_str()), 0) << "the shell started has descriptor " << fd;
    std::fclose(file);
}

TEST_F(PosixFilesTest, TraceFileIsOnlyARegularFileNeverWaitedFor) {
    const std::string fifo = dir_ + "/fifo", folder = dir_ + "/folder", link = dir_ + "/link",
                      target = dir_ + "/target";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(target) << "not a trace\n";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (const std::string &path : {fifo, folder, link, std::string("/dev/null")}) {
        if (!OpeningReturns(path)) {
            ADD_FAILURE() << path << ": the opening waits";
            continue;
        }
        std::FILE *file = posix::OpenTraceFile(path.c_str());
        EXPECT_EQ(file, nullptr) << path;
        if (file)
            std::fclose(file);
    }
    EXPECT_EQ(Contents(target), "not a trace\n");
}

// The lock lies in the user's runtime folder when it is private, else in a private folder of the
// program's in the user's cache folder; never in a folder that someone else made or can write to.
TEST_F(PosixFilesTest, InstanceLockLiesOnlyWhereOnlyTheUserCanWrite) {
    const std::string run = dir_ + "/run", open_run = dir_ + "/open-run", cache = dir_ + "/cache";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open_run.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_run.c_str(), 0777), 0);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    const std::string in_cache = cache + "/glimmerfall/glimmerfall-" + host + ".lock";

    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    EXPECT_EQ(posix::LockFilePath("glimmerfall"), run + "/glimmerfall.lock");
    for (const char *runtime : {"", "relative/run", "/nonexistent-folder", open_run.c_str()}) {
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        EXPECT_EQ(posix::LockFilePath("glimmerfall"), in_cache) << runtime;
        EXPECT_EQ(Mode(cache + "/glimmerfall"), 0700u) << runtime;
    }
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(posix::LockFilePath("glimmerfall"),
              dir_ + "/.cache/glimmerfall/glimmerfall-" + std::string(host) + ".lock");

    // A program folder of the user's own that others could write to is closed to them; a link in
    // its place, or a folder of another user's, is never used.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ASSERT_EQ(chmod((cache + "/glimmerfall").c_str(), 0777), 0);
    EXPECT_EQ(posix::LockFilePath("glimmerfall"), in_cache);
    EXPECT_EQ(Mode(cache + "/glimmerfall"), 0700u);
    ASSERT_EQ(std::system(("rm -rf '" + cache + "/glimmerfall'").c_str()), 0);
    ASSERT_EQ(symlink(run.c_str(), (cache + "/glimmerfall").c_str()), 0);
    EXPECT_EQ(posix::LockFilePath("glimmerfall"), "");
    if (geteuid() == 0) {
        ASSERT_EQ(unlink((cache + "/glimmerfall").c_str()), 0);
        ASSERT_EQ(mkdir((cache + "/glimmerfall").c_str(), 0700), 0);
        ASSERT_EQ(chown((cache + "/glimmerfall").c_str(), 65534, 65534), 0);
        EXPECT_EQ(posix::LockFilePath("glimmerfall"), "");
    }
}

TEST_F(PosixFilesTest, LockFileIsARegularFileOfTheUsersOwn) {
    const std::string path = dir_ + "/lock", fifo = dir_ + "/fifo", link = dir_ + "/link";
    const int fd = posix::OpenPrivateFile(path, O_RDWR, true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(posix::OpenPrivateFile(fifo, O_RDWR, true), -1);
    EXPECT_EQ(posix::OpenPrivateFile(link, O_RDWR, true), -1);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        EXPECT_EQ(posix::OpenPrivateFile(path, O_RDWR, true), -1) << "another user's file";
    }
}

} // namespace
} // namespace glimmer
