#pragma once

#include "audio_recorder.h"
#include "vellora_app_export.h"

#include <functional>
#include <memory>

// Makes the recorder each recording session owns. Registered by the host as a platform service.
using AudioRecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

// The microphone, or a WAV file played live when VELLORA_AUDIO_FILE (or --audio-file) names one.
VELLORA_APP_EXPORT AudioRecorderFactory defaultAudioRecorderFactory(const QString &audioFile = {});
