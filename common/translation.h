// The program's texts in the user's language, through gettext (glibc's libintl): the window,
// its layer and hushpad-cli all show their texts through these, from one catalog per language
// (po/LANGUAGE.po, built into LANGUAGE/LC_MESSAGES/hushpad.mo). Free of the toolkit, so the
// filter, the resource tables and the layer share it.
#pragma once

#include <string>

// Marks a text for the catalog where it stands as data (a template, a table of menu items):
// whoever shows it translates it then, with Tr.
#define N_(text) text

// The text in the user's language, or the text itself when the catalog has none (also the
// empty text, which gettext would answer with the catalog's header).
const char* Tr(const char* text) __attribute__((format_arg(1)));
// The text for count things, in the form the language uses for that count.
const char* TrPlural(const char* one, const char* many, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));
// A text that a language may need to say otherwise in another place: told apart by context.
const char* TrIn(const char* context, const char* text) __attribute__((format_arg(2)));

// printf's format with the values put in. A translated format may take them in another order
// (%2$s before %1$s); msgfmt checks that it takes the same ones.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Takes the language from the environment as gettext does (LANGUAGE, then LC_ALL, LC_MESSAGES,
// LANG; none, or one without a catalog, leaves the texts as written) and finds the catalogs:
// in catalogFolder when given, else beside the program in a build (locale/ next to it), else
// where the installation keeps them (share/locale, reached from the program's own folder, so
// an installation under any prefix finds its own).
void StartTranslations(const char* catalogFolder = nullptr);

// The language of the catalog in use ("de", "pt_BR"), or empty while texts show as written.
std::string TranslationLanguage();

// The number with the language's separator of thousands: 10,000 or 10.000.
std::string WithThousands(long long number);
