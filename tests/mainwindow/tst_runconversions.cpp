#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "conversion/editorsession.h"
#include "conversion/transcoderjob.h"
#include "filelist/filerow.h"
#include "mainwindow/openprogress.h"
#include "filelist/statuscell.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/settingsfile.h"
#include "platform/platform.h"
#include "profiles/argumentlist.h"
#include "runconversionsfixture.h"
#include "testfsmount.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"
#include "../support/processstate.h"

using namespace RunTest;
using namespace WindowTestSupport;

// A run's rows and how each ends, and the user's hold on the run: stop,
// pause, the keys, the editor's answers and what comes after the run.
class tst_RunConversions : public QObject, protected RunConversionsFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void convertsEveryCheckedRow();
    void failedJobsDoNotStopTheRun();
    void failedRowSaysWhy();
    void namesAtTheSystemsLimitsConvert();
    void finishedOnlyWithItsOutput();
    void sourceThatChangedIsProbedAgain();
    void transcoderThatCannotStart();
    void unreadableProfileConvertsNothing();
    void deviceRowKeepsItsDevice();
    void stopEndsTheRunningJob();
    void rowUncheckedDuringTheRunIsSkipped();
    void pauseHoldsTheJobAndItsClock();
    void keysLeaveTheJobAlone();
    void stopWhilePaused();
    void hungSuspenderLeavesTheWindowAnswering();
    void failedContinueIsToldAndTheJobStaysPaused();
    void fullBarDoesNotEndAWorkingJob();
    void unknownLengthShowsABusyBar();
    void editorAnswerReachesItsRow_data();
    void editorAnswerReachesItsRow();
    void editorAnswerGoesToTheRowItWasOpenedFor();
    void editorOnAHungShareCanBeGivenUp();
    void removedEditScriptIsWrittenAgain();
    void shutdownAfterTheRun();

private:
    QTimer *jobTick() { return run().findChild<QTimer *>(QStringLiteral("jobTimer")); }
    QTimer *shutdownTimer() { return window->findChild<QTimer *>(QStringLiteral("shutdownTimer")); }
    void editRow(int index, const QStringList &chunks);
};

namespace {

// The pipe is taken for quiet once no text has come for this long.
constexpr int kSettleMs = 300;

const QString kSample =
    QStringLiteral("x -ss 10 -t 30 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 -saturation 0 "
                   "-brightness 0 -contrast 0 -drop 0");

QString answerFor(int start, int length) {
    return QStringLiteral("Parlane answer -ss %1 -t %2 -cropleft 0 -croptop 0 -cropright 0 "
                          "-cropbottom 0 -saturation 0 -brightness 0 -contrast 0 -drop 0")
        .arg(start)
        .arg(length);
}

// The picture of how the row's job ended; empty while it shows none.
QString statusPicture(QTreeWidgetItem *item) {
    return StatusCell::picture(item);
}

} // namespace

void tst_RunConversions::initTestCase() {
    findInstallation();
}

void tst_RunConversions::init() {
    openWindow();
}

void tst_RunConversions::cleanup() {
    closeWindow();
}

