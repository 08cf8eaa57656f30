/*
 * Gathers events that player threads post, namely refreshes, quits and messages, into a mailbox
 * and handles them on the GUI thread in one queued call. post wakes the GUI thread only once per
 * batch. deliverPending swaps the batch out so that handlers run without the lock. Every handler
 * compares the event's player id with currentPlayerState to drop events from a player closed
 * meanwhile. m_loopRunning, set by startLoop, lets refreshes through until the end or stop flags,
 * or a quit, end the loop.
 */
#include "player/playercontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include "player/audiooutput.h"
#include "player/playerclock.h"
#include "player/playerstate.h"
#include "player/playervalues.h"
#include "player/previewplayer.h"

PlayerController *PlayerController::instance() {
    // Made on the first call and never deleted; C++ makes the static's initialisation happen once
    // even across threads.
    static PlayerController *controller = new PlayerController;
    return controller;
}

PlayerController::PlayerController(QObject *parent) : QObject(parent) {
    // Moving to the application's thread makes the queued deliverPending run on the GUI thread,
    // whichever thread first asked for the instance.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

void PlayerController::post(Event event) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mailboxMutex);
        m_mailbox.push_back(std::move(event));
        // Only the first post after a delivery queues a call. The flag is cleared under the same
        // mutex when the batch is taken, so an event posted during delivery gets a fresh wake.
        if (!m_wakePosted) {
            m_wakePosted = true;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(this, "deliverPending", Qt::QueuedConnection);
}

void PlayerController::postRefresh(quint64 playerId) {
    post({EventKind::Refresh, playerId, QString()});
}

void PlayerController::postQuit(quint64 playerId) {
    post({EventKind::Quit, playerId, QString()});
}

void PlayerController::postMessage(quint64 playerId, const QString &text) {
    post({EventKind::Message, playerId, text});
}

void PlayerController::startLoop() {
    m_loopRunning = true;
}

bool PlayerController::isLoopRunning() const {
    return m_loopRunning;
}

void PlayerController::deliverPending() {
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> lock(m_mailboxMutex);
        // Handlers run on the swapped-out batch without the mutex, so they and other threads may
        // post meanwhile.
        events.swap(m_mailbox);
        m_wakePosted = false;
    }
    for (const Event &event : events) {
        switch (event.kind) {
        case EventKind::Refresh:
            handleRefresh(event.playerId);
            break;
        case EventKind::Quit:
            handleQuit(event.playerId);
            break;
        case EventKind::Message:
            handleMessage(event.playerId, event.text);
            break;
        }
    }
}

void PlayerController::handleRefresh(quint64 playerId) {
    PlayerState *is = currentPlayerState;
    // A refresh of a player closed meanwhile.
    if (!is || is->player_id != playerId)
        return;
    // With the loop ended the refresh stays pending, which also stops the
    // refresh thread from posting more, until a new file is played.
    if (!m_loopRunning)
        return;
    if (playEndFlag || playStopFlag) {
        m_loopRunning = false;
        emit loopEnded();
        return;
    }
    // A lost device is looked for only once: audio_lost is set before the device is closed and the
    // message is shown.
    if (!is->audio_lost && takeLostAudioDevice(is, playerNowUs())) {
        is->audio_lost = true;
        closeAudioDevice(is);
        handleMessage(playerId, QStringLiteral("The preview lost its sound device and plays on "
                                               "without sound.\n"));
    }
    refreshVideo(is);
    // Clearing the flag lets the refresh thread post the next refresh.
    is->refresh_pending = 0;
}

void PlayerController::handleMessage(quint64 playerId, const QString &text) {
    // Every message is logged, even one from a closed player. Id 0 means no particular player, and
    // such messages are always emitted.
    qWarning().noquote() << "preview:" << text.trimmed();
    PlayerState *is = currentPlayerState;
    // A player closed meanwhile: the user has left its file.
    if (playerId != 0 && (!is || is->player_id != playerId))
        return;
    emit playerMessage(text);
}

void PlayerController::handleQuit(quint64 playerId) {
    PlayerState *is = currentPlayerState;
    if (!is || is->player_id != playerId)
        return;
    // A quit closes the player and ends the loop before the failure is announced.
    closePlayer();
    m_loopRunning = false;
    emit playerFailed();
}

void postPlayerMessage(quint64 playerId, const QString &text) {
    PlayerController::instance()->postMessage(playerId, text);
}
