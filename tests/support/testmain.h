// Test entry point: each test runs in a fresh temporary working directory,
// offscreen, with a QApplication and the programs' fonts and look.
#ifndef TESTMAIN_H
#define TESTMAIN_H

#include "fontsubst.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#define PD_TEST_MAIN(TestClass)                                            \
    int main(int argc, char *argv[])                                       \
    {                                                                      \
        qputenv("QT_QPA_PLATFORM", "offscreen");                           \
        QApplication app(argc, argv);                                      \
        applyWindowsLook();                                                \
        QTemporaryDir workDir;                                             \
        if (!workDir.isValid() || !QDir::setCurrent(workDir.path()))       \
            return 1;                                                      \
        TestClass tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }

#endif
