#include "platform/store/store_file.h"

#include "platform/store/posix_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storefile {

using posixio::FileDescriptor;

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write replaces: the end of a chain of symbolic links, so that the links stay and
// the real file gets the change. Nothing for a loop or a link that cannot be read.
std::optional<std::string> FinalTarget(std::string path) {
    constexpr int MAX_LINKS = 40; // as many as the kernel follows
    for (int link = 0; link <= MAX_LINKS; ++link) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) == target.size())
            return std::nullopt;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return std::nullopt;
}

// A rename asks only the folder. A file its owner made read-only (or one on a read-only mount)
// must stay as it is, as a registry key without write access would.
bool MayReplace(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool WriteTemporary(const std::string& tempPath, std::string_view bytes, mode_t mode) {
    FileDescriptor file(
        ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0)
        return false;
    return ::fchmod(file.Get(), mode) == 0 && posixio::WriteAll(file.Get(), bytes) == 0 &&
           ::fsync(file.Get()) == 0 && file.Close();
}

} // namespace

FileContents ReadWholeFile(const std::string& path) {
    FileContents contents;
    const auto fail = [&contents](std::string failure) {
        contents.failure = std::move(failure);
        return contents;
    };
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            contents.status = FileContents::Status::Missing;
        return fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(MAX_FILE_SIZE >> 20) + " MiB";
    if (info.st_size > MAX_FILE_SIZE)
        return fail(tooLarge);
    // The size can grow between fstat and the last read.
    posixio::ReadAllResult read =
        posixio::ReadAll(file.Get(), static_cast<std::size_t>(MAX_FILE_SIZE));
    if (read.error != 0)
        return fail(std::strerror(read.error));
    if (read.tooLarge)
        return fail(tooLarge);
    contents.bytes = std::move(read.bytes);
    contents.status = FileContents::Status::Read;
    contents.mode = info.st_mode & 07777;
    return contents;
}

bool MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
    return IsFolder(path);
}

ExclusiveLock::ExclusiveLock(const std::string& lockPath) {
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ExclusiveLock::~ExclusiveLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode) {
    const std::optional<std::string> target = FinalTarget(path);
    if (!target || !MayReplace(*target))
        return false;
    // A temporary file left by a writer that was killed is removed here, under the lock.
    const std::string tempPath = *target + ".tmp";
    ::unlink(tempPath.c_str());
    if (!WriteTemporary(tempPath, bytes, mode) ||
        ::rename(tempPath.c_str(), target->c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // The new file is in place; flushing the folder makes the rename itself survive a power
    // loss. Some filesystems cannot flush a folder, which changes nothing about the write.
    FileDescriptor folder(::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return true;
}

} // namespace storefile
