#include "platform/store/profile_store.h"

#include "common/translation.h"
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

} // namespace

namespace layer::store {

ProfileStore::ProfileStore(std::string maker, std::string application)
    : m_maker(std::move(maker)), m_application(std::move(application)),
      m_lockWait(layer::store::LOCK_WAIT) {}

std::string ProfileStore::FilePath() const {
    return FileBeside(".reg");
}

std::string ProfileStore::FileBeside(std::string_view extension) const {
    const std::string base = ConfigBase();
    if (base.empty() || !IsPlainName(m_maker) || !IsPlainName(m_application))
        return {};
    return base + "/" + m_maker + "/" + m_application + std::string(extension);
}

ProfileStore::Reading ProfileStore::Current(const std::string& file) const {
    if (m_snapshot && m_snapshot->path == file && IdentityOf(file) == m_snapshot->identity)
        return {&m_snapshot->document, FileContents::Status::Read, {}};
    m_snapshot.reset();
    FileContents contents = layer::store::ReadWholeFile(file);
    if (contents.status != FileContents::Status::Read)
        return {nullptr, contents.status, std::move(contents.failure)};
    // No text a person writes holds a NUL: this is another kind of file (a registry export in
    // UTF-16, a link that leads to some program's data), and settings written into it would
    // damage it.
    if (contents.bytes.find('\0') != std::string::npos)
        return {nullptr, FileContents::Status::Failed,
                Tr("it holds a NUL byte, so it is not a settings file")};
    m_snapshot = Snapshot{file, contents.identity, Document::Parse(std::move(contents.bytes))};
    return {&m_snapshot->document, FileContents::Status::Read, {}};
}

// lockWait is how long to wait for another writer; once a wait has run out it becomes zero, so
// that the writes that follow fail at once instead of each waiting in turn, until a write gets
// the lock again.
const Document* ProfileStore::Update(const std::string& file,
                                     const std::function<void(Document&)>& change) const {
    // A file that cannot be read is left as it is, with nothing made beside it; it is asked
    // again under the lock.
    if (Current(file).status == FileContents::Status::Failed)
        return nullptr;
    const Location location = LocationOf(file);
    if (!layer::store::MakeFolders(location.folder))
        return nullptr;
    const layer::store::ExclusiveLock lock(location.lock, m_lockWait);
    if (!lock.IsHeld()) {
        m_lockWait = milliseconds(0);
        return nullptr;
    }
    m_lockWait = layer::store::LOCK_WAIT;
    // When another program has changed the file since the last read, it is read again and this
    // change goes on top of what it holds.
    const Reading now = Current(file);
    if (now.status == FileContents::Status::Failed)
        return nullptr;
    // The change is made on the snapshot's own document, so that the file is held once however
    // large it is; when the write fails, the snapshot is gone and the file is read again.
    const bool exists = now.document != nullptr;
    const FileIdentity identity = exists ? m_snapshot->identity : FileIdentity{};
    Document document = exists ? std::move(m_snapshot->document) : Document::Parse({});
    m_snapshot.reset();
    change(document);
    // A file is replaced only to change it: a write of what is there already leaves the file,
    // its time and its inode as they were.
    if (exists && !document.IsChanged()) {
        m_snapshot = Snapshot{file, identity, std::move(document)};
        return &m_snapshot->document;
    }
    if (!layer::store::ReplaceFile(file, document.Bytes()))
        return nullptr;
    // Under the lock, so no other copy of the program has replaced it since.
    const std::optional<FileIdentity> written = IdentityOf(file);
    if (!written)
        return nullptr;
    document.MarkWritten();
    m_snapshot = Snapshot{file, *written, std::move(document)};
    return &m_snapshot->document;
}

const Document* ProfileStore::OpenSection(std::string_view section) const {
    const std::string file = FilePath();
    if (file.empty() || !IsSectionName(section))
        return nullptr;
    const Reading now = Current(file);
    if (now.status == FileContents::Status::Failed)
        return nullptr;
    if (now.document && now.document->HasSection(section))
        return now.document;
    if (const Document* created =
            Update(file, [section](Document& document) { document.AddSection(section); }))
        return created;
    // A folder that cannot be written still gives the values that are there.
    return Current(file).document;
}

std::optional<layer::store::Value> ProfileStore::Find(std::string_view section,
                                                      std::string_view entry) const {
    const Document* document = OpenSection(section);
    if (m_held.empty())
        return document ? document->Find(section, entry) : std::nullopt;
    Document withHeld = document ? *document : Document::Parse({});
    for (const auto& change : m_held)
        change(withHeld);
    return withHeld.Find(section, entry);
}

unsigned ProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                     int nDefault) const {
    const unsigned fallback = static_cast<unsigned>(nDefault);
    const std::optional<layer::store::Value> value = Find(section, entry);
    if (!value)
        return fallback;
    return DataAsNumber(*value).value_or(fallback);
}

