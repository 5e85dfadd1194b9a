// Every per-user setting of the program: name and default, in one place. Every reader and
// writer of a setting goes through this table.
#pragma once

// Where the values live: the maker's folder, then the application (named by its title),
// then this section.
inline constexpr const char* SETTINGS_MAKER = "Tallowmere";
inline constexpr const char* SETTINGS_SECTION = "Settings";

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

// The start-up key; absent means the shipped default key. The program never writes it.
inline constexpr const char* SETTING_DEFAULTKEY = "DefaultKey";
