#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QtTest>

#include "conversion/partfilename.h"
#include "folders/outputname.h"
#include "job.h"
#include "korvexjobsupport.h"
#include "korvextestsupport.h"
#include "probe.h"
#include "testfsmount.h"
#include "../../support/processstate.h"

// How a korvex job's part file comes to the output's name, or goes: a stop
// or a kill, the sweep of what killed jobs left, a file that comes under the
// name meanwhile, and drives that lack links, renames, locks or the removal
// of open files. What the job converts is tst_korvexjob's.

using namespace KorvexTest;

namespace {

// The id of a process that has ended and been collected.
qint64 endedProcessId() {
    QProcess ended;
    ended.start("true");
    ended.waitForStarted();
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

// A part file's name as korvex gave it before names told boots apart.
QString olderPartName(const QString &output, qint64 pid) {
    const QFileInfo info(output);
    return info.absolutePath() + "/." + info.fileName() + ".korvex-" + PartFileName::thisHost() +
           "-" + QString::number(pid) + "." + PartFileName::thisMachine() + ".part";
}

// Unchanged for more than a week.
bool makeOld(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addDays(-8),
                            QFileDevice::FileModificationTime);
}

// The first child of a running process; 0 when it has none.
pid_t firstChild(pid_t pid) {
    QFile children(QString("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
}

// Starts a 720p job of the twelve-second clip and waits for its first
// progress line; returns what it wrote until then.
QByteArray startBigJob(QProcess &p, const QString &out, const QStringList &x264Options = {},
                       const QString &source = media("long.mp4")) {
    p.setReadChannel(QProcess::StandardError);
    p.start(korvex(), job(source,
                          QStringList{"-s", "1280x720", "-vcodec", "libx264"} + x264Options +
                              QStringList{"-acodec", "libfaac"},
                          out));
    QByteArray seen;
    if (!p.waitForStarted())
        return seen;
    while (!seen.contains("time=") && p.state() == QProcess::Running &&
           p.waitForReadyRead(kEventTimeoutMs))
        seen += p.readAllStandardError();
    return seen;
}

// A job of the twelve-second clip whose ffmpeg waits, before it converts,
// until the test lets it go: korvex has made and locked its part file and
// waits on ffmpeg, so that what the test does meanwhile comes while the job
// runs, however quickly the conversion then goes.
class HeldJob {
public:
    HeldJob() {
        // Open to a job run as another user.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        ::mkfifo(QFile::encodeName(fifo()).constData(), 0666);
        ::chmod(QFile::encodeName(fifo()).constData(), 0666);
    }

    ~HeldJob() {
        // A test that failed while the job was held leaves no ffmpeg waiting.
        letGo();
    }

    // Starts the job into out; true once its ffmpeg waits.
    bool start(QProcess &p, const QString &out, const QString &source = media("long.mp4")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KORVEX_TEST_FFMPEG_RUNS", m_dir.filePath("runs"));
        env.insert("KORVEX_TEST_FFMPEG_FIRST", QString("read go < '%1'").arg(fifo()));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVEX_LOGGED_FFMPEG),
                job(source, {"-vcodec", "mpeg4", "-acodec", "mp2"}, out));
        return QTest::qWaitFor([&] { return QFileInfo(m_dir.filePath("runs")).size() > 0; },
                               kEventTimeoutMs);
    }

    // Lets ffmpeg convert; false when nothing waited for it.
    bool release() {
        return QTest::qWaitFor([&] { return letGo(); }, kEventTimeoutMs);
    }

private:
    QString fifo() const { return m_dir.filePath("release"); }

    bool letGo() {
        const int fd = ::open(QFile::encodeName(fifo()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const bool told = ::write(fd, "\n", 1) == 1;
        ::close(fd);
        return told;
    }

    QTemporaryDir m_dir;
};

} // namespace

class TestKorvexPublish : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stopLeavesNothing();
    void killTakesFfmpegAlong();
    void sweepsOnlyThisComputersParts();
    void leavesAnotherUsersPartFile();
    void keepsTheLivePartSeenThroughAnotherMount();
    void sweepsOnADriveWithoutLocks();
    void finishesTheClaimOfAKilledJob();
    void keepsThePartOfAJobOutOfSight();
    void survivesPauseAndResume();
    void keepsAFileThatComesUnderTheName_data();
    void keepsAFileThatComesUnderTheName();
    void twoJobsIntoOneNameKeepBoth();
    void anotherUsersFileInASharedFolder();
    void publishesOnADriveWithoutLinks();
    void publishesOnADriveThatRefusesOpenFiles_data();
    void publishesOnADriveThatRefusesOpenFiles();
    void writesOnlyIntoTheFileItMade();
    void tellsWhereAFinishedFileIsLeft();
    void tidiesAWholePartAlreadyNamed();
    void outputIsOnTheDriveBeforeItsName();
    void stopBeforeTheNameLeavesNothing();

private:
    QTemporaryDir m_dir;
};

void TestKorvexPublish::initTestCase() {
    QVERIFY(QFileInfo(korvex()).isExecutable());
    QVERIFY(QFileInfo::exists(media(".complete")));
    QVERIFY(m_dir.isValid());
}

void TestKorvexPublish::stopLeavesNothing() {
    const QString folder = m_dir.filePath("stop");
    QDir().mkpath(folder);
    QProcess p;
    const QByteArray seen = startBigJob(p, folder + "/stopped.mp4", {"-vpre", "veryslow"});
    QVERIFY2(seen.contains("time="), seen.constData());
    QVERIFY(!hiddenParts(folder).isEmpty()); // the job is writing
    p.terminate();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    QCOMPARE(p.exitCode(), int(Job::Stopped));
    QVERIFY(!QFileInfo::exists(folder + "/stopped.mp4"));
    QVERIFY(hiddenParts(folder).isEmpty());
}

void TestKorvexPublish::killTakesFfmpegAlong() {
    const QString folder = m_dir.filePath("kill");
    QDir().mkpath(folder);
    const QString out = folder + "/killed.mp4";
    QProcess p;
    QVERIFY(startBigJob(p, out, {"-vpre", "veryslow"}).contains("time="));
    const pid_t ffmpeg = firstChild(pid_t(p.processId()));
    QVERIFY(ffmpeg > 0);
    p.kill();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    // Gone, or dead and waiting for its new parent to collect it.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(ffmpeg, 0) != 0 || processState(ffmpeg) == 'Z',
                             kEventTimeoutMs);
    QVERIFY(!QFileInfo::exists(out));
    // The hidden file of the killed job is no output; the next job clears it away.
    QCOMPARE(hiddenParts(folder).size(), 1);
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4", "-acodec", "libfaac"}, out));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(hiddenParts(folder).isEmpty());
}

