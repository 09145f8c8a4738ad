#pragma once

#include "vellora_app_export.h"

#include <QString>

// Makes the desktop open `scheme:` addresses with this executable: a .desktop file in the
// user's applications folder and xdg-mime's default for x-scheme-handler/<scheme>. Nothing is
// written when an installed desktop entry of the app already opens the scheme. Returns false
// (and changes nothing) for a scheme name that is not valid.
VELLORA_APP_EXPORT bool registerUrlScheme(const QString &scheme, const QString &executable);
