// The application object: names the settings location and creates the main window.
#pragma once

#include "platform/afxwin.h"

class CHushpadApp : public CWinApp {
public:
    CHushpadApp() = default;
    ~CHushpadApp() override = default;

    BOOL InitInstance() override;
    BOOL InitApplication() override;
};

extern CHushpadApp theApp;
