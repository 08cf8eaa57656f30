#include <atomic>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "testfsmount.h"

// The installed program with the user's home folder on a drive that stops
// answering once the window is up: the window goes on answering while its
// settings are written and its timers read them, while Qt's own dialogs
// close and are asked for, and a logout ends it. A start while the drive
// does not answer says that it waits, ends at a logout, and starts once the
// drive answers.

namespace {

constexpr int kSkipExitCode = 77;
// Generous: the machine may be busy with a whole test suite.
constexpr int kEventTimeoutMs = 60000;
// The guard polls for a second start's message every second; the rest is
// room for a busy machine. A window held by the drive hears nothing.
constexpr int kHeardWithinMs = 2500;
// The window's first update check, with its reads and writes of the
// settings, comes 11 s after it is made.
constexpr qint64 kPastTheUpdateCheckMs = 13000;
constexpr int kLogoutEndsWithinMs = 5000;
constexpr int kShownOutputBytes = 2000;
const QSize kMainWindowSize(860, 600);
const QPoint kDestination(270, 549);
const QPoint kAddFile(64, 66);
// Generous: a start that waits for the drive shows nothing at all.
constexpr int kWaitShownWithinMs = 10000;
constexpr int kWatchPaceMs = 20;
constexpr int kHeldAtMostMs = 20000;
constexpr qint64 kLookPaceMs = 100;

QString xdotool(const QStringList &arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(kEventTimeoutMs);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QSize windowSize(const QString &id) {
    const QString text =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    const auto value = [&text](const char *key) {
        return QRegularExpression(QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)),
                                  QRegularExpression::MultilineOption)
            .match(text)
            .captured(1)
            .toInt();
    };
    return QSize(value("WIDTH"), value("HEIGHT"));
}

QString mainWindowOf(qint64 pid) {
    const QString ids =
        xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                 QStringLiteral("^Quillora$")});
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (windowSize(id) == kMainWindowSize)
            return id;
    }
    return QString();
}

// The visible windows of the process named name.
QStringList windowsOf(qint64 pid, const QString &name) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                    QStringLiteral("--name"), name})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits until look() holds, asking it at a walking pace: each look at the
// windows is an X client of its own, and a stream of them keeps a busy X
// server from the program's own connection.
template <typename Look>
bool lookUntil(Look look, int timeoutMs) {
    QElapsedTimer sinceLook;
    return QTest::qWaitFor(
        [&] {
            if (sinceLook.isValid() && sinceLook.elapsed() < kLookPaceMs)
                return false;
            sinceLook.start();
            return look();
        },
        timeoutMs);
}

// Whether the process's window thread ever waited for the drive while it
// was watched: a thread held by a FUSE drive waits in request_wait_answer.
class DriveWaitWatch {
public:
    explicit DriveWaitWatch(qint64 pid)
        : m_wchan(QStringLiteral("/proc/%1/task/%1/wchan").arg(pid))
        , m_thread([this] { watch(); }) {}
    ~DriveWaitWatch() { stop(); }
    bool stop() {
        m_going = false;
        if (m_thread.joinable())
            m_thread.join();
        return m_waited;
    }

private:
    void watch() {
        while (m_going) {
            QFile wchan(m_wchan);
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll() == "request_wait_answer")
                m_waited = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kWatchPaceMs));
        }
    }

    const QString m_wchan;
    std::atomic<bool> m_going{true};
    std::atomic<bool> m_waited{false};
    std::thread m_thread;
};

} // namespace

class tst_HungHome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void windowAndLogoutOutlastAHungHome();
    void qtDialogsLeaveTheWindowAlone();
    void startSaysItWaitsForTheHome();

