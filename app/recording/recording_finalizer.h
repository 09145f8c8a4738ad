#pragma once

#include "vellora_app_export.h"

#include <QString>
#include <vector>

#include <qcorotask.h>

class SonioxRealtimeService;
class LocalTranscriptionStore;

// Saves a stopped recording: writes its WAV file, starts the completion report and the upload,
// appends it to the local store, then clears the session. Too little audio for a WAV file means
// nothing is stored or reported, and the session is still cleared. A failure is logged as
// "Finalize error: ..." and ends the saving there.
//
// What saving a recording did.
struct FinalizedRecording
{
    // Why the saving stopped ("" when it did not): the recording is then still in the session.
    QString error;
    // The two background reports, already running: callers that outlive them may await them.
    std::vector<QCoro::Task<>> reports;
};

VELLORA_APP_EXPORT QCoro::Task<FinalizedRecording> finalizeRecording(SonioxRealtimeService &service,
                                                                     LocalTranscriptionStore &store,
                                                                     qint64 sessionSeconds,
                                                                     QString transcript);
