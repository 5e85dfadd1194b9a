// The file operations under the settings store: reading a whole file, creating folders, the
// writers' lock and the replacement that a crash cannot tear.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace storefile {

// A settings file larger than this is not one the program wrote or a person typed; it is left
// alone rather than read into memory on every call.
inline constexpr off_t MAX_FILE_SIZE = 16 * 1024 * 1024;

struct FileContents {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Failed;
    std::string bytes;
    mode_t mode = 0;
    std::string failure; // why it could not be read, when it failed
};

// Anything but a regular file (a FIFO, a device, a folder) fails at once, without waiting for
// a writer or reading without end.
FileContents ReadWholeFile(const std::string& path);

// Creates the folder and every missing folder above it, each private to the user (0700).
// True when the folder exists afterwards.
bool MakeFolders(const std::string& path);

// An exclusive lock on a lock file that stays in place. The kernel releases it when the holder
// closes it or dies, so a killed copy of the program never blocks the next writer.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::string& lockPath);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Replaces the file with bytes: a temporary file beside it is written, flushed to disk, given
// the mode and renamed over it, and the folder is flushed. At every moment the file is either
// the old one or the new one. A symbolic link stays and its final target is replaced, in the
// target's folder. A file that may not be written is left as it is. False, with the old file
// untouched, when it could not be done. The caller holds the lock, which also guards the fixed
// temporary name.
bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode);

} // namespace storefile
