#pragma once

#include "vellora_app_export.h"

#include <functional>
#include <qcorotask.h>

// Runs a command of the terminal (no window) on the application's event loop and returns its exit
// code once it has finished. The command starts from inside the loop, so one that finishes
// without ever waiting still ends it.
VELLORA_APP_EXPORT int runTerminalCommand(std::function<QCoro::Task<int>()> command);
