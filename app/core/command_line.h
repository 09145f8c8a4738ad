#pragma once

#include "app_main.h"
#include "vellora_app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A recording played from a file without a window: `--transcribe FILE [--speakers] [--languages]
// [--hint CODE]...`.
struct VELLORA_APP_EXPORT TranscribeRequest
{
    QString file;
    bool speakers = false;
    bool languages = false;
    QStringList hints;
};

// What the command line asks the executable to do. Every option of the executable is parsed
// here, once, before anything starts (no display is needed to print help or refuse an option).
struct VELLORA_APP_EXPORT CommandLine
{
    enum class Action {
        RunWindow,        // the app, in its window
        Print,            // print `text` (the help, the version), exit 0
        Refuse,           // print `error` and a hint, exit 2
        Transcribe,       // `transcribe`
        SignIn,           // the browser sign-in from a terminal
        SignOut,          // forget the stored sign-in
        ForwardAddresses, // the desktop hands us `addresses` (the sign-in return) for the instance
    };

    Action action = Action::RunWindow;
    QString text;
    QString error;
    bool verbose = false; // debug lines in the log too
    AppOptions window;
    TranscribeRequest transcribe;
    QList<QUrl> addresses;

    static CommandLine parse(const QStringList &arguments);

    // Exit status for a command line that cannot be run (the convention for usage errors).
    static constexpr int kUsageError = 2;
};
