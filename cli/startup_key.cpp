#include "startup_key.h"

#include "cipher/cipher.h"
#include "common/facts.h"
#include "platform/store/profile_store.h"

std::string StartupKey() {
    // The same key the window starts up with: the user's DefaultKey when it is set, even
    // when it is too short to use, else the shipped key.
    const ProfileStore store(SETTINGS_MAKER, APP_TITLE_TEXT);
    return store.GetProfileString(SETTINGS_SECTION, SETTING_DEFAULTKEY, SHIPPED_DEFAULT_KEY);
}
