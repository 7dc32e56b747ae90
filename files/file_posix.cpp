/*
 * Saves bytes on POSIX systems in two steps: they go to a newly created file and are flushed, then
 * that file is renamed over the target. Run in that order, the target name holds either the old
 * content or the whole new one. Failures go through one helper that wraps errno in a FileError, in
 * the category that the disk-full test looks for.
 */
#include "files/file_io.h"
#include "files/file_platform.h"
#include "text/unicode.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace files::platform {
namespace fs = std::filesystem;

bool is_out_of_space(std::error_code code)
{
    return code.category() == std::generic_category() &&
           (code.value() == ENOSPC || code.value() == EDQUOT);
}

namespace {

[[noreturn]] void fail(int err, const fs::path& shown)
{
    // A write that returns 0 sets no errno, so 0 becomes EIO; otherwise the error would carry a
    // code that means success.
    const std::error_code ec(err != 0 ? err : EIO, std::generic_category());
    throw FileError(ec.message() + ": '" + text::path_to_utf8(shown) + "'", ec);
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over and leaves -1, so the destructor does not close the same number
    // again.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

bool write_new_file_durably(const fs::path& path, std::string_view bytes, const fs::path& shown)
{
    // O_EXCL makes the test for an existing file and the creation one step, so two writers cannot
    // both get the name.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno == EEXIST)
        return false;
    if (fd.get() < 0)
        fail(errno, shown);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(errno, shown);
        // A write may take only part: of 10 bytes with 4 taken, the next round sends the last 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd.get()) != 0)
        fail(errno, shown);
    // Closed by hand because close can still report a failed write, which the destructor would
    // drop.
    if (::close(fd.release()) != 0)
        fail(errno, shown);
    return true;
}

void replace_file(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail(errno, to);
    // The rename lives in the folder: flush it too, or a power cut may bring back the old file.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    // For a bare name such as "out.srt" this opens ".". The new file is already in place, so a
    // folder that cannot be opened is not reported as a failed replacement.
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        (void)::fsync(dir.get());
}

unsigned long current_process_id()
{
    return static_cast<unsigned long>(::getpid());
}

bool process_is_running(unsigned long pid)
{
    // Signal 0 delivers nothing and only tests the id; EPERM means the process exists but belongs
    // to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace files::platform
