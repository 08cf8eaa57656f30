/*
 * Checks the player's pure timing and preview geometry helpers with fixed numbers, with no
 * threads, decoder, device or event loop behind them. Each slot calls one helper from PlayerTiming
 * or PreviewGeometry and compares its result, exactly or with qFuzzyCompare where sums of decimals
 * cannot be exact. The data-driven slots read their cases from a matching _data table, one row per
 * case. Some calls carry state between them: a FrameSchedule or StampTracker is updated by one
 * call and read by the next, so the order of the calls within a slot matters.
 */
#include <QtTest>

extern "C" {
#include <libavutil/avutil.h>
}

#include "player/playertiming.h"

using namespace PlayerTiming;
using namespace PreviewGeometry;

// Each private slot is run by QtTest in turn; a slot named X_data fills the table that slot X
// reads with QFETCH, once per row.
class TestPlayerTiming : public QObject {
    Q_OBJECT

private slots:
    void audioClockSubtractsWhatIsNotYetPlayed();
    void deviceClockCountsWhatTheDeviceHolds();
    void serverLatencyIsWhatTheServerHeldAfterTheWrite();
    void syncTable_data();
    void syncTable();
    void nominalDelayFallsBack_data();
    void nominalDelayFallsBack();
    void firstPictureAfterFlushIsDueAtOnce();
    void withoutSoundNothingIsCorrected();
    void scheduleStartsAnewAfterTheClockRanOn_data();
    void scheduleStartsAnewAfterTheClockRanOn();
    void skipRatioDropsPictures_data();
    void skipRatioDropsPictures();
    void skipRatioShrinksToFloor();
    void pictureStampChoice();
    void frameDelayCountsRepeats();
    void resumeShift_data();
    void resumeShift();
    void publishedPositionFollowsPicturesWhenSoundLeads_data();
    void publishedPositionFollowsPicturesWhenSoundLeads();
    void positionUpdatesAtMostEvery30ms();
    void displayPositionTakesTheStartOff_data();
    void displayPositionTakesTheStartOff();
    void sliderPercent_data();
    void sliderPercent();
    void sliderSeekAddsStartTime_data();
    void sliderSeekAddsStartTime();
    void previewTargetRect_data();
    void previewTargetRect();
    void previewPictureSizeMatchesPainting_data();
    void previewPictureSizeMatchesPainting();
};

void TestPlayerTiming::audioClockSubtractsWhatIsNotYetPlayed() {
    // 44100 Hz stereo: 176400 bytes a second.
    QCOMPARE(audioClockAt(10.0, 17640, 0, 176400), 9.9);
    // With the read index at the end of the 17640 bytes nothing is left unplayed, so the clock is
    // the stamp itself; a zero byte rate also leaves 10.0 as it is.
    QCOMPARE(audioClockAt(10.0, 17640, 17640, 176400), 10.0);
    QCOMPARE(audioClockAt(10.0, 17640, 0, 0), 10.0);
}

void TestPlayerTiming::deviceClockCountsWhatTheDeviceHolds() {
    // At 8 kHz a device buffer is short enough for the picture to follow.
    QCOMPARE(deviceSamples(8000), 256);
    // The device buffer grows with the rate but stops at 1024 samples: 22050 Hz gives 512, and
    // 96000 Hz gives the same 1024 as 44100 Hz.
    QCOMPARE(deviceSamples(22050), 512);
    QCOMPARE(deviceSamples(44100), 1024);
    QCOMPARE(deviceSamples(96000), 1024);
    // 256 samples at 8 kHz: 0.032 s handed to the device on each callback.
    const double held = 256 / 8000.0;
    // Right after the callback the device still plays what it was handed;
    // it plays on at the wall clock's pace, and no further than it was given.
    QCOMPARE(deviceClockAt(10.0, held, 100.0, 100.0, true), 10.0 - held);
    // Sixteen milliseconds after the callback the clock has moved on by as much: 10.016 - 0.032 =
    // 9.984. The tolerance absorbs the rounding of the sum.
    QVERIFY(qAbs(deviceClockAt(10.0, held, 100.0, 100.016, true) - (10.016 - held)) < 1e-9);
    // A whole second later the device has run out of what it was given, so the clock stops at the
    // stamp, 10.0.
    QCOMPARE(deviceClockAt(10.0, held, 100.0, 101.0, true), 10.0);
    // Silence handed over (paused, nothing decoded) does not move it.
    QCOMPARE(deviceClockAt(10.0, held, 100.0, 100.016, false), 10.0 - held);
    // A device that has not asked for a while has stopped taking sound.
    QVERIFY(!deviceStalled(100.0, 100.0 + held, held));
    // Half a second without a callback counts as stalled, while one buffer's length after the last
    // one does not.
    QVERIFY(deviceStalled(100.0, 100.5, held));
    // A last callback time of 0 is taken as no callback yet, not as a stall.
    QVERIFY(!deviceStalled(0.0, 100.5, held));
}

