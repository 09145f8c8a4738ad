#pragma once

#include <QtGlobal>

#include <chrono>

namespace localserver {

// What one speech connection may ask of the server.
struct SpeechLimits
{
    // Until it is configured a connection may only send its configuration: a few KiB of JSON,
    // with room for a long vocabulary. Larger frames are refused unread.
    quint64 maxConfigBytes = 256 * 1024;
    // Then audio: 1 MiB is half a minute of 16 kHz s16le, far more than a client sends at once.
    quint64 maxAudioFrameBytes = 1024 * 1024;
    // A connection that has not configured itself by then is closed.
    std::chrono::milliseconds configDeadline{10000};
    // Each session holds a decoder of about 100 MB.
    int sessionsPerUser = 4;
};

} // namespace localserver