// A folder that other computers write into too: what a korvex of this
// computer left goes, and what nobody can tell the writer of stays until it
// is a week old. A clone of this computer, or a container, shares its host
// name and machine id.
void TestKorvexPublish::sweepsOnlyThisComputersParts() {
    const QString folder = m_dir.filePath("shared");
    QDir().mkpath(folder);
    const QString out = folder + "/clip.avi";
    // This test's own process id, as a process that began later would have it.
    const qint64 reused = ::getpid();
    PartFileName::Writer writer =
        PartFileName::writerOf(QFileInfo(PartFileName::forOutput(out, reused)).fileName());
    writer.started = 1;
    const QString mine = folder + "/" + PartFileName::nameFor("clip.avi", writer);
    writer.boot = "0123456789ab";
    const QString cloned = folder + "/" + PartFileName::nameFor("clip.avi", writer);
    writer.started = 2;
    const QString abandoned = folder + "/" + PartFileName::nameFor("clip.avi", writer);
    const QString older = olderPartName(out, reused);
    const QString elsewhere = folder + "/.clip.avi.korvex-" + PartFileName::thisHost() + "x-" +
                              QString::number(reused) + ".part";
    const QString unnamed = folder + "/.clip.avi.korvex-" + QString::number(reused) + ".part";
    for (const QString &part : {mine, cloned, abandoned, older, elsewhere, unnamed})
        QVERIFY(writeFile(part, "unfinished"));
    QVERIFY(makeOld(abandoned));
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4", "-acodec", "libfaac"}, out));
    QCOMPARE(run.exitCode, 0);
    QStringList left = hiddenParts(folder);
    left.sort();
    QStringList kept;
    for (const QString &part : {cloned, older, elsewhere, unnamed})
        kept << QFileInfo(part).fileName();
    kept.sort();
    QCOMPARE(left, kept);
}

