#pragma once

// The real main window on the staged installation, with a folder of the
// test's own files: what the tests of what an add makes of its files
// (tst_addfiles) and of an add under load (tst_addunderload) share.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "mainwindow/mainwindow.h"
#include "platform/platform.h"
#include "ui_mainwindow.h"
#include "windowtestutil.h"

// The window of one test function, made by openWindow() in init() and taken
// away by closeWindow() in cleanup().
class AddFilesFixture
{
protected:
    void openWindow();
    void closeWindow();

    Ui::MainWindow *ui() { return fixture.ui(); }
    QTreeWidget *list() { return fixture.list(); }
    QTreeWidgetItem *row(int index) { return fixture.row(index); }
    QString outputPath(int index) { return fixture.outputPath(index); }
    QString copyOf(const QString &clip, const QString &path) { return fixture.copyOf(clip, path); }
    QString inFiles(const QString &path) { return fixture.files->filePath(path); }
    // Makes a shell script the korvex that the window runs; "%1" in `body`
    // stands for the folder of the real one.
    bool useToolScript(const QTemporaryDir &tools, const QString &body);

    WindowTest::MainWindowFixture fixture;
    MainWindow *window = nullptr;
};

inline void AddFilesFixture::openWindow()
{
    QVERIFY(fixture.open());
    window = fixture.window;
}

inline void AddFilesFixture::closeWindow()
{
    fixture.close();
    window = nullptr;
}

inline bool AddFilesFixture::useToolScript(const QTemporaryDir &tools, const QString &body)
{
    QFile file(tools.filePath(QStringLiteral("korvex")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("#!/bin/sh\n").toUtf8() + body.arg(WindowTest::stage()).toUtf8());
    file.close();
    Platform::setInstallDir(tools.path());
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
