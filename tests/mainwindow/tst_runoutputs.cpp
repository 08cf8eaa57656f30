#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "conversion/transcoderjob.h"
#include "filelist/filerow.h"
#include "folders/folderwork.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/maxdriverdialog.h"
#include "mainwindow/preferencedialog.h"
#include "platform/platform.h"
#include "runconversionsfixture.h"
#include "testfsmount.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

using namespace RunTest;
using namespace WindowTestSupport;

// Where a run's outputs go: names that never replace a file, output folders
// that have gone or do not answer, part files; and a machine short of room,
// on the disk or for processes.
class tst_RunOutputs : public QObject, protected RunConversionsFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void killedTranscoderLeavesNoPartFile();
    void outputNeverReplacesAListedSource();
    void outputNeverReplacesAFileOnDisk();
    void fileSavedUnderTheNameDuringTheJobIsKept();
    void missingOutputFolderIsMadeAgain();
    void folderGoneAnswerNeverHoldsConvert();
    void convertNeverWaitsOnTheFolder();
    void stopEndsTheFolderCheck();
    void outputFolderGoneAtAJobsStart();
    void stopNeverWaitsOnTheFolder();
    void stopDuringThePublishIsNotLost();
    void closingOnAFrozenShareLeavesNoPartFile();
    void windowAnswersWhileTheDestinationHangs_data();
    void windowAnswersWhileTheDestinationHangs();
    void partFilesLeftInTheFolderGo();
    void fullDiskStopsTheRun();
    void runShortOfProcessesStops();
};

namespace {

// Stands in for a network share that stops answering: while it is closed,
// every piece of the window's folder work waits.
class FolderGate {
public:
    FolderGate() : m_state(std::make_shared<State>()) {
        const std::shared_ptr<State> state = m_state;
        FolderWork::setBeforeEachHook([state] {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->opened.wait(lock, [&] { return state->open; });
        });
    }
    ~FolderGate() {
        open();
        FolderWork::setBeforeEachHook({});
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->opened.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

// Answers the next question box with the button of that text; the flag
// tells once it has been answered.
std::shared_ptr<bool> answerQuestion(const QString &button) {
    const auto answered = std::make_shared<bool>(false);
    whenModalOpens<QMessageBox>(
        [button, answered](QMessageBox *box) {
            for (QAbstractButton *choice : box->buttons()) {
                if (choice->text() == button) {
                    *answered = true;
                    choice->click();
                }
            }
        },
        kEventTimeoutMs);
    return answered;
}

} // namespace

void tst_RunOutputs::initTestCase() {
    findInstallation();
}

void tst_RunOutputs::init() {
    openWindow();
}

void tst_RunOutputs::cleanup() {
    closeWindow();
}

void tst_RunOutputs::killedTranscoderLeavesNoPartFile() {
    QVERIFY(startSlowJob(kMp4));
    QVERIFY2(filesIn(out->path()).filter(QStringLiteral(".korvex-")).size() == 1,
             qPrintable(filesIn(out->path()).join(QLatin1Char(' '))));

    QVERIFY(::kill(pid_t(run().job().processId()), SIGKILL) == 0);
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    // Removed in the background, as the share it may be on could hang.
    QTRY_COMPARE(filesIn(out->path()), QStringList());
}

// The output folder is the sources' own: party.mp4 would be converted to
// party.avi, which is listed too.
void tst_RunOutputs::outputNeverReplacesAListedSource() {
    QTemporaryDir sources;
    const QString mp4 = sources.filePath(QStringLiteral("party.mp4"));
    const QString avi = sources.filePath(QStringLiteral("party.avi"));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), mp4));
    QVERIFY(QFile::copy(media(QStringLiteral("av.avi")), avi));
    const QByteArray original = contentOf(avi);
    // Typed into the field, as a user does.
    ui()->PathLine->selectAll();
    QTest::keyClicks(ui()->PathLine, sources.path());
    QTest::keyClick(ui()->PathLine, Qt::Key_Return);
    window->addPickedFiles({mp4, avi});
    QCOMPARE(ui()->treeWidget->topLevelItemCount(), 2);

    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(statusOf(1), QStringLiteral("finished"));
    QVERIFY(contentOf(avi) == original);
    QVERIFY(outputOf(0) != outputOf(1));
    for (int index = 0; index < 2; ++index) {
        QVERIFY(outputOf(index) != mp4 && outputOf(index) != avi);
        QCOMPARE(row(index)->text(FileRow::OutputFileColumn),
                 QFileInfo(outputOf(index)).fileName());
        QVERIFY(facts(outputOf(index)).seconds > 1.5);
    }
}

