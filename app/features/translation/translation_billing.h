#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <qcorotask.h>

class BackendApi;

// The billing reports of a live translation session, named by its speech key and the user: a
// heartbeat every five seconds while it runs (the first five seconds after the start), and its
// completion once at the end. Answers are not read; failures only reach the debug log, and the
// session never waits for a heartbeat.
class VELLORA_APP_EXPORT TranslationBilling : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHeartbeatMs = 5000;

    explicit TranslationBilling(QObject *parent = nullptr);

    void startHeartbeat(BackendApi *api, QString key, QString sub);
    void stopHeartbeat();
    // Reports the completion of the session last started and waits for the answer; once per
    // session, nothing when no session is named.
    QCoro::Task<> sendRecordComplete();
    // Forgets the session without reporting anything more.
    void forget();
    bool isBeating() const { return m_timer.isActive(); }

private:
    QCoro::Task<> sendHeartbeat();

    QTimer m_timer;
    BackendApi *m_api = nullptr;
    std::optional<QString> m_key;
    QString m_sub;
};