void TestPlayerTiming::serverLatencyIsWhatTheServerHeldAfterTheWrite() {
    // One 1024-sample callback at 48 kHz, about 21.3 ms.
    const double buffer = 1024 / 48000.0;
    // The server held 300 ms right after the callback wrote, and has played
    // on since: asked at any moment before the next write, the figure stays.
    QVERIFY(qAbs(serverLatency(0.3, 0.0, buffer) - (0.3 - buffer)) < 1e-9);
    // 0.2 s held with 0.1 s gone since the write gives the same 0.3 s less one buffer as the first
    // line: the elapsed time is added back.
    QVERIFY(qAbs(serverLatency(0.2, 0.1, buffer) - (0.3 - buffer)) < 1e-9);
    // A server that holds no more than the buffer adds nothing; an absurd
    // report tells nothing.
    QCOMPARE(serverLatency(0.01, 0.005, buffer), 0.0);
    // A negative result marks a report too large to use.
    QVERIFY(serverLatency(60.0, 0.0, buffer) < 0.0);
}

// The rows show the rule correctedDelay keeps: a negative diff is video behind and a positive one
// is video ahead. For a 0.04 s delay, 0.02 s apart is left alone, while 0.04 s behind and 0.05 s
// ahead are corrected. Gaps of 12 s or 10 s are too large to correct. For a 0.004 s delay the
// threshold does not shrink with it: 0.008 s is ignored, and 0.01 s doubles the delay.
void TestPlayerTiming::syncTable_data() {
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("diff");
    QTest::addColumn<double>("expected");
    QTest::newRow("video behind: show at once") << 0.04 << -0.2 << 0.0;
    QTest::newRow("video ahead: wait twice") << 0.04 << 0.05 << 0.08;
    QTest::newRow("within threshold") << 0.04 << 0.02 << 0.04;
    QTest::newRow("too far apart to correct") << 0.04 << 12.0 << 0.04;
    QTest::newRow("far behind, not corrected") << 0.04 << -10.0 << 0.04;
    QTest::newRow("short delay, below minimum threshold") << 0.004 << 0.008 << 0.004;
    QTest::newRow("short delay, at minimum threshold") << 0.004 << 0.01 << 0.008;
    QTest::newRow("behind by exactly the threshold") << 0.04 << -0.04 << 0.0;
}

void TestPlayerTiming::syncTable() {
    QFETCH(double, delay);
    QFETCH(double, diff);
    QFETCH(double, expected);
    QCOMPARE(correctedDelay(delay, diff), expected);
}

// The last picture was at 1.0 s with a 0.05 s delay. A step of 0.04 s is used as the delay, while
// an equal stamp, a step backwards or a 10 s jump reuse the last delay.
void TestPlayerTiming::nominalDelayFallsBack_data() {
    QTest::addColumn<double>("nextPts");
    QTest::addColumn<double>("expectedDelay");
    QTest::newRow("normal") << 1.04 << 0.04;
    QTest::newRow("same time stamp") << 1.0 << 0.05;
    QTest::newRow("backwards") << 0.5 << 0.05;
    QTest::newRow("ten seconds") << 11.0 << 0.05;
}

