/*
 * Drives ConversionRun through whole runs against a clock that each test sets by hand, checking
 * what its answers tell a window: which row tick launches next, the row and total percentages and
 * time line that feed derives from the transcoder's text, and the status word and picture that
 * jobFinished, jobFailedToStart and stop give a row. Every test keeps the same order of calls:
 * start with the rows, tick to launch, feed text, end the job, then tick again. The rows are
 * passed anew to each tick, so checks changed during a run are followed.
 */
#include <QtTest>

#include "conversion/conversionrun.h"

using Action = TickDecision::Action;

class TestConversionRun : public QObject {
    Q_OBJECT

private slots:
    void init();
    void showsRowAndTotalProgress();
    void countsOnlyWorkingTime();
    void runsPastADay();
    void takesEachRowsStatusFromItsOwnJob();
    void endsOnlyWhenTheLastTranscoderHasExited();
    void showsJobsOfUnknownLengthAsBusy();
    void followsChecksMadeDuringTheRun();
    void marksAJobThatVanishedAsFailed();
    void stops();
    void reportsAFullDisk();

private:
    // The run reads time only through this function, so a test moves m_nowMs to stand at any
    // moment; the lambda holds this, so a run must not outlive the test object.
    ConversionRun makeRun() {
        return ConversionRun([this] { return m_nowMs; });
    }
    static QVector<RunRow> rows(std::initializer_list<RunRow> list) {
        return QVector<RunRow>(list);
    }

    qint64 m_nowMs = 0;
};

// Each test's clock starts at zero, so the elapsed times below count from the run's start.
void TestConversionRun::init() {
    m_nowMs = 0;
}

void TestConversionRun::showsRowAndTotalProgress() {
    ConversionRun run = makeRun();
    // Each row is its checked flag and its length in seconds; checked rows add up, here 120 + 360
    // = 480.
    const QVector<RunRow> list = rows({{true, 120}, {true, 360}});
    QVERIFY(run.start(list));
    QCOMPARE(run.totalSeconds(), 480);

    const TickDecision launch = run.tick(false, list);
    QCOMPARE(launch.action, Action::Launch);
    QCOMPARE(launch.row, 0);
    QVERIFY(!launch.indeterminate);

    m_nowMs = 60000;
    // 30 s of the first row's 120 s is 25%, and 30 of 480 is 6.25%, shown as 6; one minute bought
    // 30 s of media, so the remaining 450 s take 900 s, 00:15:00.
    const ProgressUpdate update = run.feed("frame= 750 fps=25 q=2.0 size= 99kB time=30.00 b\r");
    QCOMPARE(update.row, 0);
    QCOMPARE(update.rowPercent, 25);
    QCOMPARE(update.totalPercent, 6);
    QCOMPARE(update.totalLine, QStringLiteral("Total progress:  6%     Elapsed Time:  00:01:00     "
                                              "Remaining Time:  00:15:00"));

    // The first file done: the second one counts from its 120 seconds.
    QCOMPARE(run.jobFinished(0, false).statusWord, QStringLiteral("finished"));
    QCOMPARE(run.tick(false, list).row, 1);
    m_nowMs = 120000;
    // Time now counts from the second row's start: 120 of 360 is 33%, and 120 + 120 of 480 is 50%;
    // two minutes for 240 s of media leaves 240 s at half a second each, 00:02:00.
    const ProgressUpdate second = run.feed("time=120.00 bitrate=1\r");
    QCOMPARE(second.rowPercent, 33);
    QCOMPARE(second.totalPercent, 50);
    QVERIFY(second.totalLine.endsWith(QStringLiteral("Remaining Time:  00:02:00")));
}

void TestConversionRun::countsOnlyWorkingTime() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 100}});
    run.start(list);
    run.tick(false, list);

    m_nowMs = 10000;
    run.pause();
    QVERIFY(run.isPaused());
    m_nowMs = 3600000; // an hour on pause
    run.resume();
    QVERIFY(!run.isPaused());
    m_nowMs = 3610000;
    const ProgressUpdate update = run.feed("time=10.00 bitrate=1\r");
    // Only the 10 s before the pause and the 10 s after the resume count, 20 s in all; 10 of 100 s
    // in that time leaves 90 s of media at 2 s each, 00:03:00.
    QCOMPARE(run.elapsedMs(), 20000);
    QCOMPARE(update.totalLine,
             QStringLiteral("Total progress:  10%     Elapsed Time:  00:00:20     "
                            "Remaining Time:  00:03:00"));
}

