/*
 * Implements the player's timing rules as plain functions: the audio, video and device clocks, a
 * frame scheduler that moves a caller-owned FrameSchedule on by one corrected delay per picture,
 * frame skipping driven by a caller-owned counter, and the choice of a picture's time stamp
 * through a StampTracker, followed by the conversions between positions, durations and slider
 * values and the preview geometry. Nothing here keeps state of its own; resetSchedule and
 * StampTracker::reset bring the caller's state back to its start.
 */
#include "player/playertiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
}

namespace PlayerTiming {

namespace {
// Ticks per second of the microsecond values taken as `startTime` and `duration` below.
constexpr double kMicroseconds = 1000000.0;
// Used when the stream gives no usable frame rate: a period of 0.04 s.
constexpr double kFallbackFrameRate = 25.0;
} // namespace

double audioClockAt(double audioPts, int dataSize, int dataIndex, int bytesPerSecond) {
    // A zero rate would divide by zero; the stamp is returned as it is.
    if (bytesPerSecond == 0)
        return audioPts;
    // The bytes not yet handed over are taken off as seconds: audioPts 10.0 with 4096 bytes left
    // at 192000 bytes/s gives 10.0 - 0.0213 = 9.9787.
    return audioPts - double(dataSize - dataIndex) / bytesPerSecond;
}

double videoClockAt(bool paused, double shownPts, double shownPtsDrift, double now) {
    return paused ? shownPts : shownPtsDrift + now;
}

double pictureReachAt(double shownPts, double shownPtsDrift, double now, double frameDelay) {
    // Worked case: shownPts 5.0 and frameDelay 0.04 give a limit of 0.24; a clock at 5.1 is
    // returned as it is, a clock at 5.3 gives 5.0.
    const double sinceShown = shownPtsDrift + now - shownPts;
    return sinceShown <= frameDelay + kDeviceStallSlack ? shownPtsDrift + now : shownPts;
}

double deviceClockAt(double handedEnd, double deviceHeld, double callbackTime, double now,
                     bool moving) {
    // The time since the callback is clamped to [0, deviceHeld]. With handedEnd 12.0, deviceHeld
    // 0.1 and a callback at 100.0, now 100.03 gives 11.93, now 100.5 gives 12.0, and a device that
    // is not moving gives 11.9.
    const double played = moving ? std::clamp(now - callbackTime, 0.0, deviceHeld) : 0.0;
    return handedEnd - deviceHeld + played;
}

bool deviceStalled(double callbackTime, double now, double deviceHeld) {
    // A callbackTime of 0 means no callback has run yet, which never counts as stalled; with 0.1 s
    // held, a stall is more than 0.3 s without a callback.
    return callbackTime > 0.0 && now - callbackTime > deviceHeld + kDeviceStallSlack;
}

double serverLatency(double reported, double sinceCallback, double bufferSeconds) {
    // The negated test also rejects NaN.
    if (!(reported >= 0.0 && reported <= kMaxServerLatency))
        return -1.0;
    // Worked case: reported 0.15, sinceCallback 0.01 and a 0.02 buffer give 0.14. A negative
    // sinceCallback counts as 0, and the result never goes below 0.
    return std::max(0.0, reported + std::max(0.0, sinceCallback) - bufferSeconds);
}

int deviceSamples(int sampleRate) {
    int samples = kDeviceSamples;
    // Halves until the buffer fits the rate or reaches 256: 44100 Hz keeps 1024 (limit 1411),
    // 22050 Hz gives 512, 8000 Hz gives 256, and a zero rate also ends at 256.
    while (samples > kMinDeviceSamples && samples > sampleRate * kMaxDeviceBuffer)
        samples /= 2;
    return samples;
}

double correctedDelay(double delay, double diff) {
    // With delay 0.04: diff -0.05 gives 0 (show at once), diff 0.05 gives 0.08, and diff 0.02
    // keeps 0.04.
    const double threshold = std::max(kMinSyncThreshold, delay);
    if (std::fabs(diff) >= kNoSyncThreshold)
        return delay;
    if (diff <= -threshold)
        return 0.0;
    if (diff >= threshold)
        return 2.0 * delay;
    return delay;
}

double targetClock(FrameSchedule &schedule, double pts, bool hasAudio, double videoClock,
                   double masterClock, double now) {
    // Worked case: last pts 1.00 and pts 1.04 give a delay of 0.04; a jump back or past
    // kMaxFrameDelay reuses the last accepted delay.
    double delay = pts - schedule.last_frame_pts;
    if (delay > 0.0 && delay < kMaxFrameDelay)
        schedule.last_frame_delay = delay;
    else
        delay = schedule.last_frame_delay;
    // Stored even when the delay was rejected, so that a jump in stamps is rejected once and the
    // next picture measures from the new stamp.
    schedule.last_frame_pts = pts;

    bool pictureLags = false;
    if (hasAudio) {
        const double diff = videoClock - masterClock;
        // The same test as the branch of correctedDelay that returns 0. A picture behind the sound
        // is caught up through zero delays instead of a resync to now.
        pictureLags = diff <= -std::max(kMinSyncThreshold, delay) && diff > -kNoSyncThreshold;
        delay = correctedDelay(delay, diff);
    }

    schedule.frame_timer += delay;
    // With frame_timer 50.00 moved on to 50.04 at now 52.0, the lag is over 1 s, so the timer
    // restarts at 52.0.
    if (!pictureLags && now - schedule.frame_timer > kScheduleResyncLag)
        schedule.frame_timer = now;
    return schedule.frame_timer;
}

void resetSchedule(FrameSchedule &schedule, double now) {
    // So far in the future that the first delay comes out negative and falls
    // back to the last accepted one.
    schedule.last_frame_pts = 9223372036854775808.0;
    schedule.last_frame_delay = 0.0;
    schedule.frame_timer = now;
}

bool skipPicture(float &skipCounter, float skipRatio) {
    // With ratio 1.5 the counter runs 1 (drop), 2 (show, 0.5 left), 1.5 (show, 0 left): one
    // picture in three is dropped.
    skipCounter += 1.0f;
    if (skipCounter < skipRatio)
        return true;
    // Taking off at least 1 keeps the counter from falling for ratios below 1, so those ratios
    // drop nothing once the counter is at 0 or more.
    skipCounter -= std::max(skipRatio, 1.0f);
    return false;
}

float lowerSkipRatio(float skipRatio) {
    // Worked case: 1.2 becomes 1.14; the result never goes below kMinSkipRatio.
    return std::max(kMinSkipRatio, skipRatio * kSkipRatioShrink);
}

StampTracker::StampTracker() {
    // Starts the last seen stamps at AV_NOPTS_VALUE, the lowest int64, so the first real stamp
    // never counts as a fault. reset leaves the fault counts as they are.
    reset();
}

void StampTracker::reset() {
    last_pts_seen = AV_NOPTS_VALUE;
    last_dts_seen = AV_NOPTS_VALUE;
}

int64_t choosePictureStamp(StampTracker &tracker, int64_t carriedPts, int64_t dts) {
    if (dts != AV_NOPTS_VALUE) {
        // A stamp that does not increase counts as a fault of its kind.
        if (dts <= tracker.last_dts_seen)
            ++tracker.faulty_dts_count;
        tracker.last_dts_seen = dts;
    }
    if (carriedPts != AV_NOPTS_VALUE) {
        if (carriedPts <= tracker.last_pts_seen)
            ++tracker.faulty_pts_count;
        tracker.last_pts_seen = carriedPts;
    }
    // The carried stamp wins only with strictly fewer faults, or when there is no dts. A tie goes
    // to dts, and no stamp at all gives 0.
    if (carriedPts != AV_NOPTS_VALUE &&
        (tracker.faulty_pts_count < tracker.faulty_dts_count || dts == AV_NOPTS_VALUE))
        return carriedPts;
    if (dts != AV_NOPTS_VALUE)
        return dts;
    return 0;
}

double frameDelay(double frameRate, int repeatPict) {
    const double period = 1.0 / (frameRate > 0.0 ? frameRate : kFallbackFrameRate);
    // Worked case: 25 fps with repeatPict 1 gives 0.04 + 0.02 = 0.06.
    return period + repeatPict * (period * 0.5);
}

double resumeShift(double now, double shownPts, double shownPtsDrift, bool pinned,
                   double pauseStartedAt) {
    if (pinned)
        return now + shownPtsDrift - shownPts;
    // With no recorded pause start there is no shift; a negative span counts as 0.
    return pauseStartedAt > 0.0 ? std::max(0.0, now - pauseStartedAt) : 0.0;
}

double publishedPosition(bool hasAudio, bool hasVideo, double audioClock, double videoClock) {
    const double master = hasAudio ? audioClock : videoClock;
    if (hasAudio && hasVideo) {
        const double lead = audioClock - videoClock;
        // Sound 1.5 s ahead (audio 20.0, video 18.5) gives 20.0 - 1.5, the video clock.
        if (lead > kPositionLeadLimit)
            return master - lead;
    }
    return master;
}

bool positionUpdateDue(int64_t lastUpdateUs, int64_t nowUs) {
    // 0 stands for no update yet, so the first poll is always due.
    if (lastUpdateUs == 0)
        return true;
    const int64_t elapsed = nowUs - lastUpdateUs;
    return elapsed >= kPositionUpdateIntervalUs;
}

double displayPosition(double position, int64_t startTime) {
    if (startTime == AV_NOPTS_VALUE)
        return position;
    // Worked case: position 12.5 with a start of 2,000,000 gives 10.5.
    return position - startTime / kMicroseconds;
}

int durationSeconds(int64_t duration) {
    if (duration == AV_NOPTS_VALUE || duration <= 0)
        return 0;
    // Integer division truncates (90,500,000 gives 90), and the result is capped at INT_MAX.
    const int64_t seconds = duration / int64_t(kMicroseconds);
    return int(std::min<int64_t>(seconds, std::numeric_limits<int>::max()));
}

int sliderPercent(double position, int64_t duration) {
    const int seconds = durationSeconds(duration);
    if (seconds <= 0 || !std::isfinite(position))
        return 0;
    // Worked case: 45 s of 90 s gives 50; positions past the end or before 0 are clamped to 100
    // and 0.
    const double percent = position / seconds * 100.0;
    return int(std::clamp(std::trunc(percent), 0.0, 100.0));
}

int64_t sliderSeekTarget(int value, int64_t duration, int64_t startTime) {
    const double span = duration == AV_NOPTS_VALUE || duration < 0 ? 0.0 : double(duration);
    // Worked case: value 50, duration 90,000,000 and start 1,000,000 give 46,000,000. An unknown
    // duration gives the start time alone, or 0.
    int64_t target = int64_t(std::trunc(value / 100.0 * span));
    if (startTime != AV_NOPTS_VALUE)
        target += startTime;
    return target;
}

} // namespace PlayerTiming

