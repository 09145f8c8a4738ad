#include "my_app.h"

#include "app_context.h"
#include "logging.h"
#include "platform/settings_store.h"
#include "theme_mode.h"

MyApp::MyApp(QObject *parent) : QObject(parent) {}

MyApp::MyApp(std::shared_ptr<AppContext> context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    _loadSavedTheme();
}

QStringList MyApp::supportedLocales() const
{
    return {QStringLiteral("en"), QStringLiteral("sl"), QStringLiteral("it"), QStringLiteral("sr"),
            QStringLiteral("es"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("hi")};
}

void MyApp::componentComplete()
{
    m_context = AppContext::of(this);
    _loadSavedTheme();
}

QCoro::Task<> MyApp::_loadSavedTheme()
{
    const auto context = m_context;
    if (!context)
        co_return;
    try {
        const std::optional<QString> saved = co_await context->settings().read(QStringLiteral("theme_mode"));
        if (saved)
            ThemeMode::instance()->setMode(ThemeMode::fromText(*saved));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not read the saved theme:" << e.what();
    }
}
