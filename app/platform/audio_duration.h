#pragma once

#include "vellora_app_export.h"

#include <QString>

#include <qcorotask.h>

// Chooses Qt Multimedia's FFmpeg backend unless the environment names one: the GStreamer
// backend crashes on machines without its plugins, and FFmpeg's reads every format we take.
// Call before the first media object is made.
VELLORA_APP_EXPORT void preferDependableMediaBackend();

// The length of an audio file in whole seconds (rounded down), from a player of its own that is
// released again; 0 when it cannot be measured.
VELLORA_APP_EXPORT QCoro::Task<qint64> audioDurationSeconds(QString path);