// A folder that everyone writes into: a file that another user made there
// under a part file's name of this computer is theirs, whoever sweeps and
// however old it is.
void TestKorvexPublish::leavesAnotherUsersPartFile() {
    if (::geteuid() != 0)
        QSKIP("needs a file of another user");
    const uid_t nobody = 65534;
    const QString folder = m_dir.filePath("everyones");
    QDir().mkpath(folder);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    const QString out = folder + "/clip.avi";
    const QString theirs = olderPartName(out, endedProcessId());
    QVERIFY(writeFile(theirs, "theirs"));
    QVERIFY(makeOld(theirs));
    QVERIFY(::chown(QFile::encodeName(theirs).constData(), nobody, nobody) == 0);
    const Run run = runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, out));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(QFile::exists(theirs));
}

// One folder reached through two mounts, where a lock taken through one is
// not seen through the other: a job through the second leaves alone the
// part file that a job through the first still writes.
void TestKorvexPublish::keepsTheLivePartSeenThroughAnotherMount() {
    QTemporaryDir dir;
    TestFsMount first(dir.filePath("one"), {});
    if (!first.isMounted())
        QSKIP(qPrintable(first.whyNot()));
    QVERIFY(QDir().mkpath(dir.filePath("two")));
    QVERIFY(QFile::link(first.backing(), dir.filePath("two/backing")));
    TestFsMount second(dir.filePath("two"), {});
    QVERIFY2(second.isMounted(), qPrintable(second.whyNot()));

    QProcess writing;
    QVERIFY(startBigJob(writing, first.path() + "/clip.avi").contains("time="));
    // Held while the other job runs, so that it cannot end first.
    const pid_t held = pid_t(writing.processId());
    QCOMPARE(::kill(held, SIGSTOP), 0);
    const QStringList parts = hiddenParts(first.backing());
    QCOMPARE(parts.size(), 1);
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, second.path() + "/clip.avi"));
    ::kill(held, SIGKILL);
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QCOMPARE(hiddenParts(first.backing()), parts);
    QVERIFY(writing.waitForFinished(kEventTimeoutMs));
}

// On a drive whose locks fail, a killed job's part file still goes with
// the next job: its process is gone from this computer.
void TestKorvexPublish::sweepsOnADriveWithoutLocks() {
    QTemporaryDir dir;
    TestFsMount drive(dir.path(), {"--refuse=lock"});
    if (!drive.isMounted())
        QSKIP(qPrintable(drive.whyNot()));
    const QString out = drive.path() + "/killed.mp4";
    QProcess p;
    QVERIFY(startBigJob(p, out).contains("time="));
    p.kill();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    QCOMPARE(hiddenParts(drive.backing()).size(), 1);
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4", "-acodec", "libfaac"}, out));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(hiddenParts(drive.backing()).isEmpty());
}

// Killed once it has claimed its name on a drive that needs the claim, and
// before the rename over it: the next job into the folder gives the claim
// the whole file, and no empty file stays under the name.
void TestKorvexPublish::finishesTheClaimOfAKilledJob() {
    QTemporaryDir dir;
    TestFsMount stick(dir.path(), {"--refuse=link,rename-flags", "--gated=create"},
                      TestFsMount::WithGate);
    if (!stick.isMounted())
        QSKIP(qPrintable(stick.whyNot()));
    const QString out = stick.path() + "/long.avi";
    HeldJob held;
    QProcess p;
    QVERIFY(held.start(p, out));
    // The part file is made; the next file made on the drive is the claim.
    stick.closeGate();
    QVERIFY(held.release());
    QTRY_VERIFY_WITH_TIMEOUT(stick.callsHeld(), kJobTimeoutMs);
    p.kill();
    stick.openGate();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    QCOMPARE(QFileInfo(stick.backing() + "/long.avi").size(), 0);
    QCOMPARE(hiddenParts(stick.backing()).size(), 1);

    const Run run = runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, stick.path() + "/av.avi"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QCOMPARE(QDir(stick.backing()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"av.avi", "long.avi"}));
    QVERIFY(qAbs(Probe::read(out).duration - 12.0) < 0.2);
}

