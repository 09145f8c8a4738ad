#pragma once

#include "dot_env.h"
#include "vellora_app_export.h"

#include <QUrl>

#include <optional>

// Where the App's outside services are. Each value comes from its environment variable, else from
// the user's config file (vellora/vellora.conf: backend_url=, speech_url=), else the local
// server's default address (the local server also serves the web site's pages).
struct VELLORA_APP_EXPORT AppConfig
{
    QUrl backendUrl;      // VELLORA_BACKEND_URL
    QUrl speechUrl;       // VELLORA_SPEECH_URL: the real-time WebSocket endpoint
    QString documentsDir; // VELLORA_DOCUMENTS_DIR, else the user's documents folder
    QUrl websiteUrl;      // VELLORA_WEBSITE_URL: the maker's site (privacy policy, terms)
    // VELLORA_STATE_DIR, else $XDG_STATE_HOME/vellora: what must outlive a crash (the recording
    // in progress). Empty keeps nothing there.
    QString stateDir;

    static AppConfig load();

    // Why the App must not start with these addresses, or "" when it may: the backend carries
    // the access token and the speech service the speech key, so each must be encrypted (https,
    // wss) unless it is on this machine (127.0.0.0/8, ::1, localhost).
    QString startUpError() const;
};

// The configuration the App starts with: the ".env" file and the addresses (loaded into
// `config`). Nothing, and `error` says why, when either must stop the start.
VELLORA_APP_EXPORT std::optional<DotEnv> loadStartUpConfiguration(AppConfig *config,
                                                                  QString *error);