void TestPlayerTiming::nominalDelayFallsBack() {
    QFETCH(double, nextPts);
    QFETCH(double, expectedDelay);
    FrameSchedule schedule;
    schedule.frame_timer = 100.0;
    schedule.last_frame_pts = 1.0;
    schedule.last_frame_delay = 0.05;
    // No sound here, so only frame_timer plus the delay sets the target. last_frame_pts takes the
    // new stamp even when its step was rejected.
    const double target = targetClock(schedule, nextPts, false, 0.0, 0.0, 100.0);
    QVERIFY(qFuzzyCompare(target, 100.0 + expectedDelay));
    QCOMPARE(schedule.last_frame_pts, nextPts);
}

void TestPlayerTiming::firstPictureAfterFlushIsDueAtOnce() {
    FrameSchedule schedule;
    // After a reset the first picture is due at the reset time itself; the next one follows 0.04 s
    // after it.
    resetSchedule(schedule, 500.0);
    QCOMPARE(targetClock(schedule, 3.0, false, 0.0, 0.0, 500.0), 500.0);
    QVERIFY(qFuzzyCompare(targetClock(schedule, 3.04, false, 0.0, 0.0, 500.0), 500.04));
}

void TestPlayerTiming::withoutSoundNothingIsCorrected() {
    FrameSchedule schedule;
    schedule.last_frame_pts = 1.0;
    schedule.frame_timer = 10.0;
    // The clocks are far apart but there is no sound to follow.
    QVERIFY(qFuzzyCompare(targetClock(schedule, 1.04, false, 5.0, 1.0, 10.0), 10.04));
    // With sound, a video clock 0.5 s ahead doubles the 0.04 s delay: 10.04 + 0.08 = 10.12.
    QVERIFY(qFuzzyCompare(targetClock(schedule, 1.08, true, 1.5, 1.0, 10.0), 10.12));
}

// The program stopped for 90 s, or for 2: the schedule has fallen behind the
// clock with the pictures in step with the sound, and the next picture is
// due now, not 90 s ago. A decoder that lags the sound is left to the
// correction, whatever the lag of the schedule.
void TestPlayerTiming::scheduleStartsAnewAfterTheClockRanOn_data() {
    QTest::addColumn<double>("now");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<double>("videoClock");
    QTest::addColumn<double>("target");
    QTest::newRow("90 s, pictures in step") << 1090.0 << true << 2.0 << 1090.0;
    // A video clock 90 s ahead of the sound is beyond correction, so the schedule still restarts
    // at the current time.
    QTest::newRow("90 s, the video clock ran on") << 1090.0 << true << 92.0 << 1090.0;
    QTest::newRow("2 s, pictures in step") << 1002.0 << true << 2.0 << 1002.0;
    QTest::newRow("90 s, no sound") << 1090.0 << false << 92.0 << 1090.0;
    // The pictures are 0.5 s behind the sound, so the delay is cut to 0 and the target stays at
    // frame_timer, 1000.0, although now is 1002.
    QTest::newRow("decoder lags the sound") << 1002.0 << true << 1.5 << 1000.0;
    // The current time has not passed the due time, so the target is the normal 1000.0 + 0.04.
    QTest::newRow("in time") << 1000.02 << true << 2.0 << 1000.04;
}

void TestPlayerTiming::scheduleStartsAnewAfterTheClockRanOn() {
    QFETCH(double, now);
    QFETCH(bool, hasAudio);
    QFETCH(double, videoClock);
    QFETCH(double, target);
    FrameSchedule schedule;
    schedule.frame_timer = 1000.0;
    schedule.last_frame_pts = 2.0;
    const double sound = 2.0;
    QVERIFY(qFuzzyCompare(targetClock(schedule, 2.04, hasAudio, videoClock, sound, now), target));
}

void TestPlayerTiming::skipRatioDropsPictures_data() {
    QTest::addColumn<float>("ratio");
    // A ratio of 1 or below never drops a picture; 2.0 drops every other one, and 1.5 drops one in
    // three.
    QTest::addColumn<QString>("pattern"); // x = dropped, o = shown
    QTest::newRow("1.0") << 1.0f << "oooooo";
    QTest::newRow("0.95") << 0.95f << "oooooo";
    QTest::newRow("2.0") << 2.0f << "xoxoxo";
    QTest::newRow("1.5") << 1.5f << "xooxoo";
}