// A job in another PID namespace (a container, a sandbox) writes into the
// folder: its process cannot be seen from there, and its part file stays all
// the same while it works.
void TestKorvexPublish::keepsThePartOfAJobOutOfSight() {
    if (::geteuid() != 0)
        QSKIP("a PID namespace of its own needs root");
    const QString folder = m_dir.filePath("unseen");
    QDir().mkpath(folder);
    const QString out = folder + "/clip.avi";
    HeldJob held;
    QProcess unseen;
    QVERIFY(held.start(unseen, out));

    // The second job's /proc shows only its own namespace.
    QProcess inside;
    inside.start("unshare", QStringList{"--pid", "--fork", "--mount-proc", korvex()} +
                                job(media("av.mp4"), {"-vcodec", "mpeg4"}, out));
    QVERIFY(inside.waitForFinished(kJobTimeoutMs));
    if (inside.exitCode() != 0 && !inside.readAllStandardError().contains("time="))
        QSKIP("no PID namespace can be made here");
    QCOMPARE(inside.exitCode(), 0);

    QVERIFY(held.release());
    QVERIFY(unseen.waitForFinished(kJobTimeoutMs));
    QVERIFY2(unseen.exitCode() == 0, unseen.readAllStandardError().constData());
    QList<int> seconds;
    for (const QString &name : QDir(folder).entryList({"*.avi"}, QDir::Files))
        seconds << qRound(Probe::read(folder + "/" + name).duration);
    std::sort(seconds.begin(), seconds.end());
    QCOMPARE(seconds, (QList<int>{2, 12}));
}

