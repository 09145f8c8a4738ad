#pragma once

namespace embedding {
class Engine;
}
class QQuickWindow;

// Registers every platform service the App calls, on the engine that runs it.
void registerPlatformServices(embedding::Engine &engine, QQuickWindow &mainWindow);

// The services a run without a window needs (the settings store).
void registerHeadlessServices(embedding::Engine &engine);