// Opens the editor on a row through the window's own launch; the installed
// editor is replaced by a script that answers with the given pieces, a
// moment apart.
void tst_RunConversions::editRow(int index, const QStringList &chunks) {
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    QString script = QStringLiteral("#!/bin/sh\ndir=$(dirname \"$0\")\n");
    for (int i = 0; i < chunks.size(); ++i) {
        QFile chunk(tools.filePath(QStringLiteral("chunk%1").arg(i)));
        QVERIFY(chunk.open(QIODevice::WriteOnly));
        chunk.write(chunks.at(i).toUtf8());
        chunk.close();
        if (i > 0)
            script += QStringLiteral("sleep 0.3\n");
        script += QStringLiteral("cat \"$dir/chunk%1\" >&2\n").arg(i);
    }
    QFile editor(tools.filePath(QStringLiteral("parlane")));
    QVERIFY(editor.open(QIODevice::WriteOnly));
    editor.write(script.toUtf8());
    editor.close();
    editor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ui()->treeWidget->setCurrentItem(row(index));
    Platform::setInstallDir(tools.path());
    window->on_editVideo_clicked();
    Platform::setInstallDir(m_stage);
    QVERIFY(!ui()->treeWidget->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window->editorSession().isOpen(),
                             kEventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(ui()->treeWidget->isEnabled(), kEventTimeoutMs);
}

void tst_RunConversions::convertsEveryCheckedRow() {
    addClip(media(QStringLiteral("av.mp4")), kAvi);
    addClip(media(QStringLiteral("wide.mp4")), kXvid);
    addClip(media(QStringLiteral("audio.wav")), kMp3);
    addClip(media(QStringLiteral("日本語 ファイル.mp4")), kMp4);
    addClip(media(QStringLiteral("av.mkv")), kWmvHd);
    addClip(media(QStringLiteral("long.mp4")), kMp4);
    editRow(5, {answerFor(2, 3)});
    QCOMPARE(row(5)->text(FileRow::OutputDurationColumn), QStringLiteral("00:00:03"));
    // A row left unchecked stays out of the run.
    addClip(media(QStringLiteral("av.avi")), kAvi);
    row(6)->setCheckState(0, Qt::Unchecked);
    // Sound alone into a video profile: the file holds no picture, and says so.
    addClip(media(QStringLiteral("audio.mp3")), kMpeg2);

    QStringList lines;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        const QString line = ui()->labelShowState->text();
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    });
    sampler.start(5);
    startRun();
    // The trimmed row counts its three seconds, not the source's twelve.
    QCOMPARE(run().run().totalSeconds(), 2 + 2 + 2 + 2 + 2 + 3 + 2);
    QVERIFY(waitForRunEnd());
    sampler.stop();

    struct Expected {
        QString video;
        QString audio;
        int width;
        int height;
        double seconds;
    };
    const QList<Expected> expected = {
        {QStringLiteral("mpeg4"), QString(), 320, 240, 2.0},
        {QStringLiteral("mpeg4"), QString(), 640, 480, 2.0},
        {QString(), QStringLiteral("mp3"), 0, 0, 2.0},
        {QStringLiteral("h264"), QString(), 0, 0, 2.0},
        {QStringLiteral("wmv2"), QString(), 0, 0, 2.0},
        {QStringLiteral("h264"), QString(), 0, 0, 3.0},
    };
    for (int index = 0; index < expected.size(); ++index) {
        const QString output = outputOf(index);
        QCOMPARE(statusOf(index), QStringLiteral("finished"));
        QCOMPARE(row(index)->checkState(0), Qt::Unchecked);
        QVERIFY(!statusPicture(row(index)).isEmpty());
        const Facts got = facts(output);
        QVERIFY2(qAbs(got.seconds - expected[index].seconds) < 0.5,
                 qPrintable(output + QStringLiteral(": %1 s").arg(got.seconds)));
        QCOMPARE(got.videoCodec, expected[index].video);
        if (!expected[index].audio.isEmpty())
            QCOMPARE(got.audioCodec, expected[index].audio);
        else
            QVERIFY2(!got.audioCodec.isEmpty(), qPrintable(output));
        if (expected[index].width > 0) {
            QCOMPARE(got.width, expected[index].width);
            QCOMPARE(got.height, expected[index].height);
        }
        QCOMPARE(row(index)->toolTip(FileRow::StatusColumn), QString());
    }
    QCOMPARE(statusOf(7), QStringLiteral("finished"));
    QCOMPARE(facts(outputOf(7)).videoCodec, QString());
    QVERIFY2(row(7)->toolTip(FileRow::StatusColumn).contains(QStringLiteral("no picture")),
             qPrintable(row(7)->toolTip(FileRow::StatusColumn)));
    // The Xvid job keeps its 16:9 source's shape in a 640x480 frame.
    QCOMPARE(facts(outputOf(1)).displayRatio, QStringLiteral("16:9"));
    QCOMPARE(row(6)->checkState(0), Qt::Unchecked);
    QVERIFY(!QFile::exists(outputOf(6)));
    QCOMPARE(row(6)->text(2), QStringLiteral("Ready"));

    // The progress line showed sensible times while the run went on.
    QVERIFY(!lines.isEmpty());
    const QRegularExpression shape(QStringLiteral(
        "^Total progress:  (\\d+)%     Elapsed Time:  (\\d\\d):(\\d\\d):(\\d\\d)     "
        "Remaining Time:  (\\d\\d):(\\d\\d):(\\d\\d)$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(match.captured(1).toInt() <= 99);
        QCOMPARE(match.captured(2), QStringLiteral("00")); // well under an hour
        QCOMPARE(match.captured(5), QStringLiteral("00"));
    }

    // The end of the run.
    QCOMPARE(ui()->labelShowState->text(), QString());
    QCOMPARE(ui()->progressAll->value(), 0);
    QCOMPARE(ui()->progressAll->maximum(), 100);
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
    QVERIFY(!ui()->PausePushButton->isEnabled());
    QVERIFY(!ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(ui()->ConvertePushButton->isVisibleTo(window));
    QVERIFY(ui()->AddFile->isEnabled());
    QVERIFY(!run().isActive());
    QVERIFY(!jobTick()->isActive());
    QVERIFY(!shutdownTimer()->isActive());
}

void tst_RunConversions::failedJobsDoNotStopTheRun() {
    // A file that went away after it was added.
    const QString gone = out->filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), gone));
    addClip(media(QStringLiteral("av.avi")), kAvi);
    addClip(gone, kMp4);
    addClip(media(QStringLiteral("av.mov")), kMp4);
    QVERIFY(QFile::remove(gone));

    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(statusOf(1), QStringLiteral("error"));
    QCOMPARE(statusOf(2), QStringLiteral("finished"));
    // The failed row keeps its check and its picture for another try.
    QCOMPARE(row(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(row(1)->checkState(0), Qt::Checked);
    QCOMPARE(row(2)->checkState(0), Qt::Unchecked);
    QVERIFY(!statusPicture(row(1)).isEmpty());
    QVERIFY(!QFile::exists(outputOf(1)));
    QVERIFY(facts(outputOf(2)).seconds > 1.5);

    // A second run converts only what is still checked, and fails it again.
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(statusOf(1), QStringLiteral("error"));
    QCOMPARE(row(1)->checkState(0), Qt::Checked);
}

void tst_RunConversions::failedRowSaysWhy() {
    // A source that went away, and one that is no media any more.
    const QString gone = out->filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), gone));
    addClip(gone, kMp4);
    QVERIFY(QFile::remove(gone));
    const QString spoilt = out->filePath(QStringLiteral("spoilt.mp4"));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), spoilt));
    addClip(spoilt, kMp4);
    QVERIFY(writeFile(spoilt, QByteArray(4096, 'x')));

    startRun();
    QVERIFY(waitForRunEnd());
    const QStringList reasons = {QStringLiteral("No such file or directory"),
                                 QStringLiteral("Invalid data found")};
    for (int index = 0; index < reasons.size(); ++index) {
        QCOMPARE(statusOf(index), QStringLiteral("error"));
        const QString tip = row(index)->toolTip(FileRow::StatusColumn);
        QVERIFY2(tip.contains(reasons.at(index)) && !tip.contains('\n'), qPrintable(tip));
        QCOMPARE(statusPicture(row(index)), FileRow::kPictureError);
    }
}

