// The program's facts that more than one part of it states: its title, where its settings live
// and what they are called, the refusals a user sees, and its web address. Everything that
// names one of these takes it from here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// The application title; the string table holds it as AFX_IDS_APP_TITLE, and the settings file
// is named after it.
inline constexpr char APP_TITLE_TEXT[] = "Hushpad";

// The application's id on the desktop: the desktop entry's name, and the session-bus name of
// the one running instance.
inline constexpr char APP_ID[] = "example.hushpad.Hushpad";

// Where the values live: the maker's folder, then the application, then this section.
inline constexpr char SETTINGS_MAKER[] = "Tallowmere";
inline constexpr char SETTINGS_SECTION[] = "Settings";

// The settings file as help texts show it to a user.
inline constexpr char SETTINGS_PATH_TEXT[] = "~/.config/Tallowmere/Hushpad.reg";
// The people Encrypt! seals to, in the format of age -R, beside the settings file.
inline constexpr char RECIPIENTS_PATH_TEXT[] = "~/.config/Tallowmere/Hushpad.recipients";

// A setting's name and the value a reader takes when it is absent.
struct IntSetting {
    const char* name;
    int defaultValue;
};

inline constexpr IntSetting SETTING_AUTOPASTE{"AutoPaste", 1}; // Auto Paste check box
inline constexpr IntSetting SETTING_WRAP{"Wrap", 0};           // Word Wrap check box
inline constexpr IntSetting SETTING_AUTOCOPY{"AutoCopy", 1};   // Auto Copy check box
inline constexpr IntSetting SETTING_TRAYICON{"TrayIcon", 1};   // Show in Tray check box
inline constexpr IntSetting SETTING_SHOWQHELP{"ShowQHelp", 1}; // Quick Help at start-up
inline constexpr IntSetting SETTING_SHOWKHELP{"ShowKHelp", 1}; // key help before the key editor
// 1 while the key is kept in the desktop keyring; the key itself never goes into the file.
inline constexpr IntSetting SETTING_KEYINKEYRING{"KeyInKeyring", 0};
inline constexpr IntSetting SETTING_AGEENCRYPT{"AgeEncrypt", 0}; // Encrypt! seals in the age format
// With AgeEncrypt, Encrypt! seals to the people of the recipients file and to the user's own key
// instead of with the key as a passphrase.
inline constexpr IntSetting SETTING_SEALTORECIPIENTS{"SealToRecipients", 0};
// 1: what Encrypt and Decrypt did while the window was hidden or minimized (from the tray, a
// shortcut, another start) is told in a desktop notice; 0: as while it is shown, by message box
// only.
inline constexpr IntSetting SETTING_NOTIFY{"Notify", 1};

// Global shortcuts, as text ("Ctrl+Alt+E"); absent or empty, nothing is grabbed. The program
// never writes them.
inline constexpr char SETTING_ENCRYPTHOTKEY[] = "EncryptHotkey";
inline constexpr char SETTING_DECRYPTHOTKEY[] = "DecryptHotkey";

// The start-up key; absent means the shipped default key. The program never writes it.
inline constexpr char SETTING_DEFAULTKEY[] = "DefaultKey";

// What Encrypt and Decrypt answer when the key is too short, in the window and the filter.
inline constexpr char NO_VALID_KEY_TO_ENCRYPT[] = "No valid key to encrypt with!";
inline constexpr char NO_VALID_KEY_TO_DECRYPT[] = "No valid key to decrypt with!";

// Why sealing in the age format refuses the shipped key, in the window and the filter.
inline constexpr char SEAL_REFUSED_SHIPPED_KEY[] =
    "The default key is known to everyone: enter a key of your own to seal.";

// What Decrypt! answers when the text's sealed blocks are not exactly one whole block.
inline constexpr char OPEN_SEVERAL_BLOCKS[] =
    "The text holds more than one sealed block: decrypt them one at a time.";
inline constexpr char OPEN_INCOMPLETE_BLOCK[] =
    "The sealed block is incomplete: its BEGIN or END line is missing.";

// What Encrypt and Decrypt answer while a text is still being sealed or opened, off the
// window's thread: one at a time, and the box must not change under it.
inline constexpr char STILL_SEALING[] =
    "Hushpad is still sealing a text. Wait until it is done, or cancel it with the Cancel button "
    "in its window.";
inline constexpr char STILL_OPENING[] =
    "Hushpad is still opening a sealed text. Wait until it is done, or cancel it with the Cancel "
    "button in its window.";
// What Encrypt! answers when it is to seal to people and the list of them is empty.
inline constexpr char NOBODY_TO_SEAL_TO[] =
    "There is nobody to seal to: add the people you seal to with Key..., then Recipients... and "
    "Add..., or untick \"Seal to these people instead of the key\" there to seal with the key.";

// What the asker of a command hears when the user said No to opening a text of much work, or
// cancelled the work.
inline constexpr char OPENING_DECLINED[] = "the text was not opened: you chose not to";
inline constexpr char WORK_CANCELLED[] = "cancelled: nothing was changed";

// The project's page. The domain is reserved for examples, so it can never lead to someone
// else's site.
inline constexpr char WEB_ADDRESS[] = "https://hushpad.example/";

// The address as a caption shows it: host and path, without the scheme.
constexpr std::string_view WebAddressWithoutScheme() {
    constexpr std::string_view SCHEME = "https://";
    constexpr std::string_view ADDRESS = WEB_ADDRESS;
    static_assert(ADDRESS.starts_with(SCHEME), "the web address needs its scheme");
    return ADDRESS.substr(SCHEME.size());
}

// The paths shown in help texts must name the files the store uses.
constexpr bool NamesTheSettingsFile(std::string_view path, std::string_view extension = ".reg") {
    for (const std::string_view part :
         {std::string_view("~/.config/"), std::string_view(SETTINGS_MAKER), std::string_view("/"),
          std::string_view(APP_TITLE_TEXT), extension}) {
        if (!path.starts_with(part))
            return false;
        path.remove_prefix(part.size());
    }
    return path.empty();
}
static_assert(NamesTheSettingsFile(SETTINGS_PATH_TEXT));
static_assert(NamesTheSettingsFile(RECIPIENTS_PATH_TEXT, ".recipients"));
