#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QString>

#include <optional>
#include <qcorotask.h>

class BackendApi;

// Tells the backend about one recording, named by its speech key and the user: each final token
// as it arrives, the tokens left non-final at a stop, each segment's duration, completion and the
// WAV file. Reports are fire-and-forget: a failure is not shown and nothing is retried. Without a
// key and user nothing is sent.
class VELLORA_APP_EXPORT RecordingReporter
{
public:
    explicit RecordingReporter(BackendApi &api) : m_api(api) {}

    void setRecording(std::optional<QString> key, std::optional<QString> authID);
    const std::optional<QString> &key() const { return m_key; }
    const std::optional<QString> &authID() const { return m_authID; }
    bool isNamed() const { return m_key && m_authID; }

    // A final token's copy as sent; blank texts are not reported.
    QCoro::Task<> reportFinalToken(QString tokenJson);
    QCoro::Task<> reportNonFinalTokens(QList<TokenItem> tokens);
    QCoro::Task<> reportDuration(qint64 seconds);
    QCoro::Task<> reportComplete(qint64 seconds);
    // Throws AppError when the backend refuses the file.
    QCoro::Task<> upload(QString path, qint64 seconds);

private:
    BackendApi &m_api;
    std::optional<QString> m_key;
    std::optional<QString> m_authID;
};
