/*
 * Keeps the preview's clocks and runs the GUI thread's refresh turn. "Now" comes from a swappable
 * time source. The sound clock comes from the last callback's hand-over, guarded by
 * audio_clock_mutex, and the picture clock from the shown picture's time plus a drift. masterClock
 * picks one of them through soundIsMaster. refreshVideo shows the picture whose due time has come,
 * dropping pictures that came too late. It also expires subtitles, hands the picture or
 * visualisation to the preview, and publishes the position at a limited rate, but only once
 * something from after the last seek is on show.
 */
#include "player/playerclock.h"

#include <atomic>
#include <cmath>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/time.h>
}

#include <QDebug>

#include "player/audiovisualisation.h"
#include "player/playerstate.h"
#include "player/playertiming.h"
#include "player/playervalues.h"
#include "player/previewframe.h"
#include "player/subtitledecoder.h"

using namespace PlayerTiming;

namespace {

// A null source means the monotonic clock; tests store their own from any thread.
std::atomic<PlayerTimeSource> timeSource{nullptr};

} // namespace

int64_t playerNowUs() {
    // The source is read once so that a concurrent change cannot clear it between the test and the
    // call.
    const PlayerTimeSource source = timeSource;
    return source ? source() : av_gettime_relative();
}

double playerNow() {
    return playerNowUs() / 1000000.0;
}

void setPlayerTimeSource(PlayerTimeSource source) {
    timeSource = source;
}

double soundHeldSeconds(PlayerState *is) {
    return is->audio_buffer_seconds + is->audio_server_latency;
}

// While a callback has handed over sound, the clock comes from that hand-over plus the time since
// it, less the sound still held in the device and server. Before that, it is the decoded time
// stamp corrected by the bytes not yet taken, at a rate of 0 without a sound stream.
double audioClock(PlayerState *is, PlayerClock now) {
    {
        std::lock_guard<std::mutex> lock(is->audio_clock_mutex);
        if (is->audio_stream && is->audio_handed_at > 0.0)
            return deviceClockAt(is->audio_handed_end, soundHeldSeconds(is), is->audio_handed_at,
                                 now(), is->audio_moving);
    }
    return audioClockAt(is->audio_pts, is->audio_data_size, is->audio_data_index,
                        is->audio_stream ? is->audio_bytes_per_second.load() : 0);
}

bool soundIsStalled(PlayerState *is, PlayerClock now) {
    // Taken when a callback has handed its sound over: a callback that is
    // still catching up after a stall does not count yet.
    std::lock_guard<std::mutex> lock(is->audio_clock_mutex);
    return deviceStalled(is->audio_handed_at, now(), soundHeldSeconds(is));
}

// For example, with 0.05 s in the device and 0.02 s in the server, sound handed at 10.00 counts as
// played out from 10.07 on.
bool soundPlayedOut(PlayerState *is, PlayerClock now) {
    std::lock_guard<std::mutex> lock(is->audio_clock_mutex);
    return is->audio_handed_at <= 0.0 || now() - is->audio_handed_at >= soundHeldSeconds(is);
}

// The drift was set to pts minus the time of showing, so the clock runs on in real time from the
// picture on show; while paused it stands at that picture.
double videoClock(PlayerState *is, PlayerClock now) {
    if (is->paused)
        return is->shown_pts;
    return is->shown_pts_drift + now();
}

double masterClock(PlayerState *is, PlayerClock now) {
    return soundIsMaster(is, now) ? audioClock(is, now) : videoClock(is, now);
}

// Without video the sound always rules while it plays. With video, it rules only while its clock
// is from after the last seek, its queue has not finished and the device still takes sound.
bool soundIsMaster(PlayerState *is, PlayerClock now) {
    if (!is->audio_stream || is->audio_lost)
        return false;
    if (!is->video_stream)
        return true;
    // A device that takes no sound would hold the pictures with it.
    return soundClockIsCurrent(is) && !packetQueueIsFinished(&is->audio_queue) &&
           !soundIsStalled(is, now);
}