void TestConversionRun::runsPastADay() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 200000}});
    run.start(list);
    run.tick(false, list);
    m_nowMs = 25LL * 3600 * 1000; // beyond 24 h, and beyond 2^31 / 100 ms
    // 25 h is 90,000,000 ms, which times 100 no longer fits in 32 bits; the exact line pins the
    // arithmetic at that size: half the media in 25 h leaves 25 h.
    const ProgressUpdate update = run.feed("time=100000.00 bitrate=1\r");
    QCOMPARE(update.totalPercent, 50);
    QCOMPARE(update.totalLine,
             QStringLiteral("Total progress:  50%     Elapsed Time:  25:00:00     "
                            "Remaining Time:  25:00:00"));
}

void TestConversionRun::takesEachRowsStatusFromItsOwnJob() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list =
        rows({{true, 10}, {true, 10}, {true, 10}, {true, 10}, {true, 10}, {true, 10}});
    run.start(list);

    QCOMPARE(run.tick(false, list).row, 0);
    // jobFinished takes the exit code and a flag; exit 0 with the flag clear is the only ending
    // here that counts as finished.
    JobEnd end = run.jobFinished(0, false);
    QCOMPARE(end.row, 0);
    QCOMPARE(end.statusWord, QStringLiteral("finished"));
    QCOMPARE(end.picture, QStringLiteral("skins/default/status_finished.png"));

    QCOMPARE(run.tick(false, list).row, 1);
    // Exit 1 marks the row an error.
    end = run.jobFinished(1, false);
    QCOMPARE(end.statusWord, QStringLiteral("error"));
    QCOMPARE(end.picture, QStringLiteral("skins/default/status_err.png"));

    QCOMPARE(run.tick(false, list).row, 2);
    // Exit 0 with the flag set is an error too.
    QCOMPARE(run.jobFinished(0, true).statusWord, QStringLiteral("error"));

    QCOMPARE(run.tick(false, list).row, 3);
    // A transcoder that never started marks the row just launched.
    QCOMPARE(run.jobFailedToStart().statusWord, QStringLiteral("error"));

    // A decoding failure reported in the text fails the job whatever it exits with.
    QCOMPARE(run.tick(false, list).row, 4);
    run.feed("Error while decoding stream #0:0: Invalid data found when processing input\n");
    QCOMPARE(run.jobFinished(0, false).statusWord, QStringLiteral("error"));

    // The last job's report may come without its line break.
    QCOMPARE(run.tick(false, list).row, 5);
    run.feed("Error while decoding stream #0:0: Invalid data");
    QCOMPARE(run.jobFinished(0, false).statusWord, QStringLiteral("error"));

    // The failed rows stay as they are: only the finished one is unchecked
    // (and so shown finished) at the end.
    const TickDecision finish = run.tick(false, list);
    // With no checked row left to launch, tick ends the run.
    QCOMPARE(finish.action, Action::Finish);
    QCOMPARE(finish.rowsToUncheck, QList<int>{0});
    QVERIFY(!run.isActive());
    // Once finished, further ticks do nothing.
    QCOMPARE(run.tick(false, list).action, Action::Idle);
}

void TestConversionRun::endsOnlyWhenTheLastTranscoderHasExited() {
    ConversionRun run = makeRun();
    // The second row is unchecked, so the first job is also the last.
    const QVector<RunRow> list = rows({{true, 2}, {false, 5}});
    run.start(list);
    QCOMPARE(run.tick(false, list).row, 0);

    const ProgressUpdate done = run.feed("frame=50 time=2.00 bitrate=1\rvideo:50kB audio:30kB "
                                         "subtitle:0kB other streams:0kB global headers:0kB "
                                         "muxing overhead: 1.0%\n");
    // The summary line completes the row whatever the time reading says.
    QCOMPARE(done.rowPercent, 100);
    QCOMPARE(done.totalPercent, 99); // 100 only once the run is over
    // The summary also adds the line "small" to the log.
    QVERIFY(done.logLines.contains(QStringLiteral("small")));

    // The bar is full, but the transcoder is still at work: wait, never kill.
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(run.tick(true, list).action, Action::Wait);
    QVERIFY(run.isActive());

    QCOMPARE(run.jobFinished(0, false).statusWord, QStringLiteral("finished"));
    const TickDecision finish = run.tick(false, list);
    QCOMPARE(finish.action, Action::Finish);
    QCOMPARE(finish.rowsToUncheck, QList<int>{0});
}

