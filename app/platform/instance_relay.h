#pragma once

#include "vellora_app_export.h"

#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <memory>

class InterProcessLock;
class QLocalSocket;

// One app per user: the instance holds a lock beside its local socket, in a folder only this user
// can enter, and listens there; a later launch hands over the URLs it was started with (the
// browser returning from sign-in through the custom scheme), asks the running instance to come to
// the front, and exits.
class VELLORA_APP_EXPORT InstanceRelay : public QObject
{
    Q_OBJECT
public:
    // `name` is a socket in socketFolder(), or a full path used as it is.
    explicit InstanceRelay(const QString &name = defaultName(), QObject *parent = nullptr);
    ~InstanceRelay() override;

    // Becomes the instance and listens; false when another instance holds the lock, or the
    // socket cannot be made.
    bool listen();
    // Sends URLs to the instance listening under `name` and asks it to come to the front; false
    // when none answers within `waitMs` (an instance that has just started may not be listening
    // yet).
    static bool forward(const QString &name, const QList<QUrl> &urls, int waitMs = 0);

    // VELLORA_INSTANCE_NAME, else "instance".
    static QString defaultName();
    // $XDG_RUNTIME_DIR/vellora, else vellora/run in the user's cache folder; never the shared
    // temp folder, where another user could take the name first.
    static QString socketFolder();
    // The socket's full path.
    const QString &name() const { return m_name; }

signals:
    void urlReceived(const QUrl &url);
    void activationRequested();

private:
    void readMessages(QLocalSocket *socket);

    QString m_name;
    bool m_inSocketFolder;
    std::unique_ptr<InterProcessLock> m_instanceLock;
    QLocalServer m_server;
};
