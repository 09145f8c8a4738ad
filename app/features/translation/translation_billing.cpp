/*
 * Sends the billing reports of one translation session through BackendApi. startHeartbeat stores
 * the API, key and user and starts a repeating timer whose ticks call sendHeartbeat.
 * sendRecordComplete reports the end and clears the key, and forget clears it without a report.
 * With no key, both reports return at once, so a late tick after forget or completion sends
 * nothing.
 */
#include "translation_billing.h"

#include "backend_api.h"
#include "logging.h"

TranslationBilling::TranslationBilling(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kHeartbeatMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { sendHeartbeat(); });
}

void TranslationBilling::startHeartbeat(BackendApi *api, QString key, QString sub)
{
    m_api = api;
    m_key = std::move(key);
    m_sub = std::move(sub);
    m_timer.start(); // restarts a running one
}

void TranslationBilling::stopHeartbeat()
{
    m_timer.stop();
}

void TranslationBilling::forget()
{
    m_timer.stop();
    m_key.reset();
}

QCoro::Task<> TranslationBilling::sendHeartbeat()
{
    // Nothing is sent before startHeartbeat, or after forget or a completion has cleared the key.
    if (!m_key || !m_api)
        co_return;
    // Ticks never wait for each other: each request runs on its own.
    BackendApi *api = m_api;
    // Taken into locals before the await, so this request keeps the session it began with even if
    // startHeartbeat or forget runs meanwhile.
    const QString key = *m_key;
    const QString sub = m_sub;
    try {
        co_await api->translationHeartbeat(key, sub);
    } catch (const std::exception &e) {
        // The failure is only logged: the timer keeps ticking and the next heartbeat is sent
        // regardless.
        qCDebug(lcBackend).noquote() << "Heartbeat failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> TranslationBilling::sendRecordComplete()
{
    if (!m_key || !m_api)
        co_return;
    // Clearing the key before the await makes a second call, or a heartbeat tick, during the
    // request send nothing.
    const QString key = *std::exchange(m_key, std::nullopt); // reported once
    BackendApi *api = m_api;
    const QString sub = m_sub;
    try {
        co_await api->translationComplete(key, sub);
    } catch (const std::exception &e) {
        qCDebug(lcBackend).noquote() << "Record complete failed: " + QString::fromUtf8(e.what());
    }
}
