/*
 * Turns the executable's arguments into one CommandLine before any application object exists,
 * using QCommandLineParser. The checks run in a fixed order, and the first one that fails returns
 * Action::Refuse with its message. First come parse errors, then help and version, which
 * short-circuit every later check. Then come the one-command rule, the options tied to
 * --transcribe or to the window, the theme value and the positional addresses. Last, the action is
 * chosen by priority: transcribe, sign-in, sign-out, forward addresses, otherwise the window.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <initializer_list>

namespace {

// The names here must match the strings firstSet() is given in parse(), since those checks look
// options up by name.
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Write debug lines to the log too (they may hold what was said).")};
    QCommandLineOption signIn{
        QStringLiteral("sign-in"),
        QStringLiteral("Sign in through the browser, wait for it, print who is signed in.")};
    QCommandLineOption signOut{QStringLiteral("sign-out"),
                               QStringLiteral("Forget the stored sign-in.")};
    QCommandLineOption transcribe{
        QStringLiteral("transcribe"),
        QStringLiteral("Play a 16 kHz mono WAV file into a live session without a window, print "
                       "the transcript and save the recording."),
        QStringLiteral("FILE")};
    QCommandLineOption speakers{QStringLiteral("speakers"),
                                QStringLiteral("With --transcribe: label speakers.")};
    QCommandLineOption languages{QStringLiteral("languages"),
                                 QStringLiteral("With --transcribe: label languages.")};
    QCommandLineOption hint{
        QStringLiteral("hint"),
        QStringLiteral("With --transcribe: a language the speech is in (repeatable)."),
        QStringLiteral("CODE")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Draw the window once into FILE (PNG) and quit."),
                                  QStringLiteral("FILE")};
    QCommandLineOption theme{QStringLiteral("theme"),
                             QStringLiteral("Start in the light or dark theme, or follow the "
                                            "system's (light, dark, system)."),
                             QStringLiteral("MODE")};
};

QString helpText(QCommandLineParser &parser, const QString &program)
{
    // The parser names the program from the application object, which does not exist yet.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text;
}

// The option among `names` that is set, or an empty string.
QString firstSet(const QCommandLineParser &parser, std::initializer_list<const char *> names)
{
    // The names are tried in list order, so the first of several stray options is reported. For
    // example, `--hint en --speakers` reports "--speakers".
    for (const char *name : names)
        if (parser.isSet(QLatin1String(name)))
            return QStringLiteral("--") + QLatin1String(name);
    return {};
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vellora: speech to text while you speak.\n\nWithout options, opens the "
                       "window. An address (vellora://...) is handed to the running window."));
    // A single-dash word reads as a long option: `-verbose` equals `--verbose`, and `-h` still
    // matches the one-letter help name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption &each :
         {options.help, options.version, options.verbose, options.signIn, options.signOut,
          options.transcribe, options.speakers, options.languages, options.hint, options.screenshot,
          options.theme})
        parser.addOption(each);
    parser.addPositionalArgument(QStringLiteral("address"),
                                 QStringLiteral("A vellora:// address from the browser."),
                                 QStringLiteral("[address]"));

    CommandLine line;
    // With no arguments at all, a fixed program name stands in for the help and version text.
    const QString program = arguments.isEmpty() ? QStringLiteral("vellora_desktop")
                                                : QFileInfo(arguments[0]).fileName();
    // refuse() keeps whatever was already filled in, for example `verbose`, and returns a copy of
    // the line with the Refuse action.
    auto refuse = [&](const QString &error) {
        line.action = Action::Refuse;
        line.error = error;
        return line;
    };
    // Unknown options and options missing their value fail here, with the parser's own message.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());

    line.verbose = parser.isSet(options.verbose);
    // Help and version win over every conflict below. With both set, help is printed.
    if (parser.isSet(options.help) || parser.isSet(options.version)) {
        line.action = Action::Print;
        line.text = parser.isSet(options.help)
                        ? helpText(parser, program)
                        : QStringLiteral("%1 %2\n").arg(program, QStringLiteral(VELLORA_VERSION));
        return line;
    }

    // Each command counts as one. `--sign-in --sign-out` gives 2 and is refused, so at most one
    // command survives to the action chain.
    const int commands = int(parser.isSet(options.transcribe)) + int(parser.isSet(options.signIn)) +
                         int(parser.isSet(options.signOut));
    if (commands > 1)
        return refuse(QStringLiteral("Choose one of --transcribe, --sign-in and --sign-out."));
    // --speakers, --languages and --hint only shape a --transcribe run.
    if (!parser.isSet(options.transcribe))
        if (const QString stray = firstSet(parser, {"speakers", "languages", "hint"});
            !stray.isEmpty())
            return refuse(QStringLiteral("%1 goes with --transcribe.").arg(stray));
    // --screenshot and --theme only affect the window, which no command opens.
    if (commands > 0)
        if (const QString stray = firstSet(parser, {"screenshot", "theme"}); !stray.isEmpty())
            return refuse(QStringLiteral("%1 is for the window.").arg(stray));

    const QString theme = parser.value(options.theme);
    // Only a given theme is checked, and an empty one falls through as "no theme".
    if (parser.isSet(options.theme) &&
        !QStringList{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system")}
             .contains(theme))
        return refuse(QStringLiteral("Unknown theme '%1' (light, dark or system).").arg(theme));

    for (const QString &argument : parser.positionalArguments()) {
        const QUrl address(argument, QUrl::StrictMode);
        if (!argument.contains(QStringLiteral("://")) || !address.isValid())
            return refuse(QStringLiteral("Unexpected argument '%1'.").arg(argument));
        line.addresses << address;
    }
    // A forwarded address may still come with --theme, which is left in `window` and not used by
    // forwarding.
    if (!line.addresses.isEmpty() && (commands > 0 || parser.isSet(options.screenshot)))
        return refuse(QStringLiteral("An address is handed to the running window on its own."));

    line.window.screenshotPath = parser.value(options.screenshot);
    line.window.theme = theme;
    // The transcribe request is filled even when no transcription was asked for; its file is then
    // empty.
    line.transcribe = {parser.value(options.transcribe), parser.isSet(options.speakers),
                       parser.isSet(options.languages), parser.values(options.hint)};
    // The first three are exclusive by the count check above. With none of them and no address,
    // the default RunWindow stays.
    if (parser.isSet(options.transcribe))
        line.action = Action::Transcribe;
    else if (parser.isSet(options.signIn))
        line.action = Action::SignIn;
    else if (parser.isSet(options.signOut))
        line.action = Action::SignOut;
    else if (!line.addresses.isEmpty())
        line.action = Action::ForwardAddresses;
    return line;
}
