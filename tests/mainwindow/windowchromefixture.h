#pragma once

// The main window over a private copy of the staged installation, with an
// update tool that only writes down how it was asked: what the tests of the
// window's chrome (tst_windowchrome) and of its state across a session
// (tst_windowstate) share.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/mainwindow.h"
#include "platform/platform.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

// The window and its installation of one test function, made by openWindow()
// in init() and taken away by closeWindow() in cleanup().
class WindowChromeFixture
{
protected:
    void openWindow();
    void closeWindow();
    Ui::MainWindow *ui() { return window->form(); }

    QTemporaryDir *install = nullptr;
    MainWindow *window = nullptr;
    // Where the stand-in update tool writes its arguments.
    QString argumentsFile;

private:
    void makeFakeUpdateTool();
};

inline void WindowChromeFixture::openWindow()
{
    install = new QTemporaryDir;
    QVERIFY(install->isValid());
    WindowTestSupport::copyInstallation(install->path());
    WindowTestSupport::useInstallation(install->path());
    QDir(Platform::tempDir()).removeRecursively();
    QDir(Platform::handoffDir()).removeRecursively();
    makeFakeUpdateTool();
    window = new MainWindow;
}

inline void WindowChromeFixture::closeWindow()
{
    delete window;
    window = nullptr;
    WindowTestSupport::leaveInstallation();
    delete install;
    install = nullptr;
}

inline void WindowChromeFixture::makeFakeUpdateTool()
{
    // Stands in for the update tool: it only writes down how it was asked.
    argumentsFile = install->filePath(QStringLiteral("skelbrin-arguments.txt"));
    const QString script = install->filePath(QStringLiteral("skelbrin"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "out=\"$(dirname \"$0\")/skelbrin-arguments.txt\"\n"
               "printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}