// The user's own clip.avi in the output folder, and another that turns up
// there after the row was made: both stay, and each run takes a free name.
void tst_RunOutputs::outputNeverReplacesAFileOnDisk() {
    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(media(QStringLiteral("av.mp4")), source));
    QVERIFY(writeFile(out->filePath(QStringLiteral("clip.avi")), "mine"));
    addClip(source, kAvi);
    QCOMPARE(outputOf(0), out->filePath(QStringLiteral("clip1.avi")));

    QVERIFY(writeFile(out->filePath(QStringLiteral("clip1.avi")), "later"));
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(outputOf(0), out->filePath(QStringLiteral("clip2.avi")));
    QCOMPARE(row(0)->text(FileRow::OutputFileColumn), QStringLiteral("clip2.avi"));
    QCOMPARE(contentOf(out->filePath(QStringLiteral("clip.avi"))), QByteArray("mine"));
    QCOMPARE(contentOf(out->filePath(QStringLiteral("clip1.avi"))), QByteArray("later"));
    QVERIFY(facts(outputOf(0)).seconds > 1.5);

    // Converted again: beside the first run's file.
    row(0)->setCheckState(0, Qt::Checked);
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(outputOf(0), out->filePath(QStringLiteral("clip3.avi")));
    QVERIFY(facts(out->filePath(QStringLiteral("clip2.avi"))).seconds > 1.5);
    QVERIFY(facts(outputOf(0)).seconds > 1.5);
}

// Someone saves a file under the row's output name while it converts: the
// file stays, and the row names the file the transcoder wrote instead.
void tst_RunOutputs::fileSavedUnderTheNameDuringTheJobIsKept() {
    addShortSlowClip(kAvi);
    startRun();
    // The job has taken its name once its transcoder writes: no progress
    // needs to have come yet.
    QVERIFY(QTest::qWaitFor(
        [this] {
            return run().job().isRunning() &&
                   !filesIn(out->path()).filter(QStringLiteral(".korvex-")).isEmpty();
        },
        kEventTimeoutMs));
    QFile mine(outputOf(0));
    QVERIFY(mine.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    mine.write("mine");
    mine.close();
    QVERIFY(run().job().isRunning());
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QCOMPARE(contentOf(out->filePath(QStringLiteral("short.avi"))), QByteArray("mine"));
    QCOMPARE(outputOf(0), out->filePath(QStringLiteral("short1.avi")));
    QCOMPARE(row(0)->text(FileRow::OutputFileColumn), QStringLiteral("short1.avi"));
    QVERIFY(facts(outputOf(0)).seconds > kShortSlowSeconds - 0.5);
}

// A remembered output folder that was deleted since (a share that is not
// mounted): asked about, and made again only when the user says so.
void tst_RunOutputs::missingOutputFolderIsMadeAgain() {
    const QString folder = out->filePath(QStringLiteral("gone/deeper"));
    QVERIFY(QDir().mkpath(folder));
    ui()->PathLine->setText(folder);
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    QVERIFY(QDir(out->filePath(QStringLiteral("gone"))).removeRecursively());
    const std::shared_ptr<bool> stopped = answerQuestion(QStringLiteral("Stop"));
    window->on_ConvertePushButton_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(*stopped, kEventTimeoutMs);
    QVERIFY(!run().isActive());
    QVERIFY(!QFileInfo::exists(out->filePath(QStringLiteral("gone"))));
    QCOMPARE(row(0)->text(2), QStringLiteral("Ready"));

    answerQuestion(QStringLiteral("Make It Again"));
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QVERIFY(facts(outputOf(0)).seconds > 1.5);

    // One that cannot be made again: told once, and nothing starts.
    QVERIFY(writeFile(out->filePath(QStringLiteral("blocker")), "a file"));
    ui()->PathLine->setText(out->filePath(QStringLiteral("blocker/sub")));
    addClip(media(QStringLiteral("av.avi")), kMp4);
    window->on_ConvertePushButton_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(!window->findChildren<QMessageBox *>().isEmpty(), kEventTimeoutMs);
    QVERIFY(!run().isActive());
    QCOMPARE(row(1)->text(2), QStringLiteral("Ready"));
    const QList<QMessageBox *> told = window->findChildren<QMessageBox *>();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first()->text().contains(out->filePath(QStringLiteral("blocker"))),
             qPrintable(told.first()->text()));
    told.first()->close();
}

