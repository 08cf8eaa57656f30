#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "addfilesfixture.h"
#include "conversion/scriptfile.h"
#include "conversion/scriptwriter.h"
#include "filelist/addflow.h"
#include "filelist/outputnaming.h"
#include "folders/folderwork.h"
#include "folders/outputpaths.h"
#include "windowtestutil.h"
#include "../support/processstate.h"

using WindowTest::media;

namespace {

// Every sync the program makes in this process passes here, as strace would
// see it: those of the window's thread are counted.
struct Syncs {
    pthread_t window = pthread_self();
    std::atomic<int> ofWindow{0};

    int pass(long call, int fd)
    {
        if (pthread_equal(pthread_self(), window))
            ++ofWindow;
        return int(::syscall(call, fd));
    }
};

Syncs &syncs()
{
    static Syncs shared;
    return shared;
}

// Holds the scripts' writer, as a disk that writes slowly holds it: while
// held, its next piece of work waits. The rest of the folder work goes on.
class ScriptsHeld {
public:
    ScriptsHeld()
    {
        const std::shared_ptr<State> state = m_state;
        FolderWork::setBeforeEachHook([state] {
            if (QThread::currentThread()->objectName() != QLatin1String(ScriptWriter::kWorkName))
                return;
            std::unique_lock<std::mutex> lock(state->mutex);
            state->released.wait(lock, [&] { return !state->held; });
        });
    }
    ~ScriptsHeld()
    {
        release();
        FolderWork::setBeforeEachHook({});
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->held = false;
        }
        m_state->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool held = true; // mutex
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The probes of this process that the stub holds (it sleeps in their
// place), ended and not yet reaped too.
int hungProbes()
{
    int count = 0;
    for (const qint64 child : childrenOf(QCoreApplication::applicationPid()))
        count += processName(child) == "sleep";
    return count;
}

} // namespace

extern "C" int fsync(int fd)
{
    return syncs().pass(SYS_fsync, fd);
}

extern "C" int fdatasync(int fd)
{
    return syncs().pass(SYS_fdatasync, fd);
}

// An add on the real main window under load: the window keeps answering
// while the files are probed, its disk waits happen away from it, probes
// run side by side within the machine's limits, the user ends an add at
// once, and the cost of a row stays flat however long the list.
class tst_AddUnderLoad : public QObject, protected AddFilesFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowKeepsWorkingWhileProbing();
    void scriptsReachTheDiskAwayFromTheWindow();
    void editsReachTheDiskAwayFromTheWindow();
    void probesSideBySideChangeNothingButTime();
    void fewerDescriptorsProbeFewerAtOnce();
    void aLimitOfAddressSpaceAddsEveryFile();
    void userEndsTheAddAtOnce_data();
    void userEndsTheAddAtOnce();
    void costPerRowStaysFlat_data();
    void costPerRowStaysFlat();

private:
    // Rows as a list of that many files has them, made without probing;
    // their outputs in outputFolder.
    void listRows(int count, const QString &outputFolder);
};

void tst_AddUnderLoad::initTestCase()
{
    QVERIFY(QFile::exists(media("av.mp4")));
    syncs().window = pthread_self();
}

void tst_AddUnderLoad::init()
{
    openWindow();
}

void tst_AddUnderLoad::cleanup()
{
    closeWindow();
}

void tst_AddUnderLoad::listRows(int count, const QString &outputFolder)
{
    for (int index = 0; index < count; ++index) {
        const QString name = QStringLiteral("listed%1").arg(index);
        auto *row = new QTreeWidgetItem(QStringList{QString(), name + ".mp4",
                                                    FileRow::kStatusReady, "00:00:02", "00:00:02",
                                                    QString(), name + ".avi"});
        row->setCheckState(FileRow::CheckColumn, Qt::Checked);
        list()->addTopLevelItem(row);
        FileRow::setArguments(row, {"-i", inFiles("listed/" + name + ".mp4"), "-y",
                                    outputFolder + '/' + name + ".avi"});
    }
}

void tst_AddUnderLoad::windowKeepsWorkingWhileProbing()
{
    // Timers and painting go on while files are probed.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    QStringList clips;
    for (int index = 0; index < 6; ++index)
        clips << copyOf("av.mp4", QStringLiteral("many/clip%1.mp4").arg(index));
    // A drag that arrives meanwhile is refused, and no second add starts
    // inside the first.
    bool dragRefused = false;
    QTimer::singleShot(30, this, [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(media("av.avi"))});
        dragRefused = !fixture.dragEnter(data);
        window->addDroppedUrls(data.urls());
    });
    QElapsedTimer clock;
    clock.start();
    window->addPickedFiles(clips);
    const qint64 spent = clock.elapsed();
    QVERIFY(dragRefused);
    QCOMPARE(list()->topLevelItemCount(), 6);
    QVERIFY2(ticks >= spent / 10 / 4, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(spent)));
}

