#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <qcorotask.h>
#include <vector>

class BackendClient;
class Preferences;
class QJSEngine;
class QQmlEngine;
class WebAuth;

// The signed-in user: subject identifier (the user's identity at the backend), name and e-mail
// (none when the profile has none), and after a fresh sign-in the profile's other claims.
struct VELLORA_APP_EXPORT SignedInUser
{
    QString sub;
    std::optional<QString> name;
    std::optional<QString> email;
    QVariantMap claims;

    // The name, or "Vellora User" when the profile has none.
    QString displayName() const;
    QString initials() const;
    QString emailText() const { return email.value_or(QString()); }
};

// Who is signed in, for the whole App: restoring a stored sign-in, the web sign-in, signing out,
// and the backend refusing the token (401: it expired or was revoked), which signs the user out
// with a message. The access token lives here and in the backend client only; pages observe the
// user and the state.
//
// Work that must finish before the user leaves (a recording being saved) registers a sign-out
// step; steps run, in order and awaited, before the token and the stored sign-in are cleared.
class VELLORA_APP_EXPORT Session : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    enum State { Restoring, SignedOut, SigningIn, SignedIn, SigningOut };
    Q_ENUM(State)

    using SignOutStep = std::function<QCoro::Task<>()>;

    Session(Preferences &preferences, BackendClient &backend, WebAuth &webAuth,
            QString returnScheme, QObject *parent = nullptr);

    static Session *create(QQmlEngine *engine, QJSEngine *);

    // Restores the stored sign-in, once; later calls return at once.
    QCoro::Task<> restore();
    QCoro::Task<> signIn();
    // Stops waiting for the browser during a sign-in.
    void cancelSignIn();
    QCoro::Task<> signOut();

    void addSignOutStep(SignOutStep step) { m_signOutSteps.push_back(std::move(step)); }

    State state() const { return m_state; }
    bool isSignedIn() const { return m_state == SignedIn; }
    const std::optional<SignedInUser> &user() const { return m_user; }
    QString error() const { return m_error; }

    // Shown on the sign-in screen after the backend refused the token.
    static QString expiredMessage();

signals:
    void stateChanged();
    void userChanged();
    void errorChanged();

private:
    void setState(State state);
    void setError(const QString &error);
    void setUser(std::optional<SignedInUser> user, const QString &accessToken);
    QCoro::Task<> runSignOutSteps();
    // Clears the token and the stored sign-in; the user is signed out.
    QCoro::Task<> forget();
    QCoro::Task<> expire();

    Preferences &m_preferences;
    BackendClient &m_backend;
    WebAuth &m_webAuth;
    QString m_returnScheme;
    State m_state = Restoring;
    bool m_restoreStarted = false;
    std::optional<SignedInUser> m_user;
    QString m_error;
    std::vector<SignOutStep> m_signOutSteps;
};
