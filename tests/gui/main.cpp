#include "common/translation.h"
#include "platform/resources.h"
#include "res/resources.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Real widgets without a display; the end-to-end tests cover a real X server.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef HUSHPAD_TESTS_RUNTIME_DIR
    // A runtime folder of the build's own, which Qt asks for.
    setenv("XDG_RUNTIME_DIR", HUSHPAD_TESTS_RUNTIME_DIR, 1);
#endif
    // The program run in-process must not meet the desktop's running Hushpad, nor become it:
    // a bus address where nothing listens keeps each start on its own. Suites that start a
    // private bus of their own for each test (the keyring's) keep it.
#ifndef HUSHPAD_TESTS_ON_A_PRIVATE_BUS
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hushpad-tests-have-no-bus", 1);
#endif
    // The texts as written, whatever language the environment asks for; a test chooses
    // another with AfxUseLanguage.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
#ifdef HUSHPAD_TESTS_CATALOGS
    StartTranslations(HUSHPAD_TESTS_CATALOGS);
#endif
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AfxSetResourceTable(HushpadResources());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
