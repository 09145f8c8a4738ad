#include "engine.h"

namespace embedding {

namespace {
constexpr char kEngineProperty[] = "_vellora_engine";
}

Engine::Engine(QObject *parent) : QObject(parent), m_qml(std::make_unique<QQmlApplicationEngine>())
{
    m_qml->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

Engine::~Engine()
{
    // QML objects go first: their controllers may still hold platform services.
    m_qml.reset();
}

Engine *Engine::fromQmlEngine(const QQmlEngine *qml)
{
    if (!qml)
        return nullptr;
    return qobject_cast<Engine *>(qml->property(kEngineProperty).value<QObject *>());
}

} // namespace embedding
