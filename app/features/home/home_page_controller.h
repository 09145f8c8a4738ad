#pragma once

#include "context_controller.h"
#include "session.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The sign-in gate over the App's session: "Loading..." (with Cancel while the browser is
// waited for, and "Saving transcription..." while signing out waits for a save), the sign-in
// screen with its error box, or the dashboard.
class VELLORA_APP_EXPORT HomePageController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
public:
    enum Screen { Loading, SignIn, Dashboard };
    Q_ENUM(Screen)

    explicit HomePageController(QObject *parent = nullptr);
    explicit HomePageController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    Screen screen() const;
    bool loading() const { return screen() == Loading; }
    bool signedIn() const;
    bool signingIn() const;
    QString loadingText() const;
    QString error() const;
    const std::optional<SignedInUser> &user() const;

    QCoro::Task<> _login();

    Q_INVOKABLE void signIn() { _login(); }
    // Stops waiting for the browser during a sign-in.
    Q_INVOKABLE void cancelSignIn();

signals:
    void changed();

private:
    void attach() override;
};
