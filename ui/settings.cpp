/*
 * Reads and writes share one section and key through AfxGetApp(), so the application object must
 * exist.
 */
#include "ui/settings.h"

UINT ReadSetting(const IntSetting& setting) {
    return AfxGetApp()->GetProfileInt(SETTINGS_SECTION, setting.name, setting.defaultValue);
}

BOOL WriteSetting(const IntSetting& setting, int value) {
    return AfxGetApp()->WriteProfileInt(SETTINGS_SECTION, setting.name, value);
}