void TestPlayerTiming::skipRatioDropsPictures() {
    QFETCH(float, ratio);
    QFETCH(QString, pattern);
    // The counter starts at 0 and carries from call to call, so the first picture is already
    // dropped for any ratio above 1.
    float counter = 0.0f;
    QString seen;
    for (int i = 0; i < pattern.size(); ++i)
        seen += skipPicture(counter, ratio) ? QLatin1Char('x') : QLatin1Char('o');
    QCOMPARE(seen, pattern);
}

void TestPlayerTiming::skipRatioShrinksToFloor() {
    // Each call lowers the ratio, 2.0 to 1.9 and 1.0 to 0.95, and never below 0.95.
    QCOMPARE(lowerSkipRatio(1.0f), 0.95f);
    QCOMPARE(lowerSkipRatio(0.95f), 0.95f);
    QVERIFY(qFuzzyCompare(lowerSkipRatio(2.0f), 1.9f));
}

void TestPlayerTiming::pictureStampChoice() {
    StampTracker tracker;
    // No dts: the carried time stamp.
    QCOMPARE(choosePictureStamp(tracker, 10, AV_NOPTS_VALUE), int64_t(10));
    // Neither: 0.
    QCOMPARE(choosePictureStamp(tracker, AV_NOPTS_VALUE, AV_NOPTS_VALUE), int64_t(0));

    // Carried stamps that go backwards more often than dts: the dts wins.
    StampTracker reordered;
    // First call: no faults counted yet, and with equal counts the dts is taken.
    QCOMPARE(choosePictureStamp(reordered, 3, 1), int64_t(1)); // equal counts: dts
    // pts 2 after pts 3 counts one pts fault, so the dts stays in use.
    QCOMPARE(choosePictureStamp(reordered, 2, 2), int64_t(2)); // pts went back
    QCOMPARE(reordered.faulty_pts_count, int64_t(1));
    // One pts fault against none for dts: dts 3 is chosen over pts 4.
    QCOMPARE(choosePictureStamp(reordered, 4, 3), int64_t(3));

    // Dts that go backwards: the carried stamps win.
    StampTracker broken;
    // Seeds dts 5, so that the 4 in the next call counts as a dts going back.
    choosePictureStamp(broken, 1, 5);
    QCOMPARE(choosePictureStamp(broken, 2, 4), int64_t(2));
    QCOMPARE(broken.faulty_dts_count, int64_t(1));

    // A reset forgets the last stamps seen but keeps the fault counts, so the choice made before a
    // flush holds after it.
    broken.reset();
    QCOMPARE(broken.last_pts_seen, AV_NOPTS_VALUE);
    QCOMPARE(broken.faulty_dts_count, int64_t(1)); // the counts survive a flush
}

void TestPlayerTiming::frameDelayCountsRepeats() {
    // One frame at 25 fps is 0.04 s; each repeat adds half a frame, 0.04 + 0.02 = 0.06; an unknown
    // rate (0) falls back to 0.04 s.
    QVERIFY(qFuzzyCompare(frameDelay(25.0, 0), 0.04));
    QVERIFY(qFuzzyCompare(frameDelay(25.0, 1), 0.06));
    QVERIFY(qFuzzyCompare(frameDelay(0.0, 0), 0.04)); // unknown rate
}

// In the pinned case the paused clock would read 1010 + (-995) = 15 s against the 5 s on show, so
// the shift is 10 s. The pause start, 1000.5, does not enter that case. Unpinned, the shift is now
// minus the pause start: 1010 - 1008 = 2.
void TestPlayerTiming::resumeShift_data() {
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("shownPts");
    QTest::addColumn<double>("drift");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<double>("pauseStart");
    QTest::addColumn<double>("expected");
    // A picture pinned at wall time 1000 (pts 5): ten seconds later.
    QTest::newRow("after ten seconds") << 1010.0 << 5.0 << -995.0 << true << 1000.5 << 10.0;
    // Nothing shown yet: the pause itself, not the time since the epoch.
    QTest::newRow("before first picture") << 1010.0 << 0.0 << 0.0 << false << 1008.0 << 2.0;
    // With no pause start recorded (0), the shift is 0 rather than the 1010 s since the epoch.
    QTest::newRow("before first picture, no start") << 1010.0 << 0.0 << 0.0 << false << 0.0 << 0.0;
}

