// The desktop's shell: opening a web page with the user's opener.
#pragma once

#include "platform/types.h"

// Opens lpFile, a web address (http or https), with the desktop's opener. Only the default
// action (no verb, or "open") exists; parameters and directory must be empty. The result is
// greater than 32 when the opener took the address, as callers of this call expect.
HINSTANCE ShellExecuteA(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                        LPCTSTR lpDirectory, int nShowCmd);
