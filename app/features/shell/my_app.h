#pragma once

#include "context_controller.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The root of the App: the title, the supported locales, and the theme: the saved one restored
// when the root is created, and every later choice applied at once.
class VELLORA_APP_EXPORT MyApp : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
public:
    explicit MyApp(QObject *parent = nullptr);
    explicit MyApp(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    QString title() const { return QStringLiteral("Vellora"); }
    QStringList supportedLocales() const;

    // Reads "theme_mode" and applies it; absent or unreadable leaves the theme as it is.
    QCoro::Task<> _loadSavedTheme();

private:
    void attach() override { _loadSavedTheme(); }
    void applyTheme();
};
