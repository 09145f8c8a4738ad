/*
 * Serves the text-injection method channel. The constructor routes every incoming call to handle,
 * which checks the arguments and asks the desktop whether it can type. It then types the whole
 * text, or only the part computed by growth, or shows or hides the border. Each branch replies
 * exactly once, and only after any typing has completed.
 */
#include "text_injector_channel.h"

#include "logging.h"

#include <QTextBoundaryFinder>

#include <cstdio>

using embedding::MethodResult;

namespace {

// The string member `name` of a call's map argument, or nothing.
std::optional<QString> stringMember(const QVariant &arguments, const char *name)
{
    // A non-map argument, a missing key (an invalid QVariant) or a non-string value all give
    // nullopt, which handle turns into INVALID_ARGS.
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = arguments.toMap().value(QLatin1String(name));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary closes one cluster, so "e" followed by a combining acute accent is one
    // element. Empty text gives an empty list.
    while (finder.toNextBoundary() != -1) {
        clusters << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return clusters;
}

} // namespace

TextInjectorChannel::TextInjectorChannel(embedding::BinaryMessenger *messenger,
                                         TextInjectionDesktop &desktop, QObject *parent)
    : QObject(parent), m_channel(messenger, QString::fromLatin1(kName)), m_desktop(desktop)
{
    m_channel.setMethodCallHandler(
        [this](const embedding::MethodCall &call, embedding::MethodChannel::Responder respond) {
            handle(call, std::move(respond));
        });
}

QString TextInjectorChannel::growth(const QString &oldText, const QString &newText)
{
    // NFC first, so a precomposed é (U+00E9) and e plus U+0301 count as the same character.
    const QStringList oldCharacters = graphemes(oldText.normalized(QString::NormalizationForm_C));
    const QStringList newCharacters = graphemes(newText.normalized(QString::NormalizationForm_C));
    // For old "Hel" and new "Hello" the result is "lo". For old "Help" it is "" because p differs
    // from l, and it is also "" when the new text is shorter.
    if (oldCharacters.size() > newCharacters.size())
        return QString();
    for (qsizetype i = 0; i < oldCharacters.size(); ++i)
        if (oldCharacters[i] != newCharacters[i])
            return QString();
    return newCharacters.mid(oldCharacters.size()).join(QString());
}

QCoro::Task<> TextInjectorChannel::typeIfAllowed(QString text)
{
    // Without typing ability nothing is typed, but both inject branches still reply success true.
    if (!m_desktop.canType()) {
        std::fputs("❌ No accessibility permissions\n", stdout);
        std::fflush(stdout);
        co_return;
    }
    // An empty growth, for example a correction that rewrote earlier text, sends no keys.
    if (!text.isEmpty())
        co_await m_desktop.typeText(text);
}

QCoro::Task<> TextInjectorChannel::handle(embedding::MethodCall call,
                                          embedding::MethodChannel::Responder respond)
{
    const QString &method = call.method;
    if (method == QLatin1String("hasPermissions") ||
        method == QLatin1String("requestPermissions")) {
        // Nothing to grant on X11: the session can type, or it cannot (and nothing opens).
        respond(MethodResult::success(m_desktop.canType()));
    } else if (method == QLatin1String("injectText")) {
        const std::optional<QString> text = stringMember(call.arguments, "text");
        if (!text) {
            respond(MethodResult::error(QStringLiteral("INVALID_ARGS"),
                                        QStringLiteral("Missing text")));
            co_return;
        }
        // The reply waits for every key to be sent.
        co_await typeIfAllowed(*text);
        respond(MethodResult::success(true));
    } else if (method == QLatin1String("injectIncremental")) {
        const std::optional<QString> oldText = stringMember(call.arguments, "oldText");
        const std::optional<QString> newText = stringMember(call.arguments, "newText");
        if (!oldText || !newText) {
            respond(MethodResult::error(QStringLiteral("INVALID_ARGS"),
                                        QStringLiteral("Missing oldText/newText")));
            co_return;
        }
        co_await typeIfAllowed(growth(*oldText, *newText));
        respond(MethodResult::success(true));
    } else if (method == QLatin1String("showBorderOverlay")) {
        m_desktop.showBorder();
        respond(MethodResult::success(true));
    } else if (method == QLatin1String("hideBorderOverlay")) {
        m_desktop.hideBorder();
        respond(MethodResult::success(true));
    } else {
        respond(MethodResult::notImplemented());
    }
}
