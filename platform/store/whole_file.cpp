#include "platform/store/whole_file.h"

#include "common/translation.h"
#include "platform/store/store_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace layer::store {

WholeFile ReadWholeTextFile(const std::string& path) {
    FileContents contents = ReadWholeFile(path);
    WholeFile file{contents.status, std::move(contents.bytes), std::move(contents.failure)};
    // Not text: a file of some other kind in its place, which a write would destroy.
    if (file.status == FileContents::Status::Read && file.bytes.find('\0') != std::string::npos) {
        file.status = FileContents::Status::Failed;
        file.bytes.clear();
        file.failure = Tr("it holds a NUL byte, so it is not a text file");
    }
    return file;
}

std::optional<std::string> WriteWholeTextFile(const std::string& path, std::string_view bytes) {
    const auto reason = [](const char* what) {
        return std::string(what) + ": " + std::strerror(errno);
    };
    // Asked before anything is made beside it.
    if (WholeFile now = ReadWholeTextFile(path); now.status == FileContents::Status::Failed)
        return std::move(now.failure);
    if (!MakeFolders(path.substr(0, path.rfind('/'))))
        return reason(Tr("its folder could not be made"));
    errno = 0;
    const ExclusiveLock lock(path + ".lock", LOCK_WAIT);
    if (!lock.IsHeld()) {
        if (errno == EWOULDBLOCK) {
            const auto seconds = static_cast<unsigned long>(
                std::chrono::duration_cast<std::chrono::seconds>(LOCK_WAIT).count());
            return Format(TrPlural("another program held its lock for over %lu second",
                                   "another program held its lock for over %lu seconds", seconds),
                          seconds);
        }
        return reason(Tr("its lock file could not be made"));
    }
    // Under the lock: what another copy of the program may have put there meanwhile.
    WholeFile now = ReadWholeTextFile(path);
    if (now.status == FileContents::Status::Failed)
        return std::move(now.failure);
    // A write of what is there already leaves the file, its time and its inode as they were.
    if (now.status == FileContents::Status::Read && now.bytes == bytes)
        return std::nullopt;
    if (!ReplaceFile(path, bytes))
        return reason(Tr("it could not be written"));
    return std::nullopt;
}

} // namespace layer::store
