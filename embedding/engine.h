#pragma once

#include "binary_messenger.h"
#include "embedding_export.h"
#include "platform_services.h"

#include <QObject>
#include <QQmlApplicationEngine>

namespace embedding {

// Runs the App: the QML engine that draws it, the messenger its channels travel on, and the
// platform services the host registered for it.
class EMBEDDING_EXPORT Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(QObject *parent = nullptr);
    ~Engine() override;

    QQmlApplicationEngine &qml() { return *m_qml; }
    BinaryMessenger &messenger() { return m_messenger; }
    PlatformServices &platformServices() { return m_services; }

    // The Engine that owns a QML engine, for objects QML created.
    static Engine *fromQmlEngine(const QQmlEngine *qml);

private:
    BinaryMessenger m_messenger;
    PlatformServices m_services;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
};

} // namespace embedding
