#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <qcorotask.h>

class UrlOpener;

// What a sign-in yields: the access token and the user's profile (sub, name, email, ...).
struct Credentials
{
    QString accessToken;
    QVariantMap profile;
};

// The web sign-in in the user's own browser: OAuth 2.0 authorization code with PKCE (S256) and a
// random state. The browser comes back through the custom URL scheme; the desktop hands that
// address to handleCallback(). The code is exchanged at /oauth/token, the profile read from
// /userinfo. Sign-out opens /v2/logout. Failures raise AppError.
class VELLORA_APP_EXPORT WebAuth : public QObject
{
    Q_OBJECT
public:
    // `domain` may carry a scheme (http://127.0.0.1:8470); without one it means https.
    WebAuth(QString domain, QString clientId, std::shared_ptr<UrlOpener> opener, QObject *parent = nullptr);

    QCoro::Task<Credentials> login(QString scheme);
    QCoro::Task<> logout(QString scheme);

    // A return address from the browser. Returns true when it belonged to a sign-in under way.
    bool handleCallback(const QUrl &url);
    // Gives up waiting for the browser: the sign-in under way fails as cancelled.
    void cancel();
    bool isWaitingForBrowser() const { return !m_pendingScheme.isEmpty(); }

    // The provider's address for a path.
    QUrl endpoint(const QString &path) const;

signals:
    // An empty address means the user cancelled.
    void browserReturned(const QUrl &url);

private:
    QUrl m_base;
    QString m_clientId;
    std::shared_ptr<UrlOpener> m_opener;
    QString m_pendingScheme;
};

// Whether `scheme` is a usable URL scheme name (letters, digits, "+", "-", "."; a letter first).
VELLORA_APP_EXPORT bool isValidScheme(const QString &scheme);