// The question about a gone Destination always settles Convert's start: an
// answer that a stop has overtaken makes nothing and starts nothing, and a
// receiver that lets the question go unanswered leaves Convert working.
void tst_RunOutputs::folderGoneAnswerNeverHoldsConvert() {
    const QString folder = out->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    ui()->PathLine->setText(folder);
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    QVERIFY(QDir(folder).removeRecursively());
    QSignalSpy ready(&run(), &ConversionController::outputFoldersReady);

    bool answered = false;
    whenModalOpens<QMessageBox>(
        [&](QMessageBox *box) {
            window->on_StopConvertePushButton_clicked();
            QVERIFY(!run().isCheckingFolders());
            for (QAbstractButton *choice : box->buttons()) {
                if (choice->text() == QStringLiteral("Make It Again")) {
                    answered = true;
                    choice->click();
                }
            }
        },
        kEventTimeoutMs);
    window->on_ConvertePushButton_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(answered, kEventTimeoutMs);

    QVERIFY(disconnect(&run(), &ConversionController::folderGone, window, nullptr));
    int asked = 0;
    connect(&run(), &ConversionController::folderGone, this, [&asked] { ++asked; });
    window->on_ConvertePushButton_clicked();
    // The folder work answers in turn: a look that the overtaken answer
    // asked for would have made the folder by now.
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, kEventTimeoutMs);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(ready.isEmpty());
    QVERIFY(!run().isActive());
    QVERIFY(!run().isCheckingFolders());
    window->on_ConvertePushButton_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(asked, 2, kEventTimeoutMs);
    QCOMPARE(row(0)->text(2), QStringLiteral("Ready"));
}

// The typed Destination has gone, and its share stops answering when Convert
// is clicked: the click gives the window back at once, and the question
// comes once the folder answers.
void tst_RunOutputs::convertNeverWaitsOnTheFolder() {
    const QString folder = out->filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(folder));
    ui()->PathLine->setText(folder);
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    QVERIFY(QDir(folder).removeRecursively());
    const std::shared_ptr<bool> asked = answerQuestion(QStringLiteral("Make It Again"));
    QSignalSpy ready(&run(), &ConversionController::outputFoldersReady);
    {
        FolderGate gate;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(ui()->ConvertePushButton, Qt::LeftButton);
        constexpr int kAtOnceMs = 2000;
        QVERIFY2(clock.elapsed() < kAtOnceMs, qPrintable(QString::number(clock.elapsed())));
        bool ticked = false;
        QTimer::singleShot(50, window, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, kEventTimeoutMs);
        QVERIFY(!*asked);
        QVERIFY(!run().isActive());
        QCOMPARE(row(0)->text(2), QStringLiteral("Ready"));
        // A second click while the first is answered starts nothing more.
        window->on_ConvertePushButton_clicked();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(*asked, kEventTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, kEventTimeoutMs);
    }
    QVERIFY(waitForRunEnd());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QVERIFY(facts(outputOf(0)).seconds > 1.5);
}

// Convert on a Destination that does not answer says that the folder is
// being checked, and Stop ends the wait: the answer that comes later
// starts nothing.
void tst_RunOutputs::stopEndsTheFolderCheck() {
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    QSignalSpy ready(&run(), &ConversionController::outputFoldersReady);
    {
        FolderGate gate;
        QTest::mouseClick(ui()->ConvertePushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->labelShowState->text().isEmpty(), kEventTimeoutMs);
        QVERIFY(ui()->StopConvertePushButton->isEnabled());
        QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
        QVERIFY(ui()->labelShowState->text().isEmpty());
        QVERIFY(!ui()->StopConvertePushButton->isEnabled());
    }
    // The stale answer has come by the time the next Convert's does.
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
}

