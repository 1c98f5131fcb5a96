// The display-mode record in the runtime folder, written through the folder's descriptor.
#include "mode_record_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/mode_guard.hpp"

namespace glimmer::posix {

namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<PosixModeRecord> PosixModeRecord::ForDisplay(const char *display, std::string &why) {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        why = "no XDG_RUNTIME_DIR";
        return std::nullopt;
    }
    const int folder = ::open(runtime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        why = std::string("XDG_RUNTIME_DIR: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(folder);
        why = "XDG_RUNTIME_DIR is not the user's own private folder";
        return std::nullopt;
    }
    return PosixModeRecord(folder, ModeRecordName(display ? display : ""));
}

PosixModeRecord::~PosixModeRecord() {
    if (folder_ >= 0)
        ::close(folder_);
}

PosixModeRecord::PosixModeRecord(PosixModeRecord &&other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)) {
    other.folder_ = -1;
}

bool PosixModeRecord::Write(std::string_view text) {
    const std::string fresh = name_ + ".new";
    // A leftover of a run killed while writing; unlinking removes a link itself, never its target.
    ::unlinkat(folder_, fresh.c_str(), 0);
    const int fd = ::openat(folder_, fresh.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::renameat(folder_, fresh.c_str(), folder_, name_.c_str()) != 0) {
        ::unlinkat(folder_, fresh.c_str(), 0);
        return false;
    }
    return true;
}

std::optional<std::string> PosixModeRecord::Read() const {
    const int fd =
        ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= kLargestModeRecord) {
        text.emplace();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                text.reset();
            if (got <= 0 || text->size() > kLargestModeRecord)
                break;
            text->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

void PosixModeRecord::Remove() { ::unlinkat(folder_, name_.c_str(), 0); }

} // namespace glimmer::posix
