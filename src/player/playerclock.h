#pragma once

#include <cstdint>

struct PlayerState;

// The source of "now" for the clocks: seconds of the player's time. Tests
// hand in their own to drive the frame timing by hand.
using PlayerClock = double (*)();

// The player's time, in microseconds: the monotonic clock, which no change
// of the wall clock moves, nor a suspend of the computer. Every time the
// player keeps (the sound callbacks', the pictures' due times) is of it.
int64_t playerNowUs();
double playerNow();
// Tests move the player's time as a stopped program sees it move: the
// source playerNowUs reads (none: the monotonic clock).
using PlayerTimeSource = int64_t (*)();
void setPlayerTimeSource(PlayerTimeSource source);

// Seconds of sound between the callback's hand-over and the ear: the device
// buffer, and what the sound server holds beyond it.
double soundHeldSeconds(PlayerState *is);
// The sound the device plays now.
double audioClock(PlayerState *is, PlayerClock now = playerNow);
double videoClock(PlayerState *is, PlayerClock now = playerNow);
double masterClock(PlayerState *is, PlayerClock now = playerNow);

// The sound sets the time while it plays from after the last seek; once it
// has ended, or before it has caught up with a seek, the pictures do.
// So do the pictures while the device takes no sound.
bool soundIsMaster(PlayerState *is, PlayerClock now = playerNow);
// The device has stopped asking for sound (suspended, or gone).
bool soundIsStalled(PlayerState *is, PlayerClock now = playerNow);
// The device has played all the sound it was handed (or was handed none).
bool soundPlayedOut(PlayerState *is, PlayerClock now = playerNow);
// A picture from after the last seek (or the start) is on show. GUI thread.
bool pictureIsCurrent(PlayerState *is);
// The sound's clock stands for sound decoded after the last seek.
bool soundClockIsCurrent(PlayerState *is);

// Pauses or resumes the preview; keeps the picture timing consistent across
// the pause. GUI thread.
void togglePlayerPause(PlayerState *is, PlayerClock now = playerNow);

// One refresh turn: shows the picture that is due, drops late ones, expires
// subtitles, draws the visualisation of a file without video and publishes
// the position. GUI thread.
void refreshVideo(PlayerState *is, PlayerClock now = playerNow);

// Hands the picture at the read index (or the visualisation) to the preview.
void displayVideoFrame(PlayerState *is);
