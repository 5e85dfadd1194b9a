// The program's integer settings, read and written through the application object by the
// settings table's own names and defaults (common/facts.h).
#pragma once

#include "common/facts.h"
#include "platform/afxwin.h"

UINT ReadSetting(const IntSetting& setting);
// FALSE when the settings file could not be written; the value is then as it was.
BOOL WriteSetting(const IntSetting& setting, int value);