// Nothing an add writes waits for the disk on the window's thread, however
// slowly the disk syncs; a Convert waits for the rows' scripts instead.
void tst_AddUnderLoad::scriptsReachTheDiskAwayFromTheWindow()
{
    syncs().ofWindow = 0;
    ScriptsHeld held;
    // Dropped: picking files stores their folder, in a settings file of its
    // own.
    window->addDroppedUrls({QUrl::fromLocalFile(media("av.mp4")),
                            QUrl::fromLocalFile(media("av.mkv")),
                            QUrl::fromLocalFile(media("audio.mp3"))});
    QCOMPARE(list()->topLevelItemCount(), 3);
    QCOMPARE(syncs().ofWindow.load(), 0);
    QStringList scripts;
    for (int index = 0; index < 3; ++index)
        scripts << FileRow::effects(row(index)).value(FileRow::ScriptPathEntry);
    QVERIFY(!QFile::exists(scripts.first()));
    // An edit saved meanwhile stays: a first script never takes its place.
    QVERIFY(QDir().mkpath(QFileInfo(scripts.last()).absolutePath()));
    QVERIFY(ScriptFile::replace(scripts.last(), QStringLiteral("edited\n")));

    bool scriptsThere = false;
    int started = 0;
    connect(&window->conversion(), &ConversionController::jobStarted, this, [&] {
        ++started;
        scriptsThere = std::all_of(scripts.cbegin(), scripts.cend(),
                                   [](const QString &script) { return QFile::exists(script); });
    });
    window->on_ConvertePushButton_clicked();
    QTRY_COMPARE(ui()->labelShowState->text(), QStringLiteral("Checking the output folder..."));
    QCOMPARE(started, 0);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(started, 1, WindowTest::kEventTimeoutMs);
    QVERIFY(scriptsThere);
    window->on_StopConvertePushButton_clicked();
    QFile edited(scripts.last());
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), QByteArray("edited\n"));
}