private:
    // Starts the installed program with its home on the drive; a folder of
    // dir named "files" is where the open dialog starts.
    void start();
    // The main window's id, once it shows; empty if it never does.
    QString waitForMainWindow();
    // Ends it as a logout does, while the home does not answer.
    void logOut();
    // A second start hands a word over, and the window hears it in time.
    bool hears(const QString &word);
    // A start that shows nothing fails the test, unless the X server
    // refused the program's connection: a busy X server now and then does,
    // and no program can start then.
    void failStart(const char *what);
    // For a failure's message: what the program said last.
    QByteArray lastWords() const { return said.right(kShownOutputBytes); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TestFsMount> drive;
    QProcess program;
    QProcessEnvironment probeEnvironment;
    QByteArray said;
};

bool tst_HungHome::hears(const QString &word) {
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/singleapp_probe"),
                {QStringLiteral("some unique key string"), word});
    const bool sent = probe.waitForFinished(kEventTimeoutMs);
    const QByteArray answer = probe.readAllStandardOutput().trimmed();
    if (!sent || answer != "sender sent") {
        said += "\n[the second start: " + answer + "]\n";
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!said.contains(word.toUtf8()) && clock.elapsed() < kHeardWithinMs) {
        program.waitForReadyRead(50);
        said += program.readAll();
    }
    return said.contains(word.toUtf8());
}

void tst_HungHome::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    drive = std::make_unique<TestFsMount>(dir->path(), QStringList{}, TestFsMount::WithGate);
    if (!drive->isMounted())
        QSKIP(qPrintable(drive->whyNot()));
}

void tst_HungHome::cleanup() {
    program.kill();
    program.waitForFinished();
    drive.reset();
    dir.reset();
}

QString tst_HungHome::waitForMainWindow() {
    QString window;
    if (!lookUntil(
            [&] { return !(window = mainWindowOf(program.processId())).isEmpty(); },
            kEventTimeoutMs))
        return QString();
    return window;
}

void tst_HungHome::start() {
    const QString home = drive->path();
    const QString runtime = dir->filePath(QStringLiteral("run"));
    const QString files = dir->filePath(QStringLiteral("files"));
    for (const QString &folder : {runtime, files, dir->filePath(QStringLiteral("tmp")),
                                  dir->filePath(QStringLiteral("probe"))})
        QVERIFY(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The open dialog starts where files were last added, on this computer.
    const QString settings = drive->backing() + QStringLiteral("/.config/FennVideo/Quillora");
    QVERIFY(QDir().mkpath(settings));
    QFile ini(settings + QStringLiteral("/nowfolder.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[config]\nfolder=" + QFile::encodeName(files) + '\n');
    ini.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XCOMPOSEFILE"));
    environment.remove(QStringLiteral("XCURSOR_PATH"));
    // Quiet, but for the word that the X server refused a start.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.qpa.*=false;qt.qpa.xcb.warning=true"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("TMPDIR"), dir->filePath(QStringLiteral("tmp")));
    // The second starts live elsewhere and meet the window in the runtime
    // folder alone.
    probeEnvironment = environment;
    const QString probeHome = dir->filePath(QStringLiteral("probe"));
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        probeEnvironment.insert(QLatin1String(name), probeHome);
    probeEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    said.clear();
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    program.start(qEnvironmentVariable("QUILLORA_STAGE_DIR") + QStringLiteral("/quillora"), {});
    QVERIFY(program.waitForStarted());
}

void tst_HungHome::failStart(const char *what) {
    said += program.readAll();
    if (said.contains("could not connect to display"))
        QSKIP("the X server refused the program's connection");
    QFAIL(qPrintable(QString::fromLatin1(what) + QStringLiteral(":\n") +
                     QString::fromLocal8Bit(lastWords())));
}

void tst_HungHome::logOut() {
    QElapsedTimer sinceLogout;
    sinceLogout.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(kLogoutEndsWithinMs), lastWords().constData());
    QVERIFY(sinceLogout.elapsed() < kLogoutEndsWithinMs);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void tst_HungHome::windowAndLogoutOutlastAHungHome() {
    QElapsedTimer sinceStart;
    sinceStart.start();
    start();
    const QString window = waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");
    QVERIFY2(hears(QStringLiteral("while the home answers")), lastWords().constData());

    // A Destination typed while the home still answers, taken once the home
    // has stopped: its setting is written.
    const QString output = dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(kDestination.x()), QString::number(kDestination.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
             QStringLiteral("1")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), output});
    drive->closeGate();
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(QTest::qWaitFor([this] { return drive->callsHeld(); }, kEventTimeoutMs),
             "the setting was not written");
    for (int word = 1; word == 1 || sinceStart.elapsed() < kPastTheUpdateCheckMs; ++word) {
        const QString tick = QStringLiteral("tick %1").arg(word);
        QVERIFY2(hears(tick), qPrintable(tick + QStringLiteral(" was not heard after:\n") +
                                         QString::fromLocal8Bit(lastWords())));
    }

    // A logout, while the home still does not answer.
    logOut();
}

