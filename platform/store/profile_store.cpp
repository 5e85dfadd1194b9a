#include "platform/store/profile_store.h"

#include "platform/store/reg_format.h"
#include "platform/store/store_file.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

using layer::store::Document;
using layer::store::FileContents;
using std::chrono::milliseconds;

struct Location {
    std::string folder;
    std::string file;
    std::string lock;
};

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

// The per-user configuration folder. A relative XDG_CONFIG_HOME is ignored, as the XDG rules
// say, so the settings never depend on the current folder.
std::string ConfigBase() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(xdg))
        base = xdg;
    else if (const std::string home = HomeFolder(); !home.empty())
        base = home + "/.config";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

// A maker or application name becomes one folder or file name, never a path of its own.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A section name has to fit on its header line.
bool IsSectionName(std::string_view section) {
    return !section.empty() && section.find_first_of("\r\n") == std::string_view::npos;
}

// Under the lock: re-reads the file, applies the change and replaces the file when the change
// altered it. The document as it now stands, or nothing when the file could not be read or
// written (it is then as it was). lockWait is how long to wait for another writer; once a wait
// has run out it becomes zero, so that the writes that follow (the several saves at exit) fail
// at once instead of each waiting in turn, until a write gets the lock again.
std::optional<Document> Update(const Location& location,
                               const std::function<void(Document&)>& change,
                               milliseconds& lockWait) {
    if (!layer::store::MakeFolders(location.folder))
        return std::nullopt;
    const layer::store::ExclusiveLock lock(location.lock, lockWait);
    if (!lock.IsHeld()) {
        lockWait = milliseconds(0);
        return std::nullopt;
    }
    lockWait = layer::store::LOCK_WAIT;
    FileContents contents = layer::store::ReadWholeFile(location.file);
    if (contents.status == FileContents::Status::Failed)
        return std::nullopt;
    const bool exists = contents.status == FileContents::Status::Read;
    Document document = Document::Parse(std::move(contents.bytes));
    change(document);
    // A file is replaced only to change it: a write of what is there already leaves the file,
    // its time and its inode as they were.
    if (exists && !document.IsChanged())
        return document;
    if (!layer::store::ReplaceFile(location.file, document.Bytes()))
        return std::nullopt;
    return document;
}

// Four bytes at most, least significant first, missing high bytes zero.
std::optional<unsigned> DataAsNumber(const layer::store::Value& value) {
    std::string data = value.data;
    if (value.type == layer::store::ValueType::Malformed)
        return std::nullopt;
    if (value.type == layer::store::ValueType::String)
        data += '\0'; // a string's data includes its terminating NUL
    if (data.size() > 4)
        return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        number = number << 8 | static_cast<unsigned char>(data[i]);
    return number;
}

Location LocationOf(const std::string& file) {
    return Location{file.substr(0, file.rfind('/')), file, file + ".lock"};
}

// Reads the file and creates what is missing of the folders, the file and the section, as the
// registry creates keys on opening them. Nothing when the file cannot be read at all.
std::optional<Document> OpenSection(const std::string& file, std::string_view section,
                                    milliseconds& lockWait) {
    if (file.empty() || !IsSectionName(section))
        return std::nullopt;
    FileContents contents = layer::store::ReadWholeFile(file);
    if (contents.status == FileContents::Status::Failed)
        return std::nullopt;
    const bool exists = contents.status == FileContents::Status::Read;
    if (exists) {
        Document document = Document::Parse(std::move(contents.bytes));
        if (document.HasSection(section))
            return document;
    }
    // Not kept meanwhile: the update reads the file again, and one copy at a time is enough.
    if (std::optional<Document> created = Update(
            LocationOf(file), [section](Document& document) { document.AddSection(section); },
            lockWait))
        return created;
    // A folder that cannot be written still gives the values that are there, read once more.
    if (!exists)
        return std::nullopt;
    contents = layer::store::ReadWholeFile(file);
    if (contents.status != FileContents::Status::Read)
        return std::nullopt;
    return Document::Parse(std::move(contents.bytes));
}

} // namespace

namespace layer::store {

ProfileStore::ProfileStore(std::string maker, std::string application)
    : m_maker(std::move(maker)), m_application(std::move(application)),
      m_lockWait(layer::store::LOCK_WAIT) {}

std::string ProfileStore::FilePath() const {
    const std::string base = ConfigBase();
    if (base.empty() || !IsPlainName(m_maker) || !IsPlainName(m_application))
        return {};
    return base + "/" + m_maker + "/" + m_application + ".reg";
}

unsigned ProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                     int nDefault) const {
    const unsigned fallback = static_cast<unsigned>(nDefault);
    const std::optional<Document> document = OpenSection(FilePath(), section, m_lockWait);
    if (!document)
        return fallback;
    const std::optional<layer::store::Value> value = document->Find(section, entry);
    if (!value)
        return fallback;
    return DataAsNumber(*value).value_or(fallback);
}

bool ProfileStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                   int nValue) const {
    const std::string file = FilePath();
    if (file.empty() || !IsSectionName(section))
        return false;
    return Update(
               LocationOf(file),
               [&](Document& document) {
                   document.SetDword(section, entry, static_cast<std::uint32_t>(nValue));
               },
               m_lockWait)
        .has_value();
}

ProfileStore::StringLookup ProfileStore::LookUpString(std::string_view section,
                                                      std::string_view entry) const {
    using Status = StringLookup::Status;
    const std::string file = FilePath();
    if (file.empty())
        return {
            Status::Unreadable, {}, "neither XDG_CONFIG_HOME nor HOME names a folder to look in"};
    FileContents contents = layer::store::ReadWholeFile(file);
    if (contents.status == FileContents::Status::Missing)
        return {};
    // A link whose file has gone is a DefaultKey that was meant to be there.
    if (contents.status == FileContents::Status::Failed ||
        contents.status == FileContents::Status::DanglingLink)
        return {Status::Unreadable, {}, file + ": " + contents.failure};
    const Document document = Document::Parse(std::move(contents.bytes));
    const std::optional<layer::store::Value> value = document.Find(section, entry);
    if (!value)
        return {};
    if (value->type == layer::store::ValueType::String)
        return {Status::Found, value->data, {}};
    const std::string line =
        file + ", line " + std::to_string(document.LineNumberOf(section, entry).value_or(0)) + ": ";
    return {Status::Unreadable,
            {},
            line + (value->type == layer::store::ValueType::Malformed ? "malformed value"
                                                                      : "not a text value")};
}

std::optional<unsigned> ProfileStore::LookUpInt(std::string_view section,
                                                std::string_view entry) const {
    const std::string file = FilePath();
    if (file.empty())
        return std::nullopt;
    FileContents contents = layer::store::ReadWholeFile(file);
    if (contents.status != FileContents::Status::Read)
        return std::nullopt;
    const std::optional<layer::store::Value> value =
        Document::Parse(std::move(contents.bytes)).Find(section, entry);
    return value ? DataAsNumber(*value) : std::nullopt;
}

std::string ProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                           std::string_view defaultText) const {
    const std::optional<Document> document = OpenSection(FilePath(), section, m_lockWait);
    if (!document)
        return std::string(defaultText);
    const std::optional<layer::store::Value> value = document->Find(section, entry);
    if (!value || value->type != layer::store::ValueType::String)
        return std::string(defaultText);
    return value->data;
}

} // namespace layer::store