// The editor's answer and a removed script written again before its job
// wait for the disk away from the window's thread: the row takes the edit,
// and the job starts, once the script is there.
void tst_AddUnderLoad::editsReachTheDiskAwayFromTheWindow()
{
    window->addDroppedUrls({QUrl::fromLocalFile(media("av.mp4"))});
    QCOMPARE(list()->topLevelItemCount(), 1);
    const QString script = FileRow::effects(row(0)).value(FileRow::ScriptPathEntry);
    QTRY_VERIFY(window->conversion().scripts().isSettled());
    QTemporaryDir tools;
    QFile editor(tools.filePath(QStringLiteral("parlane")));
    QVERIFY(editor.open(QIODevice::WriteOnly));
    editor.write("#!/bin/sh\necho 'answer -ss 1 -t 1 -cropleft 0 -croptop 0 -cropright 0 "
                 "-cropbottom 0 -saturation 0 -brightness 0 -contrast 0 -drop 0' >&2\n");
    editor.close();
    QVERIFY(editor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    syncs().ofWindow = 0;
    ScriptsHeld held;
    list()->setCurrentItem(row(0));
    Platform::setInstallDir(tools.path());
    window->on_editVideo_clicked();
    Platform::setInstallDir(WindowTest::stage());
    QTRY_VERIFY_WITH_TIMEOUT(ui()->textEdit->toPlainText().contains("-ss 1 -t 1"),
                             WindowTest::kEventTimeoutMs);
    QVERIFY(!FileRow::arguments(row(0)).contains(QStringLiteral("-ss")));
    QVERIFY(!list()->isEnabled());
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(list()->isEnabled(), WindowTest::kEventTimeoutMs);
    QCOMPARE(Arguments::value(FileRow::arguments(row(0)), QStringLiteral("-ss")),
             QStringLiteral("1"));

    QVERIFY(QFile::remove(script));
    bool scriptThere = false;
    const QProcess *transcoder = &window->conversion().job().process();
    connect(transcoder, &QProcess::started, this, [&] { scriptThere = QFile::exists(script); });
    QSignalSpy started(transcoder, &QProcess::started);
    window->on_ConvertePushButton_clicked();
    QVERIFY(started.wait(WindowTest::kEventTimeoutMs));
    QVERIFY(scriptThere);
    window->on_StopConvertePushButton_clicked();
    QCOMPARE(syncs().ofWindow.load(), 0);
}

void tst_AddUnderLoad::probesSideBySideChangeNothingButTime()
{
    // Clips of one name, a file turned away unprobed, and two clips whose
    // probes fail at once, or never end while STUB_HANGS is set. The limit
    // on a probe, shorter than the program's, is what the hung probes are
    // waited for; it still gives every real probe (a tenth of a second,
    // one or two on a busy machine) room to end.
    const int kLimitMs = TestTime::bound(4000);
    QTemporaryDir tools;
    QVERIFY(useToolScript(tools, QStringLiteral("case \"$2\" in */stuck/*)\n"
                                                "    [ -z \"$STUB_HANGS\" ] || exec sleep 60\n"
                                                "    exit 1 ;;\n"
                                                "esac\n"
                                                "exec \"%1/korvex\" \"$@\"\n")));
    const QStringList stuck = {copyOf("av.mp4", "stuck/a.mp4"), copyOf("av.mkv", "stuck/b.mkv")};
    const QStringList paths = {copyOf("av.mp4", "a/clip.mp4"), stuck.at(0),
                               inFiles("notes.txt"),           copyOf("av.avi", "b/clip.avi"),
                               stuck.at(1),                    copyOf("audio.mp3", "c/clip.mp3"),
                               copyOf("av.mkv", "d/clip.mkv")};

    struct Outcome {
        QStringList outputs;
        QStringList failed;
        qint64 ms = 0;
    };
    const auto add = [&](int workers) {
        window->clean();
        window->addFlow().probePool().setWorkerCount(workers);
        WindowTest::ModalAnswerer answerer;
        QElapsedTimer clock;
        clock.start();
        window->addPickedFiles(paths);
        Outcome outcome;
        outcome.ms = clock.elapsed();
        outcome.failed = answerer.failedFiles;
        for (int index = 0; index < list()->topLevelItemCount(); ++index)
            outcome.outputs << OutputPaths::fileName(outputPath(index));
        return outcome;
    };

    const Outcome serial = add(1);
    QCOMPARE(fixture.names(), QStringList({"clip.mp4", "clip.avi", "clip.mp3", "clip.mkv"}));
    QCOMPARE(serial.failed, QStringList({stuck.at(0), inFiles("notes.txt"), stuck.at(1)}));
    QCOMPARE(QSet<QString>(serial.outputs.cbegin(), serial.outputs.cend()).size(), 4);

    qputenv("STUB_HANGS", "1");
    window->addFlow().probePool().setTimeoutMs(kLimitMs);
    const Outcome sideBySide = add(3);
    qunsetenv("STUB_HANGS");
    QCOMPARE(fixture.names(), QStringList({"clip.mp4", "clip.avi", "clip.mp3", "clip.mkv"}));
    QCOMPARE(sideBySide.outputs, serial.outputs);
    QCOMPARE(sideBySide.failed, serial.failed);
    QCOMPARE(list()->currentItem(), row(3));
    QVERIFY(!fixture.dialog<openProgress>()->isVisible());
    // Both hung probes were ended by the limit, together (one after the
    // other would take twice as long), and none of them is left. The limit
    // is a coarse timer, which may fire up to a twentieth early.
    QVERIFY2(sideBySide.ms >= kLimitMs * 19 / 20 && sideBySide.ms < 2 * kLimitMs,
             qPrintable(QString::number(sideBySide.ms)));
    QTRY_COMPARE(hungProbes(), 0);
}

// With descriptors for a probe or two, not for one a core: the add probes
// fewer files at once and lists them all, rather than take the transcoder
// for missing.
void tst_AddUnderLoad::fewerDescriptorsProbeFewerAtOnce()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers test memory through a pipe before they read it (a
    // type's table, for one): with every descriptor in use they cannot, and
    // report a fault that is not there.
    QSKIP("The sanitizers need descriptors of their own.");
#endif
    constexpr int kFiles = 12;
    constexpr int kWorkers = 8;
    // Room for a probe's start, the window's own few calls meanwhile, and
    // not for a start while a few more probes run.
    constexpr rlim_t kSpareDescriptors = 16;
    QStringList paths;
    for (int index = 0; index < kFiles; ++index)
        paths << copyOf("av.mp4", QStringLiteral("clip%1.mp4").arg(index));
    window->addFlow().probePool().setWorkerCount(kWorkers);
    QStringList problems;
    connect(&window->addFlow(), &AddFlow::problem, this,
            [&problems](const QString &text) { problems << text; });

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // New descriptors take the lowest free numbers below the limit: the free
    // ones below the highest open are filled, and the room lies above it.
    int highest = 0;
    const QStringList open = QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : open)
        highest = std::max(highest, fd.toInt());
    std::vector<int> fillers;
    for (int fd = ::dup(STDERR_FILENO); fd >= 0 && fd < highest; fd = ::dup(STDERR_FILENO))
        fillers.push_back(fd);
    rlimit few = before;
    few.rlim_cur = rlim_t(highest) + 1 + kSpareDescriptors;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
    bool limited = true;
    const auto putBack = [&] {
        if (!std::exchange(limited, false))
            return;
        ::setrlimit(RLIMIT_NOFILE, &before);
        for (const int fd : fillers)
            ::close(fd);
    };
    const auto restore = qScopeGuard(putBack);
    WindowTest::ModalAnswerer answerer;
    window->addPickedFiles(paths);
    putBack();

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(list()->topLevelItemCount(), kFiles);
    QVERIFY(answerer.failedFiles.isEmpty());
}