void TestConversionRun::showsJobsOfUnknownLengthAsBusy() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 0}, {true, -1}});
    QVERIFY(run.start(list)); // a run of unknown lengths still runs
    const TickDecision launch = run.tick(false, list);
    QCOMPARE(launch.action, Action::Launch);
    // Lengths 0 and -1 both count as unknown: the launch asks for a busy bar, the percentages come
    // back -1 and there is no time line.
    QVERIFY(launch.indeterminate);

    const ProgressUpdate update = run.feed("time=5.00 bitrate=1\r");
    QCOMPARE(update.row, 0);
    QCOMPARE(update.rowPercent, -1);
    QCOMPARE(update.totalPercent, -1);
    QVERIFY(update.totalLine.isEmpty());
    // The summary still completes a row of unknown length.
    QCOMPARE(run.feed("muxing overhead: 1.0%\n").rowPercent, 100);

    run.jobFinished(0, false);
    QVERIFY(run.tick(false, list).indeterminate);
    run.jobFinished(0, false);
    // Both rows ended with exit 0, so both are unchecked.
    QCOMPARE(run.tick(false, list).rowsToUncheck, (QList<int>{0, 1}));
}

void TestConversionRun::followsChecksMadeDuringTheRun() {
    ConversionRun run = makeRun();
    QVector<RunRow> list = rows({{false, 10}, {true, 20}, {false, 5}, {true, 30}});
    run.start(list);
    // Rows 0 and 2 are unchecked, so the total is 20 + 30 and the first launch skips to row 1.
    QCOMPARE(run.totalSeconds(), 50);
    QCOMPARE(run.tick(false, list).row, 1);

    // The user unchecks the last row while the first job runs.
    list[3].checked = false;
    QCOMPARE(run.tick(true, list).action, Action::Wait);
    // The changed rows passed to tick drop row 3 from the total, leaving 20 s, so 10 s read is
    // 50%.
    QCOMPARE(run.totalSeconds(), 20);
    QCOMPARE(run.feed("time=10.00 bitrate=1\r").totalPercent, 50);

    run.jobFinished(0, false);
    // No checked row follows row 1, so the run finishes at once.
    QCOMPARE(run.tick(false, list).action, Action::Finish);
}

void TestConversionRun::marksAJobThatVanishedAsFailed() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 10}, {true, 10}});
    run.start(list);
    run.tick(false, list);
    // The process is gone, and nobody reported how it ended.
    const TickDecision next = run.tick(false, list);
    // A tick whose first argument is false while row 0 has no reported end marks that row an error
    // and launches the next row in the same decision.
    QCOMPARE(next.vanishedJob.row, 0);
    QCOMPARE(next.vanishedJob.statusWord, QStringLiteral("error"));
    QCOMPARE(next.action, Action::Launch);
    QCOMPARE(next.row, 1);
}

void TestConversionRun::stops() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 10}, {true, 10}});
    // A run with no checked row does not start, and feed outside a run names no row, -1.
    QVERIFY(!run.start(rows({{false, 10}})));
    QCOMPARE(run.feed("time=1.00 x\r").row, -1);

    run.start(list);
    run.tick(false, list);
    // stop marks the running job's row stopped and ends the run.
    JobEnd end = run.stop();
    QCOMPARE(end.row, 0);
    QCOMPARE(end.statusWord, QStringLiteral("stopped"));
    QCOMPARE(end.picture, QStringLiteral("skins/default/status_stoped.png"));
    QVERIFY(!run.isActive());
    // The stopped transcoder's last words and its exit are not the row's status.
    QCOMPARE(run.feed("time=3.00 x\r").row, -1);
    QCOMPARE(run.jobFinished(255, false).row, -1);
    QCOMPARE(run.tick(false, list).action, Action::Idle);

    // Between two jobs no row is marked.
    run.start(list);
    run.tick(false, list);
    run.jobFinished(0, false);
    // After jobFinished and before the next tick no job runs, so stop marks nothing, and a second
    // stop is the same.
    QCOMPARE(run.stop().row, -1);
    QCOMPARE(run.stop().row, -1);
}

void TestConversionRun::reportsAFullDisk() {
    ConversionRun run = makeRun();
    const QVector<RunRow> list = rows({{true, 10}});
    run.start(list);
    run.tick(false, list);
    const ProgressUpdate update =
        run.feed("[mp4 @ 0x1] Error writing trailer: No space left on device\n");
    // A write refused for lack of space sets both flags and adds its own line to the log.
    QVERIFY(update.writeFailed);
    QVERIFY(update.diskFull);
    QVERIFY(update.logLines.contains(QStringLiteral("BIG Operation not permitted")));
    // Stopping for a full disk shows the row as an error rather than stopped.
    const JobEnd end = run.stop(ConversionRun::StopReason::DiskFull);
    QCOMPARE(end.row, 0);
    QCOMPARE(end.statusWord, QStringLiteral("error"));
}

QTEST_APPLESS_MAIN(TestConversionRun)
#include "tst_conversionrun.moc"