void TestKorvexPublish::survivesPauseAndResume() {
    const QString out = m_dir.filePath("paused.mp4");
    QProcess p;
    // Started as the main program does: in a process group of its own, which
    // is stopped and continued as a whole.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QVERIFY(startBigJob(p, out).contains("time="));
    const pid_t group = pid_t(p.processId());
    QVERIFY(group > 0); // kill(-0) would stop this test's own group
    QVERIFY2(p.state() == QProcess::Running, "the job ended before it could be paused");
    const pid_t ffmpeg = firstChild(group);
    QVERIFY(ffmpeg > 0);
    QCOMPARE(::kill(-group, SIGSTOP), 0);
    // Continued once the whole job, its ffmpeg too, has come to a halt.
    QTRY_COMPARE_WITH_TIMEOUT(processState(group), 'T', kEventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(processState(ffmpeg), 'T', kEventTimeoutMs);
    QCOMPARE(::kill(-group, SIGCONT), 0);
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(qAbs(Probe::read(out).duration - 12.0) < 0.2);
}

void TestKorvexPublish::keepsAFileThatComesUnderTheName_data() {
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("outputStem");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<bool>("longestPath");
    // clang-format off
    QTest::newRow("short name") << "party" << "party" << "party1" << false;
    // The output's name already has the 255 bytes a name may have.
    const QString kanji = QString::fromUtf8("日");
    const QString longest = "ab" + kanji.repeated(83);
    QTest::newRow("longest name") << longest << longest << "ab" + kanji.repeated(82) + "1" << false;
    // The output's path already has the bytes a path may have, its folder
    // leaving room for the hidden file's own fields.
    const QString stem100 = QString(96, 'p');
    QTest::newRow("longest path") << stem100 << stem100 << QString(95, 'p') + "1" << true;
    // Numbered from the name the user gave it, not from the source's.
    QTest::newRow("chosen name") << "blue" << "x" << "x1" << false;
    // clang-format on
}

// A folder below base whose path leaves exactly nameBytes for a file name
// in it, under the longest path the system takes.
QString folderLeaving(const QString &base, int nameBytes) {
    QString folder = base;
    const qsizetype wanted = OutputName::kMaxPathBytes - nameBytes - 1;
    for (qsizetype left = wanted - folder.toUtf8().size(); left > 1;
         left = wanted - folder.toUtf8().size()) {
        // Each step a "/" and at least one letter, none leaving one byte.
        const qsizetype letters = left <= 201 ? left - 1 : left == 202 ? 199 : 200;
        folder += "/" + QString(letters, 'd');
    }
    return folder;
}

void TestKorvexPublish::keepsAFileThatComesUnderTheName() {
    QFETCH(QString, stem);
    QFETCH(QString, outputStem);
    QFETCH(QString, numbered);
    QFETCH(bool, longestPath);
    QString folder = m_dir.filePath("taken-" + QString(QTest::currentDataTag()));
    if (longestPath)
        folder = folderLeaving(folder, int((outputStem + ".avi").toUtf8().size()));
    QVERIFY(QDir().mkpath(folder));
    const QString source = folder + "/" + stem + ".mp4";
    QVERIFY(QFile::copy(media("long.mp4"), source));
    const QString out = folder + "/" + outputStem + ".avi";
    HeldJob held;
    QProcess p;
    QVERIFY(held.start(p, out, source));

    // Saved by someone else while the job runs (and before it is done, or
    // this file could not be made new).
    QFile mine(out);
    QVERIFY(mine.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    mine.write("mine");
    mine.close();
    QVERIFY(held.release());
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    const QByteArray seen = p.readAllStandardError();
    QCOMPARE(p.exitCode(), 0);
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    const QString saved = numbered + ".avi";
    QVERIFY(qAbs(Probe::read(folder + "/" + saved).duration - 12.0) < 0.2);
    // The main program learns the name from the text, before the summary.
    const QString text = QString::fromUtf8(seen);
    const qsizetype told = text.indexOf("the output is saved as: " + saved + "\n");
    QVERIFY2(told >= 0 && told < text.indexOf("muxing overhead"), qPrintable(text));
    QVERIFY(hiddenParts(folder).isEmpty());
}

void TestKorvexPublish::twoJobsIntoOneNameKeepBoth() {
    const QString folder = m_dir.filePath("twice");
    QDir().mkpath(folder);
    const QString out = folder + "/av.avi";
    QProcess first;
    QProcess second;
    for (QProcess *p : {&first, &second})
        p->start(korvex(),
                 job(media("av.mp4"), {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, out));
    for (QProcess *p : {&first, &second}) {
        QVERIFY(p->waitForFinished(kJobTimeoutMs));
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"av.avi", "av1.avi"}));
    QVERIFY(Probe::read(out).hasVideo());
    QVERIFY(Probe::read(folder + "/av1.avi").hasVideo());
}

// A folder that everyone writes into, where only a file's owner may remove
// or replace it: the second user's job takes the next name, not an error.
void TestKorvexPublish::anotherUsersFileInASharedFolder() {
    if (::geteuid() != 0)
        QSKIP("needs to run the job as another user");
    const uid_t nobody = 65534;
    const QString folder = m_dir.filePath("shared");
    QDir().mkpath(folder);
    // The test's own folder is the user's alone; the other user must get in.
    QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    QVERIFY(QFile::copy(media("av.mp4"), folder + "/av.mp4"));
    QVERIFY(writeFile(folder + "/av.avi", "mine"));

    QProcess p;
    p.setChildProcessModifier([nobody] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(120);
    });
    p.start(korvex(), job(folder + "/av.mp4", {"-vcodec", "mpeg4"}, folder + "/av.avi"));
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QFile kept(folder + "/av.avi");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    QVERIFY(Probe::read(folder + "/av1.avi").hasVideo());
}

