#include "interrupted_recording_offer.h"

#include "app_context.h"
#include "app_error.h"
#include "local_transcription_store.h"
#include "logging.h"
#include "notifier.h"
#include "recording_journal.h"

#include <QLocale>
#include <QPointer>

namespace {
constexpr int kPreviewLength = 160;
}

InterruptedRecordingOffer::InterruptedRecordingOffer(QObject *parent) : ContextController(parent) {}

InterruptedRecordingOffer::InterruptedRecordingOffer(std::shared_ptr<AppContext> context,
                                                     QObject *parent)
    : ContextController(parent)
{
    attachTo(std::move(context));
}

void InterruptedRecordingOffer::attach()
{
    m_pending =
        InterruptedRecording::find(RecordingJournal::recoveryDirIn(m_context->config().stateDir));
    if (!m_pending.isEmpty())
        qCInfo(lcStore) << "♻️" << m_pending.size() << "interrupted recording(s) to offer back";
    emit offerChanged();
}

QString InterruptedRecordingOffer::description() const
{
    if (m_pending.isEmpty())
        return {};
    const InterruptedRecording &first = m_pending.first();
    const qint64 seconds = first.durationSeconds;
    return QStringLiteral("A recording started on %1 (%2:%3) was interrupted before it was saved.")
        .arg(QLocale().toString(first.started, QStringLiteral("dddd d MMMM, HH:mm")))
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString InterruptedRecordingOffer::preview() const
{
    if (m_pending.isEmpty())
        return {};
    const QString words = m_pending.first().transcript.simplified();
    return words.size() <= kPreviewLength ? words
                                          : words.left(kPreviewLength) + QStringLiteral("…");
}

QCoro::Task<> InterruptedRecordingOffer::recoverFirst()
{
    if (m_pending.isEmpty() || m_recovering)
        co_return;
    QPointer<InterruptedRecordingOffer> self(this);
    const std::shared_ptr<AppContext> context = m_context;
    const InterruptedRecording recording = m_pending.first();
    m_recovering = true;
    emit offerChanged();
    QString error;
    try {
        co_await recoverRecording(recording, context->localStore());
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        context->notifier().toast(QStringLiteral("Recording recovered and saved."));
    else
        context->notifier().toast(QStringLiteral("Could not recover the recording: ") + error +
                                      QStringLiteral(" It will be offered again next time."),
                                  true);
    if (!self)
        co_return;
    m_recovering = false;
    next();
}

void InterruptedRecordingOffer::discard()
{
    if (m_pending.isEmpty() || m_recovering)
        return;
    m_pending.first().discard();
    next();
}

void InterruptedRecordingOffer::next()
{
    m_pending.removeFirst();
    emit offerChanged();
}
