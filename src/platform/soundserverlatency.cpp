#include "platform/soundserverlatency.h"

#include <algorithm>
#include <cstdint>

#include <unistd.h>

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>

#include <QByteArray>

namespace {

using Clock = std::chrono::steady_clock;

// The connection's loop waits at most this long at a time, so that a
// question given up is given up at once.
constexpr auto kSlice = std::chrono::milliseconds(10);
constexpr char kClientName[] = "Quillora preview";

// One look through the server's playback streams for this process's newest.
struct StreamSearch {
    QByteArray process;
    bool ended = false;
    bool failed = false;
    bool found = false;
    uint32_t index = 0;
    pa_usec_t latency = 0;
};

void takeSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *userdata) {
    auto *search = static_cast<StreamSearch *>(userdata);
    if (eol != 0 || !info) {
        search->ended = true;
        search->failed = eol < 0;
        return;
    }
    const char *process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (!process || search->process != process)
        return;
    // A stream of an earlier preview may not have closed yet.
    if (search->found && info->index < search->index)
        return;
    search->found = true;
    search->index = info->index;
    search->latency = info->buffer_usec + info->sink_usec;
}

} // namespace

struct SoundServerLatency::Connection {
    pa_mainloop *loop = nullptr;
    pa_context *context = nullptr;

    ~Connection() {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_mainloop_free(loop);
    }

    // Runs the connection until `done`; false when it failed, the deadline
    // passed or the caller gave up first.
    template <typename Done>
    bool runUntil(Done done, Clock::time_point deadline, const std::function<bool()> &cancelled) {
        while (!done()) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                return false;
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero() || cancelled())
                return false;
            const auto slice = std::chrono::duration_cast<std::chrono::microseconds>(
                std::min<Clock::duration>(left, kSlice));
            if (pa_mainloop_prepare(loop, int(slice.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                return false;
        }
        return true;
    }
};

SoundServerLatency::SoundServerLatency() = default;

SoundServerLatency::~SoundServerLatency() = default;

bool SoundServerLatency::answersFor(const QString &driver) {
    // SDL's own PipeWire driver gives its stream no process id that the
    // server's PulseAudio service would show (which tells 0 for every
    // stream anyway); other drivers have no server.
    return driver == QLatin1String("pulseaudio");
}

std::optional<double> SoundServerLatency::streamLatency(std::chrono::milliseconds wait,
                                                        const std::function<bool()> &cancelled) {
    const auto deadline = Clock::now() + wait;
    if (!m_connection) {
        auto connection = std::make_unique<Connection>();
        connection->loop = pa_mainloop_new();
        if (connection->loop)
            connection->context =
                pa_context_new(pa_mainloop_get_api(connection->loop), kClientName);
        // Never starts a server of its own: SDL found one, or there is none.
        if (!connection->context ||
            pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return std::nullopt;
        pa_context *context = connection->context;
        const auto ready = [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; };
        if (!connection->runUntil(ready, deadline, cancelled))
            return std::nullopt;
        m_connection = std::move(connection);
    }

    StreamSearch search;
    search.process = QByteArray::number(qint64(::getpid()));
    pa_operation *operation =
        pa_context_get_sink_input_info_list(m_connection->context, takeSinkInput, &search);
    if (!operation) {
        m_connection.reset();
        return std::nullopt;
    }
    const bool answered =
        m_connection->runUntil([&search] { return search.ended; }, deadline, cancelled);
    if (!answered)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!answered || search.failed) {
        m_connection.reset();
        return std::nullopt;
    }
    if (!search.found)
        return std::nullopt;
    return search.latency / 1e6;
}
