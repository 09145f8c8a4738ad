#pragma once

#include "vellora_app_export.h"

#include <QString>
#include <QStringList>

namespace embedding {
class Engine;
}

// How the host asked the App to run.
struct VELLORA_APP_EXPORT AppOptions
{
    QString screenshotPath; // --screenshot FILE.png: draw the window once, save it, quit
    QString theme;          // --theme light|dark|system: start in this theme
};

// The App's entry: loads ".env", readies, shows and focuses the window through the window manager,
// then runs the root. The host has registered the platform services on `engine` before.
// Returns 0 when the App is running, or a non-zero exit code when start-up stopped (the reason is
// on stderr and no window is shown).
VELLORA_APP_EXPORT int startApp(embedding::Engine &engine, const AppOptions &options);
