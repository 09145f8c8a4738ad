#include "my_app.h"

#include "app_context.h"
#include "preferences.h"
#include "theme_mode.h"

#include <QPointer>

MyApp::MyApp(QObject *parent) : ContextController(parent) {}

MyApp::MyApp(std::shared_ptr<AppContext> context, QObject *parent) : MyApp(parent)
{
    attachTo(std::move(context));
}

QStringList MyApp::supportedLocales() const
{
    return {QStringLiteral("en"), QStringLiteral("sl"), QStringLiteral("it"), QStringLiteral("sr"),
            QStringLiteral("es"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("hi")};
}

void MyApp::applyTheme()
{
    const QString saved = m_context->preferences().themeMode();
    if (!saved.isEmpty())
        ThemeMode::instance()->setMode(ThemeMode::fromText(saved));
}

QCoro::Task<> MyApp::_loadSavedTheme()
{
    const auto context = m_context;
    if (!context)
        co_return;
    QPointer<MyApp> self(this);
    connect(&context->preferences(), &Preferences::themeModeChanged, this, &MyApp::applyTheme,
            Qt::UniqueConnection);
    co_await context->preferences().load(); // applied through the signal when this load reads it
    if (self)
        applyTheme();
}