// The open dialog, open as the home stops answering, closes and keeps its
// state; asked for again, it says why it does not open. The window's thread
// never waits for the drive meanwhile, the first key press of the session
// and the pointer's first picture over a text field included.
void tst_HungHome::qtDialogsLeaveTheWindowAlone() {
    start();
    const QString window = waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");
    const auto click = [&window](const QPoint &at) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    };
    const QString dialogName = QStringLiteral("^open files dialog$");
    click(kAddFile);
    QVERIFY2(lookUntil([&] { return !windowsOf(program.processId(), dialogName).isEmpty(); },
                             kEventTimeoutMs),
             "the open dialog did not open");

    drive->closeGate();
    // A window held by the drive would hold the test too, until this opens
    // it: time enough for what follows, and for the test to end then.
    TestFsMount::LateOpener opener(*drive, kHeldAtMostMs);
    DriveWaitWatch watch(program.processId());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY2(lookUntil([&] { return windowsOf(program.processId(), dialogName).isEmpty(); },
                             kEventTimeoutMs),
             "the open dialog did not close");
    // The pointer's first look over a text field: its picture is read then.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(kDestination.x()), QString::number(kDestination.y())});
    const int windows = windowsOf(program.processId(), QStringLiteral("^Quillora$")).size();
    click(kAddFile);
    QVERIFY2(lookUntil(
                 [&] {
                     return windowsOf(program.processId(), QStringLiteral("^Quillora$")).size() >
                            windows;
                 },
                 kEventTimeoutMs),
             "nothing said why the dialog does not open");
    QVERIFY(windowsOf(program.processId(), dialogName).isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(hears(QStringLiteral("after the dialogs")), lastWords().constData());
    QVERIFY2(!watch.stop(), "the window's thread waited for the drive");
    logOut();
}

// Started while the home does not answer: the program says that it waits,
// ends at a logout, and starts once the home answers.
void tst_HungHome::startSaysItWaitsForTheHome() {
    const auto waitShown = [this] {
        return lookUntil(
            [this] {
                return !windowsOf(program.processId(), QStringLiteral("^Quillora$")).isEmpty();
            },
            kWaitShownWithinMs);
    };
    drive->closeGate();
    TestFsMount::LateOpener opener(*drive, kEventTimeoutMs);
    start();
    if (!waitShown())
        return failStart("nothing was shown");
    QVERIFY(mainWindowOf(program.processId()).isEmpty());
    logOut();

    start();
    if (!waitShown())
        return failStart("nothing was shown");
    drive->openGate();
    if (!lookUntil([this] { return !mainWindowOf(program.processId()).isEmpty(); },
                   kEventTimeoutMs))
        return failStart("the main window did not appear once the home answered");
    logOut();
}

int main(int argc, char *argv[]) {
    // A real X server and xdotool to type into it; CI runs this under
    // xvfb-run with the packages of scripts/setup.sh.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return kSkipExitCode;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        qWarning("xdotool is not installed");
        return kSkipExitCode;
    }
    QCoreApplication app(argc, argv);
    tst_HungHome test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hunghome.moc"
