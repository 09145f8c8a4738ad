#pragma once

#include "backend_api.h"
#include "backend_client.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "preferences.h"
#include "soniox_realtime_service.h"

// A real-time session with no peer: messages are handed to it directly, reports go nowhere
// (the backend address refuses connections), audio comes from a hand-driven input.
struct OfflineSession
{
    MemorySettingsStore settings;
    Preferences preferences{settings};
    BackendClient backend{QUrl(QStringLiteral("http://127.0.0.1:1"))};
    BackendApi api{backend};
    SonioxRealtimeService service{dependencies()};

private:
    SonioxRealtimeService::Dependencies dependencies()
    {
        SonioxRealtimeService::Dependencies deps;
        deps.api = &api;
        deps.preferences = &preferences;
        deps.recorder = std::make_unique<ManualRecorder>();
        return deps;
    }
};