// FAT and exFAT through FUSE and many desktop mounts have neither a rename
// that never replaces nor hard links: the output gets its name, or the next
// free one, all the same. A drive that cannot even rename onto a name that
// is ours is refused before anything is converted.
void TestKorvexPublish::publishesOnADriveWithoutLinks() {
    QTemporaryDir dir;
    TestFsMount stick(dir.path(), {"--refuse=link,rename-flags"});
    if (!stick.isMounted())
        QSKIP(qPrintable(stick.whyNot()));
    const QString out = stick.path() + "/av.avi";
    const QStringList options = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    for (int run = 0; run < 2; ++run) {
        const Run done = runKorvex(job(media("av.mp4"), options, out));
        QVERIFY2(done.exitCode == 0, qPrintable(done.text));
    }
    QCOMPARE(QDir(stick.backing()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"av.avi", "av1.avi"}));
    QVERIFY(Probe::read(out).hasVideo());
    QVERIFY(Probe::read(stick.path() + "/av1.avi").hasVideo());

    QTemporaryDir other;
    TestFsMount phone(other.path(), {"--refuse=link,rename-flags,rename-over"});
    QVERIFY2(phone.isMounted(), qPrintable(phone.whyNot()));
    const Run refused = runKorvex(job(media("long.mp4"), options, phone.path() + "/long.avi"));
    QCOMPARE(refused.exitCode, int(Job::Refused));
    QVERIFY2(refused.text.contains("cannot write '" + phone.path() + "/long.avi'") &&
                 refused.text.contains("Operation not permitted") &&
                 !refused.text.contains("time="),
             qPrintable(refused.text));
    QCOMPARE(QDir(phone.backing()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// SMB shares (Samba through smbnetfs, Windows servers) refuse to rename or
// remove a file that is open, and hear of a close only after it returned;
// through smbnetfs they keep no hard links either.
void TestKorvexPublish::publishesOnADriveThatRefusesOpenFiles_data() {
    QTest::addColumn<QString>("refused");
    QTest::newRow("without links") << "--refuse=busy,link,rename-flags";
    QTest::newRow("with links") << "--refuse=busy";
}

void TestKorvexPublish::publishesOnADriveThatRefusesOpenFiles() {
    QFETCH(QString, refused);
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {refused});
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    const QString out = share.path() + "/av.avi";
    const QStringList options = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    for (int run = 0; run < 2; ++run) {
        const Run done = runKorvex(job(media("av.mp4"), options, out));
        QVERIFY2(done.exitCode == 0, qPrintable(done.text));
    }
    QVERIFY(Probe::read(out).hasVideo());
    QVERIFY(Probe::read(share.path() + "/av1.avi").hasVideo());
    // A stopped job takes its part file away all the same.
    QProcess p;
    QVERIFY(startBigJob(p, share.path() + "/long.avi").contains("time="));
    p.terminate();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    QCOMPARE(p.exitCode(), int(Job::Stopped));
    QCOMPARE(QDir(share.backing()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"av.avi", "av1.avi"}));
}

// A team's folder (group-writable, not sticky), where another member moves
// the job's hidden file aside as it appears and puts a link to one of the
// user's private files under its name: ffmpeg writes into the file korvex
// made, the private file stays whole, and the job fails without giving the
// output's name to anything, the link least of all.
void TestKorvexPublish::writesOnlyIntoTheFileItMade() {
    const QString folder = m_dir.filePath("team");
    QVERIFY(QDir().mkpath(folder));
    const QString precious = m_dir.filePath("precious.txt");
    QVERIFY(writeFile(precious, "mine alone"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_TEST_FFMPEG_RUNS", m_dir.filePath("team-runs.txt"));
    env.insert("KORVEX_TEST_FFMPEG_FIRST",
               QString("cd '%1' && for part in .*.korvex-*.part; do mv \"$part\" aside && "
                       "ln -s '%2' \"$part\"; done")
                   .arg(folder, precious));
    p.setProcessEnvironment(env);
    const QString out = folder + "/av.avi";
    p.start(QStringLiteral(KORVEX_LOGGED_FFMPEG),
            job(media("av.mp4"), {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, out));
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    const QString text = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), int(Job::Failed));
    QVERIFY2(text.contains("cannot write '" + out + "'") && text.contains("was taken away"),
             qPrintable(text));
    QFile kept(precious);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine alone"));
    QVERIFY(!QFileInfo::exists(out) && !QFileInfo(out).isSymLink());
    QVERIFY(Probe::read(folder + "/aside").hasVideo());
}

// The output folder turns read-only while the job converts: the finished
// file cannot get its name, nor be removed, and the message says where it
// lies.
void TestKorvexPublish::tellsWhereAFinishedFileIsLeft() {
    if (::geteuid() != 0)
        QSKIP("needs to run the job as another user");
    const uid_t nobody = 65534;
    const QString folder = m_dir.filePath("turns-read-only");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) == 0);
    QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
    const QString source = folder + "/long.mp4";
    QVERIFY(QFile::copy(media("long.mp4"), source));
    const auto writable =
        qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    HeldJob held;
    QProcess p;
    p.setChildProcessModifier([nobody] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(120);
    });
    QVERIFY(held.start(p, folder + "/long.avi", source));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QVERIFY(held.release());
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    const QByteArray seen = p.readAllStandardError();
    QCOMPARE(p.exitCode(), int(Job::Failed));
    const QStringList parts = hiddenParts(folder);
    QCOMPARE(parts.size(), 1);
    QVERIFY2(seen.contains("finished conversion is left in the hidden file '" +
                           QFile::encodeName(folder + "/" + parts.first()) + "'"),
             seen.constData());
    QVERIFY(qAbs(Probe::read(folder + "/" + parts.first()).duration - 12.0) < 0.2);
}

