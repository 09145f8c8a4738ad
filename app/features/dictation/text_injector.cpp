/*
 * Forwards each text-injection request to the host as a named method call on one channel, with
 * either a map of arguments or an empty variant. Every request goes through call, which turns a
 * failure into a logged warning and an empty result. So injectText, injectIncremental and the two
 * overlay calls never report failure to their callers. ask builds the two yes/no permission
 * questions on top of call.
 */
#include "text_injector.h"

#include "logging.h"

using embedding::MethodResult;

TextInjector::TextInjector(embedding::BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(kChannel))
{
}

QCoro::Task<std::optional<QVariant>> TextInjector::call(const char *method, QVariant arguments,
                                                        const char *prefix)
{
    const QString name = QString::fromLatin1(method);
    const MethodResult result = co_await m_channel.invokeMethod(name, arguments);
    if (result.isSuccess())
        co_return result.value;
    // An Error answer is logged as its code and message; any other unsuccessful kind is logged as
    // the method not being implemented, e.g. "❌ TextInjector.injectText error: not implemented:
    // injectText".
    const QString failure = result.kind == MethodResult::Kind::Error
                                ? result.errorCode + QStringLiteral(": ") + result.errorMessage
                                : QStringLiteral("not implemented: ") + name;
    qCWarning(lcApp).noquote() << QString::fromUtf8(prefix) + failure;
    co_return std::nullopt;
}

QCoro::Task<bool> TextInjector::ask(const char *method, const char *prefix)
{
    const QVariant none;
    const std::optional<QVariant> answer = co_await call(method, none, prefix);
    // True only for a success whose value is a real boolean true; a failure, an empty value, or a
    // value such as the string "true" or the number 1 all answer false.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<bool> TextInjector::hasPermissions()
{
    return ask("hasPermissions", "❌ TextInjector.hasPermissions error: ");
}

QCoro::Task<bool> TextInjector::requestPermissions()
{
    return ask("requestPermissions", "❌ TextInjector.requestPermissions error: ");
}

QCoro::Task<> TextInjector::injectText(QString text)
{
    const QVariant arguments = QVariantMap{{QStringLiteral("text"), text}};
    co_await call("injectText", arguments, "❌ TextInjector.injectText error: ");
}

QCoro::Task<> TextInjector::injectIncremental(QString oldText, QString newText)
{
    const QVariant arguments =
        QVariantMap{{QStringLiteral("oldText"), oldText}, {QStringLiteral("newText"), newText}};
    co_await call("injectIncremental", arguments, "❌ TextInjector.injectIncremental error: ");
}

QCoro::Task<> TextInjector::showBorderOverlay()
{
    const QVariant none;
    co_await call("showBorderOverlay", none, "❌ TextInjector.showBorderOverlay error: ");
}

QCoro::Task<> TextInjector::hideBorderOverlay()
{
    const QVariant none;
    co_await call("hideBorderOverlay", none, "❌ TextInjector.hideBorderOverlay error: ");
}