// The window, started as the program starts, adds files under a limit of
// the address space (ulimit -v) that its memory fits well within, however
// many threads it runs.
void tst_AddUnderLoad::aLimitOfAddressSpaceAddsEveryFile()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's shadow memory takes more address space than any such limit.");
#endif
    constexpr int kFiles = 20;
    constexpr int kEndsWithinMs = 60000;
    const QString limit = QStringLiteral("--as=900000000");
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        QSKIP("prlimit is not installed");
    QTemporaryDir clips;
    for (int index = 0; index < kFiles; ++index)
        QVERIFY(
            QFile::copy(media("av.mp4"), clips.filePath(QStringLiteral("clip%1.mp4").arg(index))));
    QProcess driver;
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(
        QStringLiteral("prlimit"),
        {limit, QCoreApplication::applicationDirPath() + QStringLiteral("/add-files-bench-driver"),
         qEnvironmentVariable("QUILLORA_STAGE_DIR"), clips.path()});
    const bool ended = driver.waitForFinished(kEndsWithinMs);
    const QByteArray said = driver.readAll();
    if (!ended)
        driver.kill();
    QVERIFY2(ended && driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0,
             said.right(2000).constData());
    QVERIFY2(said.contains(QByteArray(" rows=") + QByteArray::number(kFiles) + ' '),
             said.right(2000).constData());
}

void tst_AddUnderLoad::userEndsTheAddAtOnce_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("Cancel") << false;
    QTest::newRow("the window's close box") << true;
}

