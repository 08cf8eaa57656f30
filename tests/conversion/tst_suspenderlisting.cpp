/*
 * Checks Suspender::findPids, which picks out of a process listing the identifiers of processes
 * with a given name, and Suspender::resumeCount, which reads a count from a reply's text. Table
 * rows cover identifier widths, where the line sits, listings without the "PID" key and names that
 * only resemble the one sought. A last test runs the staged haltwick and looks for a sleep process
 * started by the test itself.
 */
#include <QtTest>

#include "conversion/suspenderlisting.h"

class TestSuspenderListing : public QObject {
    Q_OBJECT

private slots:
    void findsTheIdentifier_data();
    void findsTheIdentifier();
    void readsTheResumeCount_data();
    void readsTheResumeCount();
    void findsAProcessInTheRealListing();
};

namespace {

// The suspender's line: "PID", the identifier right-aligned in seven
// columns, the name glued to it.
QString line(int pid, const QString &name) {
    // arg(pid, 7) pads on the left to seven columns, so 412 gives "PID     412bash" and a
    // seven-digit identifier leaves no blank before the name.
    return QStringLiteral("PID %1%2\n").arg(pid, 7).arg(name);
}

} // namespace

void TestSuspenderListing::findsTheIdentifier_data() {
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("pid");

    const QString before = line(1, "systemd") + line(412, "bash");
    QTest::newRow("four digits") << before + line(4242, "korvex") << "4242";
    QTest::newRow("five digits") << before + line(48213, "korvex") << "48213";
    QTest::newRow("six digits") << before + line(123456, "korvex") << "123456";
    QTest::newRow("seven digits") << before + line(4194304, "korvex") << "4194304";
    QTest::newRow("one digit") << line(7, "korvex") << "7";
    QTest::newRow("first in the listing") << line(1234567, "korvex") + before << "1234567";
    // Neither the "PID" key nor padding, yet the identifier is still found.
    QTest::newRow("at the very start, no key") << "1234567korvex\n"
                                               << "1234567";
    QTest::newRow("blank-separated, Windows name") << "Image Name  PID\nPID 4096 korvex.exe\n"
                                                   << "4096";
    // Only the exact name counts: tst_korvex and korvex_core are passed over, leaving 3002.
    QTest::newRow("look-alike names are not the transcoder")
        << before + line(3000, "tst_korvex") + line(3001, "korvex_core") + line(3002, "korvex")
        << "3002";
    QTest::newRow("no transcoder") << before << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSuspenderListing::findsTheIdentifier() {
    QFETCH(QString, listing);
    // value(0) yields an empty string when nothing matched, which the "no transcoder" and "empty"
    // rows expect.
    QTEST(Suspender::findPids(listing, QStringLiteral("korvex")).value(0), "pid");
}

void TestSuspenderListing::readsTheResumeCount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("one") << "1\n" << 1;
    QTest::newRow("three") << " 3 \n" << 3;
    QTest::newRow("zero") << "0" << 0;
    // Text that is no number, or no text at all, counts as 0; blanks around a number are ignored.
    QTest::newRow("text") << "haltwick: no such process\n" << 0;
    QTest::newRow("nothing") << "" << 0;
}

void TestSuspenderListing::readsTheResumeCount() {
    QFETCH(QString, text);
    QTEST(Suspender::resumeCount(text), "count");
}

void TestSuspenderListing::findsAProcessInTheRealListing() {
    // The real listing needs the staged executable; without it the test is skipped, not failed.
    const QString haltwick = qEnvironmentVariable("QUILLORA_STAGE_DIR") + "/haltwick";
    if (!QFileInfo(haltwick).isExecutable())
        QSKIP("the suspender is not staged");

    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    QVERIFY(sleeper.waitForStarted());

    QProcess listing;
    listing.start(haltwick, QStringList());
    QVERIFY(listing.waitForFinished(30000));
    QCOMPARE(listing.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(listing.readAllStandardOutput());
    const QStringList pids = Suspender::findPids(text, "sleep");
    // On failure the identifiers that were found are printed beside the check.
    QVERIFY2(pids.contains(QString::number(sleeper.processId())), qPrintable(pids.join(' ')));

    sleeper.kill();
    sleeper.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSuspenderListing)
#include "tst_suspenderlisting.moc"