// The folder goes between Convert and the job's start (the share went away
// during the run): asked about again; where it cannot be made, the run ends
// there and says so once.
void tst_RunOutputs::outputFolderGoneAtAJobsStart() {
    const QString folder = out->filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(folder));
    ui()->PathLine->setText(folder);
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    bool asked = false;
    {
        // The Convert click's own look found the folder; the job's start
        // waits for the share.
        startRun();
        FolderGate gate;
        QVERIFY(QDir(folder).removeRecursively());
        whenModalOpens<QMessageBox>(
            [&](QMessageBox *box) {
                asked = box->text().contains(folder);
                for (QAbstractButton *choice : box->buttons()) {
                    if (choice->text() == QStringLiteral("Make It Again"))
                        choice->click();
                }
            },
            kEventTimeoutMs);
        gate.open();
        QVERIFY(waitForRunEnd());
    }
    QVERIFY(asked);
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QVERIFY(facts(outputOf(0)).seconds > 1.5);

    addClip(media(QStringLiteral("av.avi")), kMp4);
    row(0)->setCheckState(0, Qt::Checked);
    {
        startRun();
        FolderGate gate;
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "a file where the folder was"));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!run().isActive(), kEventTimeoutMs);
    }
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    QCOMPARE(row(1)->text(2), QStringLiteral("Ready"));
    QVERIFY(!run().job().isRunning());
    const QList<QMessageBox *> told = window->findChildren<QMessageBox *>();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first()->text().contains(folder), qPrintable(told.first()->text()));
    told.first()->close();
}

// A Destination share that stops answering while a job runs: the transcoder
// does not end when asked, and removing its part file would hang. Stop gives
// the window back at once all the same, and the clean-up follows later.
void tst_RunOutputs::stopNeverWaitsOnTheFolder() {
    QVERIFY(startSlowJob(kMp4));
    const qint64 pid = run().job().processId();
    const QString part = TranscoderJob::partFilePath(outputOf(0), pid);
    QVERIFY2(QFile::exists(part), qPrintable(part));
    // Held by a tracer, the transcoder takes no signal but a kill, like one
    // blocked in the folder of a share that hangs.
    QVERIFY(::ptrace(PTRACE_SEIZE, pid_t(pid), nullptr, nullptr) == 0);
    FolderGate gate;

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
    constexpr int kAtOnceMs = 2000;
    QVERIFY2(clock.elapsed() < kAtOnceMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(statusOf(0), QStringLiteral("stopped"));
    QVERIFY(!run().isActive());
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
    QVERIFY(ui()->ConvertePushButton->isVisibleTo(window));
    bool ticked = false;
    QTimer::singleShot(50, window, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, kEventTimeoutMs);

    // Ended for good: what it left goes once the folder answers again.
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    // Its end has been seen to by now; the removal waits for the folder.
    QTRY_VERIFY_WITH_TIMEOUT(!run().job().isRunning(), kEventTimeoutMs);
    QVERIFY(QFile::exists(part));
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(part), kEventTimeoutMs);
}

// The stop reaches the transcoder once it has begun to give the file its
// name: the file is there, and the row says finished, not stopped.
void tst_RunOutputs::stopDuringThePublishIsNotLost() {
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {QStringLiteral("--gated=rename,link")}, TestFsMount::WithGate);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    ui()->PathLine->setText(share.path());
    QVERIFY(startSlowJob(kMp4));
    share.closeGate();
    QTRY_VERIFY_WITH_TIMEOUT(share.callsHeld(), kRunTimeoutMs);

    QTest::mouseClick(ui()->StopConvertePushButton, Qt::LeftButton);
    QCOMPARE(statusOf(0), QStringLiteral("stopped"));
    share.openGate();
    QTRY_VERIFY_WITH_TIMEOUT(!run().job().isRunning(), kEventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(0), QStringLiteral("finished"), kEventTimeoutMs);
    QCOMPARE(row(0)->checkState(0), Qt::Unchecked);
    QVERIFY(qAbs(facts(outputOf(0)).seconds - 12.0) < 0.5);
}

// The window closes while its job writes onto a share that does not answer:
// the transcoder cannot end at once, and what it wrote goes once the share
// answers again.
void tst_RunOutputs::closingOnAFrozenShareLeavesNoPartFile() {
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {}, TestFsMount::WithGate);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    ui()->PathLine->setText(share.path());
    QVERIFY(startSlowJob(kMp4));
    QCOMPARE(filesIn(share.backing()).size(), 1);
    share.closeGate();
    QTRY_VERIFY_WITH_TIMEOUT(share.callsHeld(), kEventTimeoutMs);

    window->close();
    delete window;
    window = nullptr;
    QCOMPARE(filesIn(share.backing()).size(), 1);
    share.openGate();
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(share.backing()), QStringList(), kEventTimeoutMs);
}