// A source whose name fills the drive's limit, its output's extension a
// byte longer; and a folder so deep that the part file's name, longer than
// the output's, would pass the longest path: both convert.
void tst_RunConversions::namesAtTheSystemsLimitsConvert() {
    constexpr int kMaxName = 255;
    constexpr int kMaxPath = 4095;
    // Left below the longest path: less than the writer's fields in a part
    // file's name take (its host name among them).
    constexpr int kOutputRoom = 40;
    QTemporaryDir sources;
    const QString longName = QString(125, QChar(0xe9)) + QStringLiteral("xy.ts");
    QCOMPARE(longName.toUtf8().size(), kMaxName);
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), sources.filePath(longName)));
    addClip(sources.filePath(longName), kAvi);

    const QString plain = QString(56, QLatin1Char('n'));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), sources.filePath(plain + ".mp4")));
    const int outputName = int((plain + QStringLiteral(".avi")).size());
    const int deepBytes = kMaxPath - kOutputRoom - outputName - 1;
    QString deep = out->path();
    while (deep.toUtf8().size() < deepBytes) {
        const int room = deepBytes - int(deep.toUtf8().size());
        deep += QLatin1Char('/') + QString(qMin(room - 1, 200), QLatin1Char('d'));
    }
    QVERIFY(QDir().mkpath(deep));
    ui()->PathLine->setText(deep);
    addClip(sources.filePath(plain + ".mp4"), kAvi);
    QCOMPARE(outputOf(1), deep + QLatin1Char('/') + plain + QStringLiteral(".avi"));

    startRun();
    QVERIFY(waitForRunEnd());
    for (int index = 0; index < 2; ++index) {
        QVERIFY2(statusOf(index) == QStringLiteral("finished"),
                 qPrintable(row(index)->toolTip(FileRow::StatusColumn)));
        QVERIFY(facts(outputOf(index)).seconds > 1.5);
    }
    QCOMPARE(outputOf(0),
             out->path() + QLatin1Char('/') + QString(125, QChar(0xe9)) + QStringLiteral("x.avi"));
}

