#pragma once

#include "context_controller.h"
#include "interrupted_recording.h"
#include "vellora_app_export.h"

#include <QtQml/qqmlregistration.h>

// Offers back, one at a time, the recordings a crash, a kill or a power cut stopped before they
// were saved: "Recover" saves each as a stopped recording is saved, "Discard" lets it go. A
// recording that cannot be recovered now stays on disk for the next start.
class VELLORA_APP_EXPORT InterruptedRecordingOffer : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOffering READ isOffering NOTIFY offerChanged)
    Q_PROPERTY(QString description READ description NOTIFY offerChanged)
    Q_PROPERTY(QString preview READ preview NOTIFY offerChanged)
    Q_PROPERTY(bool isRecovering READ isRecovering NOTIFY offerChanged)
public:
    explicit InterruptedRecordingOffer(QObject *parent = nullptr);
    InterruptedRecordingOffer(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    bool isOffering() const { return !m_pending.isEmpty(); }
    // "A recording started on … (2:31) was interrupted before it was saved."
    QString description() const;
    // The start of its words, "" when none were recognised.
    QString preview() const;
    bool isRecovering() const { return m_recovering; }

    Q_INVOKABLE void recover() { recoverFirst(); }
    Q_INVOKABLE void discard();

signals:
    void offerChanged();

private:
    void attach() override;
    QCoro::Task<> recoverFirst();
    void next();

    QList<InterruptedRecording> m_pending;
    bool m_recovering = false;
};
