/*
 * Sends the reports for one recording to the backend through BackendApi: final tokens, tokens left
 * non-final, segment durations, completion and the uploaded WAV file. Each method does nothing
 * unless both the key and the user are set. Each copies both before its await, so a setRecording()
 * call during the request does not change what that request used. Errors from every report except
 * upload() are caught and dropped.
 */
#include "recording_reporter.h"

#include "backend_api.h"
#include "logging.h"

#include <QJsonDocument>
#include <QJsonObject>

void RecordingReporter::setRecording(std::optional<QString> key, std::optional<QString> authID)
{
    m_key = std::move(key);
    m_authID = std::move(authID);
}

QCoro::Task<> RecordingReporter::reportFinalToken(QString tokenJson)
{
    if (!isNamed())
        co_return;
    // Only the "text" field decides whether to report; JSON that does not parse gives "" and is
    // skipped, while the token is sent as received.
    const QString text = QJsonDocument::fromJson(tokenJson.toUtf8())
                             .object()
                             .value(QLatin1String("text"))
                             .toString();
    if (text.trimmed().isEmpty())
        co_return;
    qCDebug(lcSoniox).noquote() << "Sending token: " + text;
    // Copies, so the request keeps these values even if setRecording() runs while it waits.
    const QString key = *m_key;
    const QString authID = *m_authID;
    try {
        co_await m_api.reportToken(key, tokenJson, authID);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> RecordingReporter::reportNonFinalTokens(QList<TokenItem> tokens)
{
    if (tokens.isEmpty() || !isNamed())
        co_return;
    qCInfo(lcSoniox).noquote() << "Sending " + QString::number(tokens.size()) + " remaining tokens";
    const QString key = *m_key;
    const QString authID = *m_authID;
    try {
        co_await m_api.reportTokens(key, tokens, authID);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> RecordingReporter::reportDuration(qint64 seconds)
{
    // A zero-length segment is not reported.
    if (seconds == 0 || !isNamed())
        co_return;
    const QString key = *m_key;
    const QString authID = *m_authID;
    try {
        co_await m_api.saveDuration(key, authID, seconds);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> RecordingReporter::reportComplete(qint64 seconds)
{
    if (!isNamed())
        co_return;
    const QString key = *m_key;
    const QString authID = *m_authID;
    try {
        co_await m_api.complete(key, authID, seconds);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> RecordingReporter::upload(QString path, qint64 seconds)
{
    if (!isNamed())
        co_return;
    const QString key = *m_key;
    const QString authID = *m_authID;
    // No catch here: a refused upload reaches the caller.
    co_await m_api.uploadRecording(key, authID, path, seconds);
}
