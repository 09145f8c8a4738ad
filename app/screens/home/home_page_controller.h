#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <qcorotask.h>

class AppContext;

// The signed-in user: subject identifier, name and e-mail (none when the profile has none), and
// after a fresh sign-in the profile's other claims.
struct SignedInUser
{
    QString sub;
    std::optional<QString> name;
    std::optional<QString> email;
    QVariantMap claims;

    QVariantMap toVariant() const;
};

// The sign-in gate: restores a stored sign-in, runs the web sign-in, signs out. The view shows
// "Loading...", the sign-in screen (with the error box) or the dashboard from these properties.
class VELLORA_APP_EXPORT HomePageController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
    Q_PROPERTY(QVariantMap user READ userVariant NOTIFY changed)
public:
    explicit HomePageController(QObject *parent = nullptr);
    explicit HomePageController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    bool loading() const { return _loading; }
    QString error() const { return _error.value_or(QString()); }
    bool signedIn() const { return _user.has_value() && _accessToken.has_value(); }
    bool signingIn() const { return m_signingIn; }
    QVariantMap userVariant() const { return _user ? _user->toVariant() : QVariantMap(); }
    const std::optional<SignedInUser> &user() const { return _user; }

    void classBegin() override {}
    void componentComplete() override;

    QCoro::Task<> _checkExistingSession();
    QCoro::Task<> _login();
    QCoro::Task<> _logout();

    Q_INVOKABLE void signIn() { _login(); }
    Q_INVOKABLE void logout() { _logout(); }
    // Stops waiting for the browser during a sign-in.
    Q_INVOKABLE void cancelSignIn();

signals:
    void changed();

private:
    void setState(bool loading, std::optional<QString> error);
    void showPreview(const QString &screen);

    std::shared_ptr<AppContext> m_context;
    std::optional<SignedInUser> _user;
    std::optional<QString> _accessToken;
    bool _loading = true;
    bool m_signingIn = false;
    std::optional<QString> _error;
};