// The serial check makes a picture decoded before a seek's flush count as old.
bool pictureIsCurrent(PlayerState *is) {
    return is->video_stream && is->shown_pts_pinned &&
           is->shown_serial == packetQueueSerial(&is->video_queue);
}

bool soundClockIsCurrent(PlayerState *is) {
    return is->audio_stream && is->audio_clock_serial == packetQueueSerial(&is->audio_queue);
}

void togglePlayerPause(PlayerState *is, PlayerClock now) {
    if (!is)
        return;
    if (is->paused) {
        const double resumedAt = now();
        {
            std::lock_guard<std::mutex> lock(is->picture_mutex);
            // The pause's length is added to the frame timer so that the next picture is not
            // judged late on resume. The timer is guarded by picture_mutex because the video
            // thread reads it.
            is->schedule.frame_timer += resumeShift(resumedAt, is->shown_pts, is->shown_pts_drift,
                                                    is->shown_pts_pinned, is->pause_started_at);
        }
        if (is->shown_pts_pinned && is->read_pause_result != AVERROR(ENOSYS))
            is->shown_pts = now() + is->shown_pts_drift;
        // The drift is rebuilt from the resumed time so that videoClock continues from shown_pts
        // instead of jumping by the pause.
        is->shown_pts_drift = is->shown_pts - now();
        is->paused = 0;
    } else {
        // resumeShift measures the pause from here.
        is->pause_started_at = now();
        is->paused = 1;
    }
}

