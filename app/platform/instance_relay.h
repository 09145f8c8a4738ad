#pragma once

#include "vellora_app_export.h"

#include <QLocalServer>
#include <QObject>
#include <QUrl>

// One app per user: the first instance listens on a local socket; a second one started with a
// URL (the browser returning from sign-in through the custom scheme) hands the URL over and exits.
class VELLORA_APP_EXPORT InstanceRelay : public QObject
{
    Q_OBJECT
public:
    explicit InstanceRelay(QString name = defaultName(), QObject *parent = nullptr);

    // Starts listening; false when another instance already does.
    bool listen();
    // Sends URLs to the instance listening under `name`; false when none answers.
    static bool forward(const QString &name, const QList<QUrl> &urls);

    // Per user; VELLORA_INSTANCE_NAME overrides it.
    static QString defaultName();
    const QString &name() const { return m_name; }

signals:
    void urlReceived(const QUrl &url);

private:
    QString m_name;
    QLocalServer m_server;
};