// The second file's probe never ends by itself. The add's Cancel ends the
// add at once with the rows listed so far; the window's close box closes
// the window at once.
void tst_AddUnderLoad::userEndsTheAddAtOnce()
{
    QFETCH(bool, closing);
    QTemporaryDir tools;
    QVERIFY(useToolScript(tools, QStringLiteral("case \"$2\" in */stuck/*) exec sleep 60 ;; esac\n"
                                                "exec \"%1/korvex\" \"$@\"\n")));
    const QStringList paths = {copyOf("av.mp4", "first.mp4"), copyOf("av.mp4", "stuck/second.mp4"),
                               copyOf("av.mp4", "third.mp4")};
    openProgress *progress = fixture.dialog<openProgress>();
    QWidget *target = closing ? static_cast<QWidget *>(ui()->closeAll)
                              : progress->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
    QElapsedTimer sinceClick;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            question->accept(); // "Exit?"
        if (sinceClick.isValid() || list()->topLevelItemCount() < 1 || !progress->isVisible())
            return;
        sinceClick.start();
        // Clicked on a turn of its own: the "Exit?" question it may open
        // is answered by this poll.
        QTimer::singleShot(0, target, [target] { QTest::mouseClick(target, Qt::LeftButton); });
    });
    poll.start(WindowTest::kPollMs);
    window->addPickedFiles(paths);
    QVERIFY(sinceClick.isValid());
    constexpr int kAtOnceMs = 5000; // the stuck probe would take 30 s
    QVERIFY2(sinceClick.elapsed() < kAtOnceMs, qPrintable(QString::number(sinceClick.elapsed())));
    QCOMPARE(fixture.names(), QStringList{QStringLiteral("first.mp4")});
    QCOMPARE(window->isVisible(), !closing);
    QVERIFY(!progress->isVisible());
    // The stuck probe was killed: it ends soon after, on the probes' thread.
    QTRY_COMPARE(hungProbes(), 0);
}

void tst_AddUnderLoad::costPerRowStaysFlat_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<int>("shortList");
    QTest::addColumn<int>("longList");
    // Starting each probe costs the same at any length and outweighs what
    // the list once cost each file: the long list is the longer here.
    QTest::newRow("adding files") << true << 300 << 3000;
    QTest::newRow("typing a Destination") << false << 200 << 2000;
}

// What one file added, or one row moved to a new Destination, costs the
// program stays the same however long the list is: nothing goes through
// every other row again for each one. Measured in the window thread's
// processor time, which a busy machine does not stretch the way it
// stretches the clock.
void tst_AddUnderLoad::costPerRowStaysFlat()
{
    QFETCH(bool, adding);
    QFETCH(int, shortList);
    QFETCH(int, longList);
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const auto settled = [this] {
        return QTest::qWaitFor([this] { return window->outputNaming().isSettled(); }, 120000);
    };
    // What an add does once, whatever number of files it brings (it gathers
    // the names listed), is shared by enough files to weigh little. The
    // list's view lays out all its rows again once a turn of the add, and
    // the turns follow the probes' pace: the view is hidden while the clock
    // runs, so that what is measured is what each file costs the program.
    constexpr int kAdded = 60;
    QStringList clips;
    for (int index = 0; index < kAdded; ++index)
        clips << copyOf("av.mp4", QStringLiteral("added/clip%1.mp4").arg(index));
    const auto costPerRow = [&](int rows) {
        window->clean();
        listRows(rows, fixture.outFolder());
        // The rows listed are looked at before the clock starts.
        window->applyOutputFolder(fixture.outFolder());
        if (!settled())
            return -1.0;
        list()->hide();
        const double before = cpuSeconds();
        if (adding)
            window->addPickedFiles(clips);
        else
            window->applyOutputFolder(fixture.files->filePath(QStringLiteral("elsewhere")));
        const bool done = settled();
        const double spent = cpuSeconds() - before;
        list()->show();
        return done ? spent / (adding ? kAdded : rows) : -1.0;
    };
    // The least of a few rounds: a busy machine adds to what a round costs,
    // never takes from it, and beside a whole test suite it may add to two.
    double shortCost = -1;
    double longCost = -1;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &[rows, least] : {std::pair{shortList, &shortCost}, {longList, &longCost}}) {
            const double cost = costPerRow(rows);
            QVERIFY(cost > 0);
            if (*least < 0 || cost < *least)
                *least = cost;
        }
    }
    QCOMPARE(list()->topLevelItemCount(), longList + (adding ? kAdded : 0));
    QVERIFY2(longCost < 1.5 * shortCost,
             qPrintable(QStringLiteral("%1 ms a row at %2 rows, %3 ms at %4")
                            .arg(shortCost * 1000)
                            .arg(shortList)
                            .arg(longCost * 1000)
                            .arg(longList)));
}

QTEST_MAIN(tst_AddUnderLoad)
#include "tst_addunderload.moc"
