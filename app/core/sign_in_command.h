#pragma once

#include "vellora_app_export.h"

namespace embedding {
class Engine;
}

// `vellora_desktop --sign-in`: the app's browser sign-in from a terminal. Opens the sign-in page
// in the browser ($BROWSER if set, else the desktop's), waits for the browser to hand the return
// address over (through the launch it makes of this executable), stores the sign-in as the app
// does and prints who is signed in. A sign-in already stored is only printed.
VELLORA_APP_EXPORT int runSignInCommand(embedding::Engine &engine);

// `vellora_desktop --sign-out`: signs out as the app does (the provider's sign-out page in the
// browser) and forgets the stored sign-in.
VELLORA_APP_EXPORT int runSignOutCommand(embedding::Engine &engine);
