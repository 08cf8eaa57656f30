#include "player/latencythread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <QtGlobal>

#include "platform/soundserverlatency.h"
#include "player/playerclock.h"
#include "player/playerstate.h"
#include "player/playertiming.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the server holds changes rarely (another sink, a server setting): a
// figure at the device's first sound, then one a second, is soon enough.
constexpr auto kAskInterval = std::chrono::milliseconds(1000);
// How often the thread looks whether the device has started writing, or the
// sound has been closed.
constexpr auto kLookInterval = std::chrono::milliseconds(20);
// A question waits this long at most for the server's answer.
constexpr auto kAnswerWait = std::chrono::milliseconds(300);
// A figure is the middle one of a few answers, some milliseconds apart: a
// callback that came late to write makes one answer stand out.
constexpr int kAnswersPerFigure = 3;
constexpr auto kAnswerSpacing = std::chrono::milliseconds(7);

std::atomic<bool> latencyLogged{false};

bool soundClosed(PlayerState *is) {
    return is->audio_queue.abort_requested != 0;
}

// False when the sound was closed meanwhile.
bool waitUnlessClosed(PlayerState *is, Clock::duration interval) {
    const auto end = Clock::now() + interval;
    while (!soundClosed(is)) {
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, kLookInterval));
    }
    return false;
}

bool deviceWrites(PlayerState *is) {
    return is->audio_device != 0 && !is->audio_lost && is->audio_callback_time != 0;
}

// One answer as a figure. None when a callback wrote while the question was
// on its way (the answer may stand before or after that write), or when the
// device had stopped taking sound.
std::optional<double> askOnce(PlayerState *is, SoundServerLatency &server) {
    const int64_t before = is->audio_callback_time;
    const std::optional<double> reported =
        server.streamLatency(kAnswerWait, [is] { return soundClosed(is); });
    const int64_t after = is->audio_callback_time;
    if (!reported || before != after)
        return std::nullopt;
    const double callbackTime = after / 1000000.0;
    const double now = playerNow();
    if (PlayerTiming::deviceStalled(callbackTime, now, soundHeldSeconds(is)))
        return std::nullopt;
    const double figure =
        PlayerTiming::serverLatency(*reported, now - callbackTime, is->audio_buffer_seconds);
    if (figure < 0.0)
        return std::nullopt;
    return figure;
}

std::optional<double> ask(PlayerState *is, SoundServerLatency &server) {
    std::vector<double> figures;
    for (int i = 0; i < kAnswersPerFigure; ++i) {
        if (i > 0 && !waitUnlessClosed(is, kAnswerSpacing))
            break;
        if (const std::optional<double> figure = askOnce(is, server))
            figures.push_back(*figure);
    }
    if (figures.empty())
        return std::nullopt;
    std::sort(figures.begin(), figures.end());
    return figures[(figures.size() - 1) / 2];
}

} // namespace

void serverLatencyThread(PlayerState *is) {
    SoundServerLatency server;
    while (!soundClosed(is)) {
        if (!deviceWrites(is)) {
            waitUnlessClosed(is, kLookInterval);
            continue;
        }
        if (const std::optional<double> figure = ask(is, server)) {
            is->audio_server_latency = *figure;
            if (*figure > 0.0 && !latencyLogged.exchange(true))
                qDebug("preview: the sound server holds %.0f ms of sound beyond the device buffer",
                       *figure * 1000.0);
        }
        waitUnlessClosed(is, kAskInterval);
    }
}
