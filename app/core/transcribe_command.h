#pragma once

#include "vellora_app_export.h"

#include "command_line.h"

namespace embedding {
class Engine;
}

// `vellora_desktop --transcribe FILE.wav [--speakers] [--languages] [--hint CODE]...`: a whole
// recording without a window. Uses the stored sign-in, plays the file into a live session against
// the configured backend and speech service, prints the growing transcript, then saves the
// recording exactly as the dashboard's auto-save does. Returns the process exit code.
VELLORA_APP_EXPORT int runTranscribeCommand(embedding::Engine &engine,
                                            const TranscribeRequest &request);