void tst_RunOutputs::windowAnswersWhileTheDestinationHangs_data() {
    QTest::addColumn<QString>("action");
    for (const char *action : {"type", "add", "browse", "preferences", "open"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// With the Destination on a share that stops answering, each of these leaves
// the window's thread free: typing the share, a file added, and the folder
// dialogs that would start at the share (Browse, Preferences' Browse, Add
// File at the folder last added from). The rows take their names in that
// folder once it answers.
void tst_RunOutputs::windowAnswersWhileTheDestinationHangs() {
    QFETCH(QString, action);
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {}, TestFsMount::WithGate);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    const auto typeDestination = [this, &share] {
        ui()->PathLine->selectAll();
        QTest::keyClicks(ui()->PathLine, share.path());
        QTest::keyClick(ui()->PathLine, Qt::Key_Return);
    };
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    if (action != QStringLiteral("type")) {
        // Set while the share answers: the Destination, and the last folder
        // a file was added from.
        const QString onShare = share.path() + QStringLiteral("/audio.wav");
        QVERIFY(QFile::copy(media(QStringLiteral("audio.wav")), onShare));
        window->addPickedFiles({onShare});
        typeDestination();
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(outputOf(0)).absolutePath(), share.path(),
                                  kEventTimeoutMs);
    }
    share.closeGate();
    // A window that waited on the share would never see the gate open.
    static constexpr int kHeldForMs = 5000;
    const TestFsMount::LateOpener opener(share, kHeldForMs);
    // The share answers once the window has gone on for a few turns while
    // it held a call.
    constexpr int kTurnsWhileHeld = 5;
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    int turnsWhileHeld = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        if (share.callsHeld() && ++turnsWhileHeld == kTurnsWhileHeld)
            share.openGate();
    });
    tick.start(20);

    const auto cancelFolderDialog = [] {
        whenModalOpens<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    };
    if (action == QStringLiteral("type")) {
        typeDestination();
    } else if (action == QStringLiteral("add")) {
        window->addPickedFiles({media(QStringLiteral("audio.wav"))});
    } else if (action == QStringLiteral("browse")) {
        cancelFolderDialog();
        QTest::mouseClick(ui()->browsePushButton, Qt::LeftButton);
    } else if (action == QStringLiteral("preferences")) {
        whenModalOpens<preferenceDialog>([&cancelFolderDialog](preferenceDialog *dialog) {
            cancelFolderDialog();
            QTest::mouseClick(
                dialog->findChild<QPushButton *>(QStringLiteral("BrowseOutputButton")),
                Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                              Qt::LeftButton);
        });
        window->preferenceFun();
    } else {
        cancelFolderDialog();
        QTest::mouseClick(ui()->AddFile, Qt::LeftButton);
    }
    // The share was asked, and held the asking: not the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(turnsWhileHeld >= kTurnsWhileHeld, kHeldForMs / 2);
    longestGap = std::max(longestGap, sinceTick.elapsed());
    QVERIFY2(longestGap < kHeldForMs / 2, qPrintable(QStringLiteral("%1 ms").arg(longestGap)));

    const int rows = action == QStringLiteral("type") ? 1 : action == QStringLiteral("add") ? 3 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(ui()->treeWidget->topLevelItemCount(), rows, kEventTimeoutMs);
    for (int index = 0; index < rows; ++index)
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(outputOf(index)).absolutePath(), share.path(),
                                  kEventTimeoutMs);
}

// Left by jobs that lost their share, under other names: the next run into
// the folder takes away what this machine's ended jobs left, and nothing of
// another machine's.
void tst_RunOutputs::partFilesLeftInTheFolderGo() {
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString ours =
        TranscoderJob::partFilePath(out->filePath(QStringLiteral("old.avi")), gone);
    const QString theirs =
        out->filePath(QStringLiteral(".old.avi.korvex-elsewhere-%1.part").arg(gone));
    QVERIFY(writeFile(ours, "unfinished"));
    QVERIFY(writeFile(theirs, "unfinished"));
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("finished"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(ours), kEventTimeoutMs);
    QVERIFY(QFile::exists(theirs));
}