// A transcoder that says it is done and exits 0, but left nothing at the
// output's name, or an empty file: the row failed, and says why.
void tst_RunConversions::finishedOnlyWithItsOutput() {
    QTemporaryDir tools;
    for (const QString &entry : QDir(m_stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QStringLiteral("korvex"))
            QVERIFY(QFile::link(m_stage + QLatin1Char('/') + entry, tools.filePath(entry)));
    }
    QVERIFY(writeFile(tools.filePath(QStringLiteral("korvex")),
                      "#!/bin/sh\n"
                      "for output; do :; done\n"
                      "case \"$output\" in *empty*) : > \"$output\";; esac\n"
                      "echo 'frame=   50 fps=0.0 q=3.5 Lsize=     162kB time=00:00:02.00' >&2\n"
                      "echo 'video:116kB audio:32kB subtitle:0kB global headers:0kB muxing "
                      "overhead 8.6%' >&2\n"));
    QVERIFY(QFile::setPermissions(tools.filePath(QStringLiteral("korvex")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    addClip(media(QStringLiteral("av.avi")), kMp4);
    ArgumentList arguments = FileRow::arguments(row(1));
    Arguments::setOutputPath(arguments, out->filePath(QStringLiteral("empty.mp4")));
    FileRow::setArguments(row(1), arguments);
    Platform::setInstallDir(tools.path());

    startRun();
    QVERIFY(waitForRunEnd());
    const QStringList reasons = {QStringLiteral("without writing"), QStringLiteral("empty")};
    for (int index = 0; index < reasons.size(); ++index) {
        QCOMPARE(statusOf(index), QStringLiteral("error"));
        QCOMPARE(row(index)->checkState(0), Qt::Checked);
        const QString tip = row(index)->toolTip(FileRow::StatusColumn);
        QVERIFY2(tip.contains(reasons.at(index)) && tip.contains(outputOf(index)), qPrintable(tip));
    }
}

void tst_RunConversions::sourceThatChangedIsProbedAgain() {
    // Listed while it was still being written, or replaced since: two
    // seconds then, twelve now.
    // The second row's edit (an effect) converts through its script.
    QTemporaryDir sources;
    const QStringList growing = {sources.filePath(QStringLiteral("growing.mp4")),
                                 sources.filePath(QStringLiteral("edited.mp4"))};
    for (const QString &path : growing) {
        QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), path));
        addClip(path, kMp4);
    }
    editRow(1, {QString(answerFor(0, 0)).replace("-saturation 0", "-saturation 20")});
    QCOMPARE(row(1)->text(FileRow::SourceDurationColumn), QStringLiteral("00:00:02"));
    for (const QString &path : growing) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(media(QStringLiteral("long.mp4")), path));
    }

    startRun();
    QVERIFY(waitForRunEnd());
    for (int index = 0; index < growing.size(); ++index) {
        QCOMPARE(statusOf(index), QStringLiteral("finished"));
        QCOMPARE(row(index)->text(FileRow::SourceDurationColumn), QStringLiteral("00:00:12"));
        QCOMPARE(row(index)->text(FileRow::OutputDurationColumn), QStringLiteral("00:00:12"));
        QCOMPARE(FileRow::mediaInfo(row(index)).at(FileRow::DurationSeconds), QStringLiteral("12"));
        QVERIFY2(qAbs(facts(outputOf(index)).seconds - 12.0) < 0.5, qPrintable(outputOf(index)));
        // What was converted is not what was picked: the row says so.
        const QString tip = row(index)->toolTip(FileRow::StatusColumn);
        QVERIFY2(tip.contains(QStringLiteral("changed after it was added")), qPrintable(tip));
    }
}

void tst_RunConversions::transcoderThatCannotStart() {
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    addClip(media(QStringLiteral("av.avi")), kMp4);
    QTemporaryDir empty;
    Platform::setInstallDir(empty.path()); // no transcoder there
    startRun();
    QVERIFY(waitForRunEnd(10000));
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    QCOMPARE(statusOf(1), QStringLiteral("error"));
    QCOMPARE(row(0)->checkState(0), Qt::Checked);
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
}

