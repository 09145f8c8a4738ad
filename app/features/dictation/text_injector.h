#pragma once

#include "method_channel.h"
#include "vellora_app_export.h"

#include <QString>

#include <qcorotask.h>

// The App's side of the host's text-injection channel: whether typing into other applications
// can work, typing a text or the growth of one, and the dictation border. A failed call never
// reaches the caller: it is logged, and the questions answer false.
class VELLORA_APP_EXPORT TextInjector
{
public:
    static constexpr const char *kChannel = "com.vellora.desktop/text_injector";

    explicit TextInjector(embedding::BinaryMessenger *messenger);

    QCoro::Task<bool> hasPermissions();
    QCoro::Task<bool> requestPermissions();
    QCoro::Task<> injectText(QString text);
    QCoro::Task<> injectIncremental(QString oldText, QString newText);
    QCoro::Task<> showBorderOverlay();
    QCoro::Task<> hideBorderOverlay();

private:
    // The call's success value, or nothing after logging `prefix` and the failure.
    QCoro::Task<std::optional<QVariant>> call(const char *method, QVariant arguments,
                                              const char *prefix);
    QCoro::Task<bool> ask(const char *method, const char *prefix);

    embedding::MethodChannel m_channel;
};