void TestPlayerTiming::resumeShift() {
    QFETCH(double, now);
    QFETCH(double, shownPts);
    QFETCH(double, drift);
    QFETCH(bool, pinned);
    QFETCH(double, pauseStart);
    QFETCH(double, expected);
    QCOMPARE(PlayerTiming::resumeShift(now, shownPts, drift, pinned, pauseStart), expected);
}

// Sound 1.5 s ahead of the pictures gives the video time, while 0.9 s ahead still gives the
// sound's. With only one stream, that stream's clock is used whatever the other value holds.
void TestPlayerTiming::publishedPositionFollowsPicturesWhenSoundLeads_data() {
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<double>("audio");
    QTest::addColumn<double>("video");
    QTest::addColumn<double>("expected");
    QTest::newRow("sound 1.5 s ahead") << true << true << 11.5 << 10.0 << 10.0;
    QTest::newRow("sound 0.9 s ahead") << true << true << 10.9 << 10.0 << 10.9;
    QTest::newRow("sound only") << true << false << 11.5 << 10.0 << 11.5;
    QTest::newRow("pictures only") << false << true << 0.0 << 10.0 << 10.0;
}

void TestPlayerTiming::publishedPositionFollowsPicturesWhenSoundLeads() {
    QFETCH(bool, hasAudio);
    QFETCH(bool, hasVideo);
    QFETCH(double, audio);
    QFETCH(double, video);
    QFETCH(double, expected);
    QVERIFY(qFuzzyCompare(publishedPosition(hasAudio, hasVideo, audio, video), expected));
}

void TestPlayerTiming::positionUpdatesAtMostEvery30ms() {
    // Times are in microseconds. A last update of 0 is always due; 10 ms later is too soon, and 30
    // ms is due. A clock that went backwards is not due.
    QVERIFY(positionUpdateDue(0, 5));
    QVERIFY(!positionUpdateDue(1000000, 1010000));
    QVERIFY(positionUpdateDue(1000000, 1030000));
    QVERIFY(!positionUpdateDue(1000000, 900000)); // the clock went back
}

// The start time is in microseconds and is taken off 10 s: 10 - 1.5 = 8.5. An unknown start takes
// nothing off.
void TestPlayerTiming::displayPositionTakesTheStartOff_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<double>("expected");
    QTest::newRow("1.5 s") << qint64(1500000) << 8.5;
    QTest::newRow("0.53 s") << qint64(530000) << 9.47;
    QTest::newRow("5 s") << qint64(5000000) << 5.0;
    QTest::newRow("unknown") << qint64(AV_NOPTS_VALUE) << 10.0;
}

void TestPlayerTiming::displayPositionTakesTheStartOff() {
    QFETCH(qint64, start);
    QFETCH(double, expected);
    QCOMPARE(displayPosition(10.0, start), expected);
}

void TestPlayerTiming::sliderPercent_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("expected");
    // 60 s of a 120 s duration is 50 percent.
    QTest::newRow("half") << 60.0 << qint64(120000000) << 50;
    // The duration counts in whole seconds: 2.9 s becomes 2 s, and 1 s of it is 50 percent.
    QTest::newRow("whole seconds of duration") << 1.0 << qint64(2900000) << 50;
    // Positions past the end are clamped to 100, and negative ones to 0.
    QTest::newRow("past the end") << 125.7 << qint64(120000000) << 100;
    QTest::newRow("negative") << -1.0 << qint64(120000000) << 0;
    // A duration under one second is 0 whole seconds, so the percent is 0, as it is for zero and
    // unknown durations.
    QTest::newRow("under one second") << 0.4 << qint64(900000) << 0;
    QTest::newRow("zero") << 0.4 << qint64(0) << 0;
    QTest::newRow("unknown") << 3.0 << qint64(AV_NOPTS_VALUE) << 0;
}

