#include "platform/store/store_file.h"

#include "platform/store/posix_io.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storefile {

namespace {

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now, reporting the error that close can be the first to see on some filesystems.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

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
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            contents.status = FileContents::Status::Missing;
        return contents;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MAX_FILE_SIZE)
        return contents;
    // The size can grow between fstat and the last read.
    posixio::ReadAllResult read =
        posixio::ReadAll(file.Get(), static_cast<std::size_t>(MAX_FILE_SIZE));
    if (read.error != 0 || read.tooLarge)
        return contents;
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
    // A temporary file left by a writer that was killed is removed here, under the lock.
    const std::string tempPath = path + ".tmp";
    ::unlink(tempPath.c_str());
    if (!WriteTemporary(tempPath, bytes, mode) || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // The new file is in place; flushing the folder makes the rename itself survive a power
    // loss. Some filesystems cannot flush a folder, which changes nothing about the write.
    FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return true;
}

} // namespace storefile