void tst_RunConversions::unreadableProfileConvertsNothing() {
    // The installation's AVI profile is broken while the program runs.
    QTemporaryDir damaged;
    QVERIFY(QDir(damaged.path()).mkpath(QStringLiteral("profile")));
    QVERIFY(QFile::link(m_stage + QStringLiteral("/korvex"), damaged.filePath("korvex")));
    QFile broken(damaged.filePath(QStringLiteral("profile/avi.format.xml")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<profile><vcodec default=");
    broken.close();
    Platform::setInstallDir(damaged.path());

    addClip(media(QStringLiteral("av.mp4")), kAvi);
    QStringList told;
    for (const QMessageBox *box : window->findChildren<QMessageBox *>())
        told << box->text();
    QVERIFY2(told.join(QLatin1Char('\n')).contains(QLatin1String("profile/avi.format.xml")),
             qPrintable(told.join(QLatin1Char('\n'))));

    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    QVERIFY(!QFile::exists(outputOf(0)));
}

// The transcoder is told the row's profile: a device's row whose picture the
// user made larger is still written for that device.
void tst_RunConversions::deviceRowKeepsItsDevice() {
    addClip(media(QStringLiteral("av.mp4")), kIpod);
    const int size = ui()->VSize->findText(QStringLiteral("640x480"));
    QVERIFY(size >= 0);
    ui()->VSize->setCurrentIndex(size);
    window->on_VSize_activated(size);
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    const Facts got = facts(outputOf(0));
    QCOMPARE(got.width, 640);
    QVERIFY2(got.videoProfile.endsWith(QLatin1String("Baseline")), qPrintable(got.videoProfile));
}

void tst_RunConversions::stopEndsTheRunningJob() {
    addSlowClip(kMp4);
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    startRun();
    QVERIFY(waitForProgress(0));
    QVERIFY(!ui()->labelShowState->text().isEmpty());

    QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
    QVERIFY(!run().isActive());
    // The stop does not wait for the transcoder; it ends on its own soon after.
    QTRY_VERIFY_WITH_TIMEOUT(!run().job().isRunning(), kEventTimeoutMs);
    QCOMPARE(ui()->labelShowState->text(), QString());
    QCOMPARE(statusOf(0), QStringLiteral("stopped"));
    QVERIFY(!statusPicture(row(0)).isEmpty());
    QCOMPARE(row(0)->checkState(0), Qt::Checked);
    // No half file, under the output's name or beside it.
    QTRY_COMPARE(filesIn(out->path()), QStringList());
    // The next row never started.
    QCOMPARE(row(1)->text(2), QStringLiteral("waiting"));
    QCOMPARE(StatusCell::progress(row(1)), StatusCell::kNoBar);
    QCOMPARE(ui()->progressAll->value(), 0);
    QVERIFY(!run().isActive());
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
    QVERIFY(!ui()->PausePushButton->isEnabled());
    // No tick is left to start another job.
    QVERIFY(!jobTick()->isActive());
    QVERIFY(!run().job().isRunning());
}

void tst_RunConversions::rowUncheckedDuringTheRunIsSkipped() {
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    addClip(media(QStringLiteral("av.avi")), kMp4);
    startRun();
    // The folder the run writes into holds still while it lasts.
    QVERIFY(!ui()->browsePushButton->isEnabled());
    row(1)->setCheckState(0, Qt::Unchecked);
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    // Skipped: as it was before the run, not waiting.
    QCOMPARE(row(1)->text(2), QStringLiteral("Ready"));
    QVERIFY(statusPicture(row(1)).isEmpty());
    QVERIFY(ui()->browsePushButton->isEnabled());

    // A row that showed how an earlier run ended shows that again.
    row(0)->setCheckState(0, Qt::Checked);
    row(1)->setCheckState(0, Qt::Checked);
    startRun();
    row(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(1), QStringLiteral("finished"));
    QCOMPARE(row(0)->text(2), QString());
    QVERIFY(!statusPicture(row(0)).isEmpty());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
}

void tst_RunConversions::pauseHoldsTheJobAndItsClock() {
    addSlowClip(kMp4);
    QElapsedTimer wall;
    wall.start();
    startRun();
    QVERIFY(waitForProgress(0));

    const qint64 pid = run().job().processId();
    const QList<qint64> children = childrenOf(pid);
    QVERIFY(!children.isEmpty());
    QSignalSpy progressed(&run(), &ConversionController::progressed);
    QTest::mouseClick(ui()->PausePushButton, Qt::LeftButton);
    // Held: the transcoder the listing showed is ours.
    QTRY_VERIFY_WITH_TIMEOUT(run().isPaused(), kEventTimeoutMs);
    QVERIFY(run().job().isPaused());
    QCOMPARE(run().job().processId(), pid);
    QTRY_COMPARE_WITH_TIMEOUT(processState(pid), 'T', kEventTimeoutMs);
    for (const qint64 child : children)
        QTRY_COMPARE_WITH_TIMEOUT(processState(child), 'T', kEventTimeoutMs);
    QVERIFY(ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(!ui()->ConvertePushButton->isVisibleTo(window));
    QVERIFY(!ui()->PausePushButton->isEnabled());

    // Progress written just before the stop is still on its way: it lands
    // until the pipe is quiet.
    while (progressed.wait(kSettleMs)) {
    }
    const qint64 elapsedAtPause = run().run().elapsedMs();
    const int barAtPause = StatusCell::progress(row(0));
    // Two of ffmpeg's progress periods (half a second each).
    constexpr int kPauseMs = 1000;
    // No progress at all while it is held.
    QVERIFY(!progressed.wait(kPauseMs));
    QVERIFY(run().run().elapsedMs() - elapsedAtPause < 100);
    QCOMPARE(StatusCell::progress(row(0)), barAtPause);
    QVERIFY(run().job().isRunning());

    QTest::mouseClick(ui()->PauseContinue, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!run().isPaused(), kEventTimeoutMs);
    QVERIFY(!run().job().isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(processState(pid) != 'T', kEventTimeoutMs);
    for (const qint64 child : children)
        QTRY_VERIFY_WITH_TIMEOUT(processState(child) != 'T', kEventTimeoutMs);
    QVERIFY(!ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(ui()->ConvertePushButton->isVisibleTo(window));
    QVERIFY(ui()->PausePushButton->isEnabled());

    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QVERIFY(qAbs(facts(outputOf(0)).seconds - 12.0) < 0.5);
    // The run's clock left the pause out.
    QVERIFY2(wall.elapsed() - run().run().elapsedMs() >= kPauseMs - 200,
             qPrintable(QStringLiteral("%1 ms wall, %2 ms counted")
                            .arg(wall.elapsed())
                            .arg(run().run().elapsedMs())));
}

// Space on Convert, then again and again on whatever has the focus: Pause
// and Continue take turns, and the job is never stopped.
void tst_RunConversions::keysLeaveTheJobAlone() {
    addSlowClip(kMp4);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(ui()->ConvertePushButton->isEnabled());
    ui()->ConvertePushButton->setFocus(Qt::TabFocusReason);
    QSignalSpy ready(&run(), &ConversionController::outputFoldersReady);
    QTest::keyClick(ui()->ConvertePushButton, Qt::Key_Space);
    QVERIFY(!ready.isEmpty() || ready.wait(kEventTimeoutMs));
    QVERIFY(waitForProgress(0));
    for (int press = 0; press < 4; ++press) {
        QWidget *focused = window->focusWidget();
        QTest::keyClick(focused, Qt::Key_Space);
        QVERIFY2(run().isActive(), qPrintable(focused->objectName()));
        // The buttons change once the suspender has answered.
        const bool held = press % 2 == 0;
        QTRY_COMPARE_WITH_TIMEOUT(run().isPaused(), held, kEventTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(ui()->PauseContinue->isVisibleTo(window), held,
                                  kEventTimeoutMs);
    }
    QVERIFY(run().job().isRunning());
    QCOMPARE(statusOf(0), QString());

    // Ctrl+O follows the greyed Add File: files picked now could not be listed.
    bool opened = false;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &answerer, [&opened] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    answerer.start(20);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    answerer.stop();
    QVERIFY(!opened);
    QVERIFY(run().job().isRunning());
}

void tst_RunConversions::stopWhilePaused() {
    QVERIFY(startSlowJob(kMp4));
    const qint64 pid = run().job().processId();
    const QList<qint64> children = childrenOf(pid);
    QTest::mouseClick(ui()->PausePushButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(processState(pid), 'T', kEventTimeoutMs);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
    // Continued and ended by its own stop, not killed after the grace time.
    QTRY_VERIFY_WITH_TIMEOUT(!run().job().isRunning(), kEventTimeoutMs);
    QVERIFY(clock.elapsed() < TranscoderJob::kStopGraceMs);
    QCOMPARE(run().job().process().exitStatus(), QProcess::NormalExit);
    for (const qint64 child : children)
        QTRY_COMPARE_WITH_TIMEOUT(processState(child), char(0), kEventTimeoutMs);
    QCOMPARE(statusOf(0), QStringLiteral("stopped"));
    QTRY_COMPARE(filesIn(out->path()), QStringList());
    QCOMPARE(ui()->labelShowState->text(), QString());
    QVERIFY(!run().isPaused());
    QVERIFY(!ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(ui()->ConvertePushButton->isVisibleTo(window));
}

void tst_RunConversions::hungSuspenderLeavesTheWindowAnswering() {
    QVERIFY(startSlowJob(kMp4));
    QTemporaryDir tools;
    QVERIFY(writeTool(tools.filePath(QStringLiteral("haltwick")), "exec sleep 600\n"));
    Platform::setInstallDir(tools.path());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(ui()->PausePushButton, Qt::LeftButton);
    Platform::setInstallDir(m_stage);
    QVERIFY2(clock.elapsed() < TranscoderJob::kToolTimeoutMs / 3,
             qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // The job goes on meanwhile, and the window shows it going on.
    QSignalSpy progressed(&run(), &ConversionController::progressed);
    QVERIFY(progressed.wait(kEventTimeoutMs));
    QVERIFY(!run().isPaused());
    QVERIFY(!ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(ui()->ConvertePushButton->isVisibleTo(window));
}

void tst_RunConversions::failedContinueIsToldAndTheJobStaysPaused() {
    QVERIFY(startSlowJob(kMp4));
    const qint64 pid = run().job().processId();
    QTest::mouseClick(ui()->PausePushButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(run().isPaused(), kEventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(processState(pid), 'T', kEventTimeoutMs);

    QTemporaryDir tools;
    QVERIFY(writeTool(tools.filePath(QStringLiteral("haltwick")),
                      "echo 'haltwick: refused.' >&2\nexit 4\n"));
    Platform::setInstallDir(tools.path());
    QTest::mouseClick(ui()->PauseContinue, Qt::LeftButton);
    const auto told = [this] {
        for (const QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->text().contains(QStringLiteral("refused")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told(), kEventTimeoutMs);
    Platform::setInstallDir(m_stage);
    QCOMPARE(processState(pid), 'T');
    QVERIFY(run().isPaused());
    QVERIFY(ui()->PauseContinue->isVisibleTo(window));
    QVERIFY(ui()->PauseContinue->isEnabled());
    QVERIFY(!ui()->ConvertePushButton->isVisibleTo(window));
}

void tst_RunConversions::fullBarDoesNotEndAWorkingJob() {
    QVERIFY(startSlowJob(kMp4));
    const qint64 pid = run().job().processId();
    QSignalSpy ticks(&run(), &ConversionController::jobAtWork);
    StatusCell::setProgress(row(0), 100);
    // The tick has looked at the full bar a few times.
    constexpr int kTicks = 5;
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= kTicks, kEventTimeoutMs);
    QCOMPARE(run().job().processId(), pid);
    QVERIFY(waitForRunEnd());
    QCOMPARE(run().job().process().exitCode(), 0);
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QVERIFY(qAbs(facts(outputOf(0)).seconds - 12.0) < 0.5);
}

void tst_RunConversions::unknownLengthShowsABusyBar() {
    addShortSlowClip(kMp4);
    row(0)->setText(FileRow::SourceDurationColumn, QString()); // the probe found no length
    startRun();
    QTRY_VERIFY_WITH_TIMEOUT(StatusCell::progress(row(0)) != StatusCell::kNoBar &&
                                 run().job().isRunning(),
                             kEventTimeoutMs);
    QCOMPARE(StatusCell::progress(row(0)), StatusCell::kBusy);
    QTRY_COMPARE_WITH_TIMEOUT(ui()->progressAll->maximum(), 0, kEventTimeoutMs);
    QVERIFY(run().job().isRunning());
    QCOMPARE(StatusCell::progress(row(0)), StatusCell::kBusy);
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(ui()->progressAll->maximum(), 100);
    QVERIFY(qAbs(facts(outputOf(0)).seconds - kShortSlowSeconds) < 0.5);
}

void tst_RunConversions::editorAnswerReachesItsRow_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("logoTail");
    const QString logo = QStringLiteral(" -watermark \"/x/logo.png\"  10 20");
    // clang-format off
    QTest::newRow("sample") << QStringList{kSample} << QString();
    QTest::newRow("-ss first") << QStringList{kSample.mid(2)} << QString();
    QTest::newRow("two pieces") << QStringList{kSample.left(31), kSample.mid(31)} << QString();
    QTest::newRow("logo") << QStringList{kSample + logo} << QStringLiteral("-watermark /x/logo.png 10 20");
    // clang-format on
}

void tst_RunConversions::editorAnswerReachesItsRow() {
    QFETCH(QStringList, chunks);
    QFETCH(QString, logoTail);

    // Long enough for the sample's trim, which starts 10 s in.
    addClip(media(QStringLiteral("long.mp4")), kAvi);
    const QString source = media(QStringLiteral("long.mp4"));
    editRow(0, chunks);

    const ArgumentList list = FileRow::arguments(row(0));
    QCOMPARE(list.mid(0, 6), (QStringList{"-ss", "10", "-t", "30", "-i", source}));
    QCOMPARE(list.mid(6, 9), (QStringList{"-cropleft", "0", "-croptop", "0", "-cropright", "0",
                                          "-cropbottom", "0", "-y"}));
    QCOMPARE(FileRow::effects(row(0)).mid(0, 3), (QStringList{"1", "0", "1"}));
    QCOMPARE(row(0)->text(FileRow::OutputDurationColumn), QStringLiteral("00:00:30"));
    QCOMPARE(row(0)->data(1, FileRow::WatermarkRole).toString(), logoTail);

    QFile script(FileRow::effects(row(0)).value(FileRow::ScriptPathEntry));
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("clip = clip.Crop(0, 0, 320, 240)")));
    QVERIFY(lines.contains(QStringLiteral("clip = clip.Tweak(0.0,1,0,1)")));
    QVERIFY(lines.contains(QStringLiteral("clip = clip.Trim(210, 840)")));
    QVERIFY2(
        lines.contains(
            QStringLiteral("audio = FFmpegSource2(\"%1\", atrack = -1).KillVideo()").arg(source)),
        qPrintable(lines.join(QLatin1Char('\n'))));
    const QString logoLine = QStringLiteral("clip = clip.Logo2(\"%1\")")
                                 .arg(FileRow::effects(row(0)).value(FileRow::LogoPathEntry));
    QCOMPARE(lines.contains(logoLine), !logoTail.isEmpty());
    // The controls are the user's again.
    QVERIFY(ui()->treeWidget->isEnabled());
    QVERIFY(ui()->editVideo->isEnabled());
}

void tst_RunConversions::editorAnswerGoesToTheRowItWasOpenedFor() {
    addClip(media(QStringLiteral("av.mp4")), kAvi);
    addClip(media(QStringLiteral("av.avi")), kAvi);
    const ArgumentList second = FileRow::arguments(row(1));

    // The answer comes in two pieces; meanwhile another row becomes current.
    QTimer::singleShot(150, this, [this] { ui()->treeWidget->setCurrentItem(row(1)); });
    editRow(0, {answerFor(1, 1).left(20), answerFor(1, 1).mid(20)});
    QCOMPARE(ui()->treeWidget->currentItem(), row(1));
    QCOMPARE(Arguments::value(FileRow::arguments(row(0)), QStringLiteral("-t")),
             QStringLiteral("1"));
    QCOMPARE(FileRow::arguments(row(1)), second);

    // A closed editor (no answer) changes nothing and gives the controls back.
    const ArgumentList first = FileRow::arguments(row(0));
    editRow(0, {QStringLiteral("closed")});
    QCOMPARE(FileRow::arguments(row(0)), first);
    QVERIFY(ui()->editVideo->isEnabled());
}

// The editor opened on a clip whose share stopped answering: the window
// says what it waits for, and Stop gives the wait up.
void tst_RunConversions::editorOnAHungShareCanBeGivenUp() {
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {}, TestFsMount::WithGate);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    const QString clip = share.path() + QStringLiteral("/shared.mp4");
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), clip));
    addClip(clip, kMp4);
    share.closeGate();

    window->on_editVideo_clicked();
    QVERIFY(!ui()->treeWidget->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(ui()->labelShowState->text().contains(QStringLiteral("shared.mp4")),
                             kEventTimeoutMs);
    QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
    QVERIFY(ui()->treeWidget->isEnabled());
    QVERIFY(!window->editorSession().isOpen());
    QCOMPARE(ui()->labelShowState->text(), QString());
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
}

void tst_RunConversions::removedEditScriptIsWrittenAgain() {
    addClip(media(QStringLiteral("long.mp4")), kMp4);
    editRow(0, {answerFor(2, 3)});
    const QString script = FileRow::effects(row(0)).value(FileRow::ScriptPathEntry);
    const QByteArray written = contentOf(script);
    QVERIFY(!written.isEmpty());
    QVERIFY(QFile::remove(script));

    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(contentOf(script), written);
    QVERIFY(qAbs(facts(outputOf(0)).seconds - 3.0) < 0.5);
}

void tst_RunConversions::shutdownAfterTheRun() {
    int requests = 0;
    Platform::setPowerOffOverride([&requests](QString *error) {
        ++requests;
        *error = QStringLiteral("Interactive authentication required.");
        return false;
    });
    SettingsFile::setValue(SettingsFile::kDown, 1);
    addClip(media(QStringLiteral("av.mp4")), kMp4);

    // The countdown, answered with "ShutDown": the refusal is told.
    bool countdownShown = false;
    whenModalOpens<openProgress>(
        [&](openProgress *countdown) {
            countdownShown = true;
            countdown->findChild<QPushButton *>(QStringLiteral("pushButtonShutDown"))->click();
        },
        kRunTimeoutMs);
    startRun();
    QVERIFY(waitForRunEnd());
    QVERIFY(shutdownTimer()->isActive());
    QCOMPARE(shutdownTimer()->interval(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(countdownShown, kEventTimeoutMs);
    QCOMPARE(requests, 1);
    const auto refusal = [this] {
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->isVisible() &&
                box->text().contains(QStringLiteral("could not be switched off")))
                return box;
        }
        return static_cast<QMessageBox *>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusal(), kEventTimeoutMs);
    QVERIFY(refusal()->text().contains(QStringLiteral("Interactive authentication required.")));
    refusal()->close();

    // Two more runs end with the setting still on: one countdown each, and
    // "Cancel" asks for nothing.
    int countdowns = 0;
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, this, [&countdowns] {
        if (auto *countdown = qobject_cast<openProgress *>(QApplication::activeModalWidget())) {
            ++countdowns;
            countdown->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
        }
    });
    canceller.start(20);
    for (int run = 1; run <= 2; ++run) {
        row(0)->setCheckState(0, Qt::Checked);
        startRun();
        QVERIFY(waitForRunEnd());
        // Seen only once the countdown's timeout is over, a second
        // countdown of the same timeout included; and none is left to come.
        QTRY_COMPARE_WITH_TIMEOUT(countdowns, run, kEventTimeoutMs);
        QVERIFY(!shutdownTimer()->isActive());
        QCOMPARE(countdowns, run);
    }
    canceller.stop();
    QCOMPARE(requests, 1);

    // "Do Nothing" before a run ends: no countdown.
    SettingsFile::setValue(SettingsFile::kDown, 0);
    row(0)->setCheckState(0, Qt::Checked);
    startRun();
    QVERIFY(waitForRunEnd());
    QVERIFY(!shutdownTimer()->isActive());
}

QTEST_MAIN(tst_RunConversions)
#include "tst_runconversions.moc"
