#include "common/translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char TEXT_DOMAIN[] = HUSHPAD_TEXT_DOMAIN;
// gettext's own separator of a context from its text in the catalog's keys.
constexpr char CONTEXT_END = '\004';

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder the running program lies in, with its trailing slash; empty when unknown.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string_view program(path, static_cast<std::size_t>(length));
    return std::string(program.substr(0, program.rfind('/') + 1));
}

std::string CatalogFolder() {
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        // A build keeps the catalogs it made beside its programs.
        if (IsFolder(folder + "locale"))
            return folder + "locale";
        if (IsFolder(folder + HUSHPAD_LOCALE_FROM_BINDIR))
            return folder + HUSHPAD_LOCALE_FROM_BINDIR;
    }
    return HUSHPAD_LOCALEDIR;
}

} // namespace

const char* Tr(const char* text) {
    if (!text || !*text)
        return text;
    return dgettext(TEXT_DOMAIN, text);
}

const char* TrPlural(const char* one, const char* many, unsigned long count) {
    return dngettext(TEXT_DOMAIN, one, many, count);
}

const char* TrIn(const char* context, const char* text) {
    const std::string key = std::string(context) + CONTEXT_END + text;
    const char* translated = dgettext(TEXT_DOMAIN, key.c_str());
    // Not in the catalog: gettext answers with the key itself, which lives only here.
    return translated == key.c_str() ? text : translated;
}

std::string Format(const char* format, ...) {
    va_list values;
    va_start(values, format);
    va_list measuring;
    va_copy(measuring, values);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, values);
    }
    va_end(values);
    return text;
}

void StartTranslations(const char* catalogFolder) {
    std::setlocale(LC_ALL, "");
    bindtextdomain(TEXT_DOMAIN, catalogFolder ? catalogFolder : CatalogFolder().c_str());
    // Whatever the locale's character set, the texts come out as UTF-8, as the program's own
    // strings are.
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

std::string TranslationLanguage() {
    // The catalog's header, which gettext gives for the empty text, names its language.
    static constexpr char HEADER_KEY[] = "";
    const std::string_view header = dgettext(TEXT_DOMAIN, HEADER_KEY);
    constexpr std::string_view FIELD = "\nLanguage: ";
    std::size_t at = header.starts_with(FIELD.substr(1)) ? 0 : header.find(FIELD);
    if (at == std::string_view::npos)
        return {};
    at += at == 0 ? FIELD.size() - 1 : FIELD.size();
    return std::string(header.substr(at, header.find('\n', at) - at));
}

std::string WithThousands(long long number) {
    const std::string digits = std::to_string(number < 0 ? -number : number);
    // TRANSLATORS: the separator of thousands in numbers, as in 10,000.
    const std::string separator = TrIn("thousands separator", ",");
    std::string grouped = number < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}