// A job ended once its file had a second name, its output's, and before its
// hidden whole name went: the next job into the folder takes that away and
// leaves the output as it is.
void TestKorvexPublish::tidiesAWholePartAlreadyNamed() {
    const QString folder = m_dir.filePath("linked");
    QVERIFY(QDir().mkpath(folder));
    const QString done = folder + "/done.avi";
    QVERIFY(writeFile(done, "converted"));
    const QString part = PartFileName::forOutput(done, endedProcessId());
    const QString whole = PartFileName::wholeFor(part, "done.avi");
    QCOMPARE(::link(QFile::encodeName(done).constData(), QFile::encodeName(whole).constData()), 0);
    const Run run = runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, folder + "/other.avi"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(hiddenParts(folder).isEmpty());
    QFile kept(done);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("converted"));
}

// A stick pulled, or the power lost, after the job has ended finds the whole
// file under its name: its data reach the drive before the name does, and
// the folder's new entry right after.
void TestKorvexPublish::outputIsOnTheDriveBeforeItsName() {
    QTemporaryDir dir;
    const QString log = dir.filePath("calls");
    TestFsMount drive(dir.path(), {"--log=" + log});
    if (!drive.isMounted())
        QSKIP(qPrintable(drive.whyNot()));
    const Run run = runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, drive.path() + "/av.avi"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const qsizetype named =
        calls.indexOf(QRegularExpression("^(rename|link) /\\.av\\.avi\\..* /av\\.avi$"));
    QVERIFY2(named > 0, qPrintable(calls.join('\n')));
    // Between them, only the part file's own hidden names.
    qsizetype synced = named - 1;
    while (synced > 0 && calls.at(synced).startsWith("rename /.av.avi.korvex-"))
        --synced;
    QVERIFY2(calls.at(synced).startsWith("fsync /.av.avi.korvex-"), qPrintable(calls.join('\n')));
    QVERIFY2(calls.mid(named + 1).contains("fsyncdir /"), qPrintable(calls.join('\n')));
}

// The stop comes once the conversion has ended, while the file is read back
// before it gets its name: the stop still wins, and nothing is left.
void TestKorvexPublish::stopBeforeTheNameLeavesNothing() {
    QTemporaryDir dir;
    TestFsMount share(dir.path(), {"--gated=open"}, TestFsMount::WithGate);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    const QString out = share.path() + "/late.mp4";
    QProcess p;
    QVERIFY(startBigJob(p, out).contains("time="));
    // ffmpeg writes on; the next open on the drive is korvex's read-back.
    share.closeGate();
    QTRY_VERIFY_WITH_TIMEOUT(share.callsHeld(), kJobTimeoutMs);
    p.terminate();
    share.openGate();
    QVERIFY(p.waitForFinished(kEventTimeoutMs));
    QVERIFY2(p.exitCode() == int(Job::Stopped), p.readAllStandardError().constData());
    QCOMPARE(QDir(share.backing()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestKorvexPublish)
#include "tst_korvexpublish.moc"