void TestPlayerTiming::sliderPercent() {
    QFETCH(double, position);
    QFETCH(qint64, duration);
    QFETCH(int, expected);
    QCOMPARE(PlayerTiming::sliderPercent(position, duration), expected);
}

void TestPlayerTiming::sliderSeekAddsStartTime_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("expected");
    const qint64 unknown = AV_NOPTS_VALUE;
    // clang-format off
    QTest::newRow("no offset")        << 50 << qint64(12000000) << qint64(0)       << qint64(6000000);
    // The percent of the duration plus the start, all in microseconds: 50% of 2 s is 1 s, plus 5 s
    // gives 6 s.
    QTest::newRow("starts at 5 s")    << 50 << qint64(2000000)  << qint64(5000000) << qint64(6000000);
    // An unknown start adds nothing: 25% of 4 s is 1 s.
    QTest::newRow("unknown start")    << 25 << qint64(4000000)  << unknown         << qint64(1000000);
    // With no known duration the seek goes to the start time alone.
    QTest::newRow("unknown duration") << 50 << unknown          << qint64(1400000) << qint64(1400000);
    // clang-format on
}

void TestPlayerTiming::sliderSeekAddsStartTime() {
    QFETCH(int, value);
    QFETCH(qint64, duration);
    QFETCH(qint64, start);
    QFETCH(qint64, expected);
    QCOMPARE(sliderSeekTarget(value, duration, start), expected);
}

void TestPlayerTiming::previewTargetRect_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRectF>("expected");
    // The picture takes the box's 297 width, and its height keeps the frame's shape: 297 × 360 /
    // 640 = 167.0625.
    QTest::newRow("640x360") << QSize(640, 360) << QRectF(542, 174, 297, 167.0625);
    QTest::newRow("640x480") << QSize(640, 480) << QRectF(542, 146.5, 297, 222.75);
    // A portrait frame, which would be 396 tall at that width, and a missing frame both get the
    // whole box.
    QTest::newRow("480x640 fills the box") << QSize(480, 640) << QRectF(542, 139, 297, 237);
    QTest::newRow("no frame") << QSize() << QRectF(542, 139, 297, 237);
}

void TestPlayerTiming::previewTargetRect() {
    QFETCH(QSize, frame);
    QFETCH(QRectF, expected);
    QCOMPARE(PreviewGeometry::previewTargetRect(frame, QRectF(542, 139, 297, 237)), expected);
}

void TestPlayerTiming::previewPictureSizeMatchesPainting_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    // Heights are rounded to whole pixels: 297 × 720 / 1280 = 167.06 gives 167, 222.75 gives 223
    // and 164.62 gives 165. Portrait and empty sources get the whole box.
    QTest::newRow("wide") << QSize(1280, 720) << QSize(297, 167);
    QTest::newRow("4:3") << QSize(320, 240) << QSize(297, 223);
    QTest::newRow("odd") << QSize(175, 97) << QSize(297, 165);
    QTest::newRow("portrait") << QSize(480, 640) << QSize(297, 237);
    QTest::newRow("no source") << QSize(0, 0) << QSize(297, 237);
}

void TestPlayerTiming::previewPictureSizeMatchesPainting() {
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    const QSize box(297, 237);
    const QSize size = previewPictureSize(source, box);
    QCOMPARE(size, expected);
    // The window paints the converted picture where it would have painted
    // the original one.
    if (!source.isEmpty()) {
        const QRectF boxRect(542, 139, 297, 237);
        const QRectF original = PreviewGeometry::previewTargetRect(source, boxRect);
        const QRectF converted = PreviewGeometry::previewTargetRect(size, boxRect);
        QVERIFY(qAbs(original.height() - converted.height()) < 1.0);
        QVERIFY(qAbs(original.y() - converted.y()) <= 1.0);
    }
}

// Runs the slots without creating an application object. The moc include supplies the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_APPLESS_MAIN(TestPlayerTiming)
#include "tst_playertiming.moc"
