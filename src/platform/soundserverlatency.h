#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

// What the sound server says of this process's own playback stream: how long
// its sound takes from the stream to the ear (the stream's buffer in the
// server and its sink's own latency), which SDL does not tell. It asks through
// a connection of its own, kept from one question to the next and made anew
// after one that went unanswered. Used from one thread at a time.
class SoundServerLatency {
public:
    SoundServerLatency();
    ~SoundServerLatency();
    SoundServerLatency(const SoundServerLatency &) = delete;
    SoundServerLatency &operator=(const SoundServerLatency &) = delete;

    // The server behind SDL's `driver` can be asked about SDL's stream.
    static bool answersFor(const QString &driver);

    // Seconds from the newest playback stream of this process to the ear;
    // nothing when the server tells none (no server, no such stream, no
    // answer within `wait`). Looks at `cancelled` every few milliseconds and
    // gives up as soon as it returns true.
    std::optional<double> streamLatency(std::chrono::milliseconds wait,
                                        const std::function<bool()> &cancelled);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
