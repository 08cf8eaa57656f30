#pragma once

struct PlayerState;

// While the state's sound device plays, asks the sound server how much sound
// it holds beyond the device buffer and hands the figure to the sound's clock
// (audio_server_latency): at the device's first sound, then once a second.
// Ends soon after the sound's queue is aborted; every wait on the server
// ends within a fraction of a second, and at once when the queue is aborted.
void serverLatencyThread(PlayerState *is);