std::string ProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                           std::string_view defaultText) const {
    const std::optional<layer::store::Value> value = Find(section, entry);
    if (!value || value->type != layer::store::ValueType::String)
        return std::string(defaultText);
    return value->data;
}

bool ProfileStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                   int nValue) const {
    const std::string file = FilePath();
    if (file.empty() || !IsSectionName(section))
        return false;
    auto change = [section = std::string(section), entry = std::string(entry),
                   value = static_cast<std::uint32_t>(nValue)](Document& document) {
        document.SetDword(section, entry, value);
    };
    if (m_batchDepth > 0) {
        m_held.emplace_back(std::move(change));
        return true;
    }
    return Update(file, change) != nullptr;
}

void ProfileStore::BeginBatch() const {
    ++m_batchDepth;
}

bool ProfileStore::EndBatch() const {
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return true;
    std::vector<std::function<void(Document&)>> held = std::move(m_held);
    m_held.clear();
    if (held.empty())
        return true;
    const std::string file = FilePath();
    if (file.empty())
        return false;
    return Update(file, [&held](Document& document) {
               for (const auto& change : held)
                   change(document);
           }) != nullptr;
}

std::optional<std::string> ProfileStore::FileProblem() const {
    const std::string file = FilePath();
    if (file.empty())
        return std::nullopt;
    Reading now = Current(file);
    if (now.status != FileContents::Status::Failed)
        return std::nullopt;
    return std::move(now.failure);
}

ProfileStore::StringLookup ProfileStore::LookUpString(std::string_view section,
                                                      std::string_view entry) const {
    using Status = StringLookup::Status;
    const std::string file = FilePath();
    if (file.empty())
        return {Status::Unreadable,
                {},
                Tr("neither XDG_CONFIG_HOME nor HOME names a folder to look in")};
    const Reading now = Current(file);
    if (now.status == FileContents::Status::Failed)
        return {Status::Unreadable, {}, file + ": " + now.failure};
    const Document* document = now.document;
    if (!document)
        return {};
    const std::optional<layer::store::Value> value = document->Find(section, entry);
    if (!value)
        return {};
    if (value->type == layer::store::ValueType::String)
        return {Status::Found, value->data, {}};
    const auto lineNumber =
        static_cast<unsigned>(document->LineNumberOf(section, entry).value_or(0));
    const bool malformed = value->type == layer::store::ValueType::Malformed;
    // TRANSLATORS: %s is the settings file, %u the line's number.
    const char* format = Tr("%s, line %u: malformed value");
    if (!malformed)
        // TRANSLATORS: %s is the settings file, %u the line's number.
        format = Tr("%s, line %u: not a text value");
    return {Status::Unreadable, {}, Format(format, file.c_str(), lineNumber)};
}

std::optional<unsigned> ProfileStore::LookUpInt(std::string_view section,
                                                std::string_view entry) const {
    const std::string file = FilePath();
    if (file.empty())
        return std::nullopt;
    const Document* document = Current(file).document;
    if (!document)
        return std::nullopt;
    const std::optional<layer::store::Value> value = document->Find(section, entry);
    return value ? DataAsNumber(*value) : std::nullopt;
}

} // namespace layer::store