void tst_RunOutputs::fullDiskStopsTheRun() {
    // A real full disk: one megabyte of memory file system. Mounted where
    // the file-call helpers started ahead of need see it too.
    QTemporaryDir small;
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(small.path()).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("A size-limited folder needs root.");
    const auto unmount = qScopeGuard(
        [&small] { ::umount2(QFile::encodeName(small.path()).constData(), MNT_DETACH); });
    ui()->PathLine->setText(small.path());

    addSlowClip(kMp4);
    // The highest bitrate on offer fills the drive in the job's first seconds.
    const int bitrate = ui()->VBitrate->findText(QStringLiteral("8000K"));
    QVERIFY(bitrate >= 0);
    ui()->VBitrate->setCurrentIndex(bitrate);
    window->on_VBitrate_activated(ui()->VBitrate->currentText());
    QCOMPARE(Arguments::value(FileRow::arguments(row(0)), QStringLiteral("-b")),
             QStringLiteral("8000K"));
    addClip(media(QStringLiteral("av.mp4")), kMp4);
    QVERIFY(outputOf(0).startsWith(small.path()));

    bool noticeShown = false;
    whenModalOpens<maxDriverDialog>(
        [&](maxDriverDialog *notice) {
            noticeShown = true;
            // However it is closed, the run stays stopped.
            QVERIFY(!run().isActive());
            notice->close();
        },
        kRunTimeoutMs);
    startRun();
    QVERIFY(waitForRunEnd());
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown, kEventTimeoutMs);
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    // The red cross says what the drive answered.
    const QString tip = row(0)->toolTip(FileRow::StatusColumn);
    QVERIFY2(tip.contains(QStringLiteral("No space left on device")), qPrintable(tip));
    // The run is over: the row it never reached shows what it showed before.
    QCOMPARE(row(1)->text(2), QStringLiteral("Ready"));
    QVERIFY(!run().job().isRunning());
    QTRY_COMPARE(filesIn(small.path()), QStringList());
    QCOMPARE(ui()->labelShowState->text(), QString());
    QVERIFY(!ui()->StopConvertePushButton->isEnabled());
    QVERIFY(!run().isActive());
}

// The real transcoder under a limit of processes that leaves its ffmpeg no
// thread: the first job fails for want of room, says so, and the run ends
// there rather than fail every row the same way.
void tst_RunOutputs::runShortOfProcessesStops() {
    // Root is not held to a limit of processes: the transcoder runs as
    // nobody (65534), its files open to all.
    constexpr int kNobody = 65534;
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        QSKIP("A process limit that holds needs root to run the transcoder as another user.");
    QVERIFY(QFile::setPermissions(out->path(), QFile::Permissions(0x7777)));
    QTemporaryDir tools;
    for (const QString &entry : QDir(m_stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QStringLiteral("korvex"))
            QVERIFY(QFile::link(m_stage + QLatin1Char('/') + entry, tools.filePath(entry)));
    }
    QVERIFY(writeTool(tools.filePath(QStringLiteral("korvex")),
                      QStringLiteral("exec setpriv --reuid=%1 --regid=%1 --clear-groups prlimit "
                                     "--nproc=2 '%2/korvex' \"$@\"\n")
                          .arg(kNobody)
                          .arg(m_stage)
                          .toUtf8()));
    for (const char *clip : {"av.mp4", "av.avi", "av.mov"})
        addClip(media(QLatin1String(clip)), kMp4);
    QSignalSpy problems(&run(), &ConversionController::problem);
    Platform::setInstallDir(tools.path());

    startRun();
    QVERIFY(waitForRunEnd());
    QCOMPARE(statusOf(0), QStringLiteral("error"));
    const QString tip = row(0)->toolTip(FileRow::StatusColumn);
    QVERIFY2(tip.contains(QStringLiteral("Resource temporarily unavailable")), qPrintable(tip));
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().first().toString().contains(QStringLiteral("no room left")),
             qPrintable(problems.first().first().toString()));
    for (int index = 1; index < 3; ++index) {
        QCOMPARE(row(index)->text(2), QStringLiteral("Ready"));
        QCOMPARE(row(index)->checkState(0), Qt::Checked);
    }
}

QTEST_MAIN(tst_RunOutputs)
#include "tst_runoutputs.moc"