namespace {

// Frees subtitles whose time has passed (at most one a turn), or all of them
// when the subtitle stream changed.
void expireSubpictures(PlayerState *is) {
    // A changed stream frees every queued subtitle and wakes the subtitle thread, which may be
    // waiting for a free slot.
    if (is->subtitle_stream_changed) {
        std::lock_guard<std::mutex> lock(is->subpicture_mutex);
        while (is->subpicture_count != 0) {
            freeSubpicture(&is->subpictures[is->subpicture_read_index]);
            is->subpicture_read_index = (is->subpicture_read_index + 1) % kSubpictureQueueSize;
            --is->subpicture_count;
        }
        is->subtitle_stream_changed = 0;
        is->subpicture_cond.notify_all();
        return;
    }

    int count;
    {
        std::lock_guard<std::mutex> lock(is->subpicture_mutex);
        count = is->subpicture_count;
    }
    if (count <= 0)
        return;
    // The read index belongs to the GUI thread, so the entries are read outside the lock; only the
    // count is shared.
    SubtitlePicture *sp = &is->subpictures[is->subpicture_read_index];
    SubtitlePicture *sp2 =
        count > 1 ? &is->subpictures[(is->subpicture_read_index + 1) % kSubpictureQueueSize]
                  : nullptr;
    const double shown = is->shown_pts;
    // Display times are in milliseconds. A subtitle at pts 10 with an end of 2500 goes once the
    // picture passes 12.5, or earlier once the next subtitle's start has come.
    const bool expired = shown > sp->pts + sp->subtitle.end_display_time / 1000.0 ||
                         (sp2 && shown > sp2->pts + sp2->subtitle.start_display_time / 1000.0);
    if (!expired)
        return;
    freeSubpicture(sp);
    is->subpicture_read_index = (is->subpicture_read_index + 1) % kSubpictureQueueSize;
    std::lock_guard<std::mutex> lock(is->subpicture_mutex);
    --is->subpicture_count;
    is->subpicture_cond.notify_all();
}

// The index moves outside the lock because only the GUI thread owns it. The count drops under
// picture_mutex, and the video thread is woken to fill the freed slot.
void releaseShownPicture(PlayerState *is) {
    is->picture_read_index = (is->picture_read_index + 1) % kPictureQueueSize;
    std::lock_guard<std::mutex> lock(is->picture_mutex);
    --is->picture_count;
    is->picture_cond.notify_all();
}

// Returns false when the picture at the head of the queue is not due yet:
// that turn then changes nothing, not even the published position.
bool showDuePicture(PlayerState *is, PlayerClock now) {
    // Loops so that a dropped late picture is followed at once by a look at the next one.
    for (;;) {
        PreviewPicture *vp;
        {
            std::lock_guard<std::mutex> lock(is->picture_mutex);
            // An empty queue is not "not due": the caller still publishes the position.
            if (is->picture_count == 0)
                return true;
            vp = &is->pictures[is->picture_read_index];
            const double current = now();
            if (vp->target_clock > current)
                return false;

            is->shown_pts = vp->pts;
            is->shown_pts_drift = vp->pts - current;
            is->shown_position = vp->position;
            is->shown_pts_pinned = true;
            is->shown_serial = vp->serial;

            // With no successor queued, the next due time is estimated from the gap to the newest
            // decoded time stamp (video_pts).
            double nextTarget;
            if (is->picture_count > 1) {
                const PreviewPicture &next =
                    is->pictures[(is->picture_read_index + 1) % kPictureQueueSize];
                nextTarget = next.target_clock;
                if (nextTarget < vp->target_clock)
                    qWarning("preview: picture due at %.6f queued after one due at %.6f",
                             nextTarget, vp->target_clock);
            } else {
                nextTarget = vp->target_clock + is->video_pts - vp->pts;
            }

            const double late = now();
            // A late picture raises skip_ratio. It is dropped unshown if another is queued, or if
            // it is more than kLateShowLimit late. For example, a picture due at 5.00 with the
            // next due at 5.04 is dropped at 5.05 when both are queued.
            if (late > nextTarget) {
                is->skip_ratio = float(is->skip_ratio * kSkipRatioGrowth);
                if (is->picture_count > 1 || late > nextTarget + kLateShowLimit) {
                    is->picture_read_index = (is->picture_read_index + 1) % kPictureQueueSize;
                    --is->picture_count;
                    is->picture_cond.notify_all();
                    continue;
                }
            }
        }

        if (is->subtitle_stream)
            expireSubpictures(is);
        displayVideoFrame(is);
        releaseShownPicture(is);
        return true;
    }
}

void publishPosition(PlayerState *is, PlayerClock now) {
    // positionUpdateDue limits how often the position is published; t is in microseconds, the unit
    // last_position_update keeps.
    const int64_t t = std::llround(now() * 1000000.0);
    if (!positionUpdateDue(is->last_position_update, t))
        return;
    const bool hasVideo = is->video_stream != nullptr;
    // Until something from after the last seek is on show the clocks tell
    // the old position, and before the first picture the video clock tells
    // the time since the epoch: the position poll would take either for
    // where the preview stands.
    if (hasVideo ? !pictureIsCurrent(is) : !soundClockIsCurrent(is))
        return;
    // The sound's clock is used only while it rules; publishedPosition gets 0 in its place
    // otherwise.
    const bool hasAudio = soundIsMaster(is, now);
    const double audio = hasAudio ? audioClock(is, now) : 0.0;
    const double video = videoClock(is, now);
    playPosition = publishedPosition(hasAudio, hasVideo, audio, video);
    is->last_position_update = t;
}

} // namespace

void refreshVideo(PlayerState *is, PlayerClock now) {
    if (is->video_stream) {
        if (!showDuePicture(is, now))
            return;
    } else if (is->audio_stream)
        displayVideoFrame(is);
    publishPosition(is, now);
}

void displayVideoFrame(PlayerState *is) {
    // A visualisation mode shows the spectrum even in a file that has video.
    if (is->audio_stream && is->audio_display_mode != 0) {
        drawAudioVisualisation(is);
        return;
    }
    if (!is->video_stream)
        return;
    PreviewPicture &vp = is->pictures[is->picture_read_index];
    if (vp.image.isNull())
        return;
    // The image is moved out and the slot cleared, so a second call for the same slot finds a null
    // image and hands nothing over.
    previewFrame.setImage(std::move(vp.image));
    vp.image = QImage();
}
