#pragma once

// The main window on the staged installation, converting with the real
// transcoder and suspender: what the tests of a run's rows and of the
// user's hold on it (tst_runconversions) and of where its outputs go
// (tst_runoutputs) share. Files are added and given their profiles as a
// user does, the Convert button starts the run, and the outputs are checked
// with ffprobe.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "conversion/conversioncontroller.h"
#include "filelist/filerow.h"
#include "filelist/statuscell.h"
#include "mainwindow/mainwindow.h"
#include "profiles/argumentlist.h"
#include "profiles/profilecatalogue.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"
#include "../support/mediaprograms.h"
#include "../support/processstate.h"

namespace RunTest {

constexpr int kRunTimeoutMs = 120000;
// A wait for something the transcoder or the editor does: it ends as soon as
// that happens, and a busy machine may take many seconds to get there.
constexpr int kEventTimeoutMs = 30000;

// Profiles by their catalogue key (category × 100 + profile).
constexpr int kAvi = 0;     // AVI, MPEG-4
constexpr int kMp4 = 2;     // MP4, H.264
constexpr int kMpeg2 = 7;   // MPEG-2 in a program stream
constexpr int kMp3 = 108;   // General Audio, MP3
constexpr int kWmvHd = 608; // WMV HD
constexpr int kIpod = 400;  // iPod, H.264 at 320x240
constexpr int kXvid = 711;  // Xbox Xvid, 640x480

inline QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

inline QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stand-in for one of the installation's tools.
inline bool writeTool(const QString &path, const QByteArray &script) {
    return writeFile(path, "#!/bin/sh\n" + script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace RunTest

// The window and its output folder of one test function, made by
// openWindow() in init() and taken away by closeWindow() in cleanup().
class RunConversionsFixture {
protected:
    struct Facts {
        double seconds = 0.0;
        QString videoCodec;
        QString videoProfile;
        QString audioCodec;
        int width = 0;
        int height = 0;
        QString displayRatio;
    };

    // In initTestCase(): the program's names, and the staged installation.
    void findInstallation();
    void openWindow();
    void closeWindow();

    Ui::MainWindow *ui() { return window->form(); }
    ConversionController &run() { return window->conversion(); }
    static QString media(const QString &name) { return WindowTestSupport::clip(name); }
    QTreeWidgetItem *row(int index) { return ui()->treeWidget->topLevelItem(index); }
    QString statusOf(int index) { return row(index)->data(2, FileRow::StatusWordRole).toString(); }
    QString outputOf(int index) { return Arguments::outputPath(FileRow::arguments(row(index))); }

    // Adds a file and gives it a profile, as the user does.
    void addClip(const QString &path, int profileKey);
    void makeSlow(int index); // 1080p: several seconds of work
    // The long clip, made slow: a job that runs for a while.
    void addSlowClip(int profileKey);
    // The long clip's first seconds, made slow: a job that is caught at work
    // at once and ends soon after, for a check that needs no progress yet.
    void addShortSlowClip(int profileKey);
    void startRun();
    // A run of the slow clip as the first row, once its job shows progress.
    bool startSlowJob(int profileKey);
    bool waitForRunEnd(int timeoutMs = RunTest::kRunTimeoutMs);
    bool waitForProgress(int index);
    Facts facts(const QString &path);

    static constexpr double kShortSlowSeconds = 4.0;

    QString m_stage;
    QTemporaryDir m_madeClips;
    QTemporaryDir *out = nullptr;
    MainWindow *window = nullptr;
};

inline void RunConversionsFixture::findInstallation() {
    WindowTestSupport::actAsTheProgram();
    m_stage = WindowTestSupport::stageDir();
    QVERIFY(QFileInfo(m_stage + QStringLiteral("/korvex")).isExecutable());
    QVERIFY(QFileInfo::exists(media(QStringLiteral("long.mp4"))));
    // Cut without coding it again: the one key frame is the first.
    QProcess cut;
    cut.start(MediaPrograms::ffmpeg(),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
               media(QStringLiteral("long.mp4")), QStringLiteral("-t"),
               QString::number(kShortSlowSeconds), QStringLiteral("-c"), QStringLiteral("copy"),
               m_madeClips.filePath(QStringLiteral("short.mp4"))});
    QVERIFY(cut.waitForFinished(30000));
    QCOMPARE(cut.exitCode(), 0);
}

inline void RunConversionsFixture::openWindow() {
    WindowTestSupport::useInstallation(m_stage);
    out = new QTemporaryDir;
    QVERIFY(out->isValid());
    window = new MainWindow;
    ui()->PathLine->setText(out->path());
}

inline void RunConversionsFixture::closeWindow() {
    if (window && run().job().isRunning())
        run().job().stop();
    delete window;
    window = nullptr;
    WindowTestSupport::leaveInstallation();
    Platform::setPowerOffOverride({});
    delete out;
    out = nullptr;
}

inline void RunConversionsFixture::addClip(const QString &path, int profileKey) {
    window->addPickedFiles({path});
    const int count = ui()->treeWidget->topLevelItemCount();
    QVERIFY2(count > 0, qPrintable(path));
    QCOMPARE(ui()->treeWidget->currentItem(), row(count - 1));
    const int category = profileKey / ProfileCatalogue::kKeyFactor;
    const int profile = profileKey % ProfileCatalogue::kKeyFactor;
    ui()->ProfileDevice->setCurrentIndex(category);
    window->on_ProfileDevice_activated(ui()->ProfileDevice->currentText());
    ui()->ProfileDetails->setCurrentIndex(profile);
    window->on_ProfileDetails_activated(profile);
    QCOMPARE(FileRow::settingsIndexes(row(count - 1)).value(FileRow::ProfileIndex),
             QString::number(profile));
}

inline void RunConversionsFixture::makeSlow(int index) {
    ui()->treeWidget->setCurrentItem(row(index));
    const int size = ui()->VSize->findText(QStringLiteral("1920x1080"));
    QVERIFY(size >= 0);
    ui()->VSize->setCurrentIndex(size);
    window->on_VSize_activated(size);
    QCOMPARE(Arguments::value(FileRow::arguments(row(index)), QStringLiteral("-s")),
             QStringLiteral("1920x1080"));
}

inline void RunConversionsFixture::addSlowClip(int profileKey) {
    addClip(media(QStringLiteral("long.mp4")), profileKey);
    makeSlow(ui()->treeWidget->topLevelItemCount() - 1);
}

inline void RunConversionsFixture::addShortSlowClip(int profileKey) {
    addClip(m_madeClips.filePath(QStringLiteral("short.mp4")), profileKey);
    makeSlow(ui()->treeWidget->topLevelItemCount() - 1);
}

inline bool RunConversionsFixture::startSlowJob(int profileKey) {
    addSlowClip(profileKey);
    if (QTest::currentTestFailed())
        return false;
    startRun();
    return !QTest::currentTestFailed() && waitForProgress(0);
}

// Convert, and the run started once its folders have answered.
inline void RunConversionsFixture::startRun() {
    QSignalSpy ready(&run(), &ConversionController::outputFoldersReady);
    window->on_ConvertePushButton_clicked();
    QVERIFY(!ready.isEmpty() || ready.wait(RunTest::kEventTimeoutMs));
    QVERIFY(run().isActive());
}

inline bool RunConversionsFixture::waitForRunEnd(int timeoutMs) {
    return QTest::qWaitFor([this] { return !run().isActive() && !run().job().isRunning(); },
                           timeoutMs);
}

inline bool RunConversionsFixture::waitForProgress(int index) {
    bool running = true;
    const bool shown = QTest::qWaitFor(
        [&] {
            running = run().isActive();
            return !running || (StatusCell::progress(row(index)) > 0 &&
                                !childrenOf(run().job().processId()).isEmpty());
        },
        RunTest::kRunTimeoutMs);
    return shown && running;
}

inline RunConversionsFixture::Facts RunConversionsFixture::facts(const QString &path) {
    QProcess probe;
    probe.start(MediaPrograms::ffprobe(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration:stream=codec_type,codec_name,profile,width,"
                                "height,display_aspect_ratio"),
                 QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("file:") + path});
    Facts result;
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    result.seconds = root.value(QStringLiteral("format"))
                         .toObject()
                         .value(QStringLiteral("duration"))
                         .toString()
                         .toDouble();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            result.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            result.videoProfile = stream.value(QStringLiteral("profile")).toString();
            result.width = stream.value(QStringLiteral("width")).toInt();
            result.height = stream.value(QStringLiteral("height")).toInt();
            result.displayRatio = stream.value(QStringLiteral("display_aspect_ratio")).toString();
        } else if (stream.value(QStringLiteral("codec_type")).toString() ==
                   QLatin1String("audio")) {
            result.audioCodec = stream.value(QStringLiteral("codec_name")).toString();
        }
    }
    return result;
}