namespace PreviewGeometry {

QSize displaySize(const QSize &decoded, int sarNum, int sarDen) {
    if (sarNum <= 0 || sarDen <= 0 || sarNum == sarDen)
        return decoded;
    // With a ratio of 64:45, 720 becomes 1024. The width is kept at 1 or more and within int.
    const double width = std::round(double(decoded.width()) * sarNum / sarDen);
    const double widest = std::numeric_limits<int>::max();
    return QSize(int(std::clamp(width, 1.0, widest)), decoded.height());
}

QSize previewPictureSize(const QSize &source, const QSize &box) {
    if (source.width() <= 0 || source.height() <= 0)
        return box;
    if (box.width() <= 0 || box.height() <= 0)
        return source;
    const double w = source.width();
    const double h = source.height();
    // Worked case: 1920x1080 in a 400x300 box gives 533 > 400, so the height is
    // lround(400/1920*1080) = 225 and the result is 400x225; 640x480 gives exactly 400 and keeps
    // the box.
    if (std::trunc(w / h * box.height()) > box.width()) {
        const int height = std::max(1, int(std::lround(box.width() / w * h)));
        return QSize(box.width(), height);
    }
    return box;
}

QRectF previewTargetRect(const QSize &frame, const QRectF &box) {
    QRectF target = box;
    if (frame.width() <= 0 || frame.height() <= 0)
        return target;
    const double w = frame.width();
    const double h = frame.height();
    // Uses the same test as previewPictureSize, so the painted rectangle matches the size the
    // pictures were converted to.
    if (std::trunc(w / h * box.height()) > box.width()) {
        const double height = box.width() / w * h;
        // setY moves the top edge and keeps the bottom, so setHeight must follow it. For 1920x1080
        // in (0,0,400,300) the top is (300-225)/2 = 37.5.
        target.setY(box.y() + (box.height() - std::trunc(box.width() / w * h)) * 0.5);
        target.setHeight(height);
    }
    return target;
}

} // namespace PreviewGeometry
