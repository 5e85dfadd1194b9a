#include "platform/store/store_file.h"

#include "common/translation.h"
#include "platform/store/posix_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer::store {

namespace {

struct Owner {
    uid_t uid;
    gid_t gid;
};

std::atomic<unsigned> g_reads{0};
std::atomic<unsigned> g_replacements{0};

FileIdentity IdentityFrom(const struct stat& info) {
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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
        if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
            errno = length < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A rename asks only the folder. A file its owner made read-only (or one on a read-only mount)
// must stay as it is, as a registry key without write access would. Root passes the access
// check whatever the mode, so the write bits are asked as well.
bool MayReplace(const std::string& path, const struct stat& info) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whom a new file or folder in that folder should belong to: the folder's owner when this
// process is root, who would otherwise take another user's settings from them; nothing to
// change for anyone else, whose files are theirs.
std::optional<Owner> OwnerForNewEntryIn(const std::string& folder) {
    struct stat info {};
    if (::geteuid() != 0 || ::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    return Owner{info.st_uid, info.st_gid};
}

// Gives the open file that owner unless it has it already. Only root may give a file away;
// anyone may pick one of their own groups.
bool GiveTo(int fd, const std::optional<Owner>& owner) {
    struct stat info {};
    if (!owner ||
        (::fstat(fd, &info) == 0 && info.st_uid == owner->uid && info.st_gid == owner->gid))
        return true;
    return ::fchown(fd, owner->uid, owner->gid) == 0;
}

// The owner goes first: a change of owner may clear mode bits.
bool WriteTemporary(const std::string& tempPath, std::string_view bytes, mode_t mode,
                    const std::optional<Owner>& owner) {
    FileDescriptor file(
        ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0 || !GiveTo(file.Get(), owner) || ::fchmod(file.Get(), mode) != 0)
        return false;
    if (const int error = WriteAll(file.Get(), bytes); error != 0) {
        errno = error;
        return false;
    }
    return ::fsync(file.Get()) == 0 && file.Close();
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return IdentityFrom(info);
}

FileTraffic Traffic() {
    return FileTraffic{g_reads.load(), g_replacements.load()};
}

FileContents ReadWholeFile(const std::string& path) {
    ++g_reads;
    FileContents contents;
    const auto fail = [&contents](std::string failure) {
        contents.failure = std::move(failure);
        return contents;
    };
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        if (error != ENOENT)
            return fail(std::strerror(error));
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            contents.status = FileContents::Status::Missing;
            return fail(std::strerror(error));
        }
        const std::optional<std::string> target = FinalTarget(path);
        return fail(target
                        ? Format(Tr("a symbolic link to %s, which does not exist"), target->c_str())
                        : std::string(Tr("a symbolic link to a file that does not exist")));
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(Tr("not a regular file"));
    const std::string tooLarge =
        Format(Tr("larger than %lld MiB"), static_cast<long long>(MAX_FILE_SIZE >> 20));
    if (info.st_size > MAX_FILE_SIZE)
        return fail(tooLarge);
    // The size can grow between fstat and the last read.
    ReadAllResult read = ReadAll(file.Get(), static_cast<std::size_t>(MAX_FILE_SIZE));
    if (read.error != 0)
        return fail(std::strerror(read.error));
    if (read.tooLarge)
        return fail(tooLarge);
    contents.bytes = std::move(read.bytes);
    // The identity as it was when reading began: a write meanwhile makes it differ from the
    // file's next time, and the file is read again then.
    contents.identity = IdentityFrom(info);
    contents.status = FileContents::Status::Read;
    return contents;
}

bool MakeFolders(const std::string& path) {
    const auto make = [](const std::string& folder) {
        const std::optional<Owner> owner = OwnerForNewEntryIn(FolderOf(folder));
        // A folder that cannot be handed to the owner of the one it is in would leave root's
        // folder in the user's home: it goes again, and nothing is saved this time, as with a
        // file whose owner cannot be set.
        if (::mkdir(folder.c_str(), 0700) == 0 && owner &&
            ::lchown(folder.c_str(), owner->uid, owner->gid) != 0)
            ::rmdir(folder.c_str());
    };
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        make(path.substr(0, slash));
    make(path);
    return IsFolder(path);
}

// Waiting in short naps rather than in flock itself keeps the wait bounded without a timer
// signal; the naps stay short so that a writer that is merely busy is not outwaited for long.
ExclusiveLock::ExclusiveLock(const std::string& lockPath, std::chrono::milliseconds wait)
    : m_file(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (m_file.Get() < 0)
        return;
    // The lock file stays; left to root, it would shut the user out of every later write.
    if (!GiveTo(m_file.Get(), OwnerForNewEntryIn(FolderOf(lockPath)))) {
        m_file.Close();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds nap(1);
    while (::flock(m_file.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const Clock::time_point now = Clock::now();
        if ((error != EWOULDBLOCK && error != EINTR) || now >= deadline) {
            m_file.Close();
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
        nap = std::min(2 * nap, std::chrono::milliseconds(10));
    }
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(MAX_FILE_SIZE)) {
        errno = EFBIG;
        return false;
    }
    const std::optional<std::string> target = FinalTarget(path);
    if (!target)
        return false;
    struct stat info {};
    const bool exists = ::stat(target->c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !MayReplace(*target, info))
        return false;
    // A new file may come to hold a key, so only its owner may read it.
    const mode_t mode = exists ? info.st_mode & 07777 : 0600;
    const std::optional<Owner> owner = exists ? std::optional(Owner{info.st_uid, info.st_gid})
                                              : OwnerForNewEntryIn(FolderOf(*target));
    // A temporary file left by a writer that was killed is removed here, under the lock.
    const std::string tempPath = *target + ".tmp";
    ::unlink(tempPath.c_str());
    if (!WriteTemporary(tempPath, bytes, mode, owner) ||
        ::rename(tempPath.c_str(), target->c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        errno = error;
        return false;
    }
    ++g_replacements;
    // The new file is in place; flushing the folder makes the rename itself survive a power
    // loss. Some filesystems cannot flush a folder, which changes nothing about the write.
    FileDescriptor folder(::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return true;
}

} // namespace layer::store
