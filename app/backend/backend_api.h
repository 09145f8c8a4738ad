#pragma once

#include "backend_client.h"
#include "transcripts.h"
#include "vellora_app_export.h"

#include <QString>

#include <functional>

#include <qcorotask.h>

// The backend's endpoints, one method each, with every path in one place. Methods that the App
// needs an answer from return it typed or throw AppError with the message the user sees; reports
// hand back the raw answer for the caller to ignore or examine.
class VELLORA_APP_EXPORT BackendApi
{
public:
    explicit BackendApi(BackendClient &client) : m_client(client) {}

    // A temporary speech key for a new recording; the key names the recording from then on.
    QCoro::Task<QString> desktopKey(QString authID, bool isNotSaved);
    // A speech key that continues the recording `previousKey` names.
    QCoro::Task<QString> continueKey(QString authID, QString previousKey);

    // A temporary speech key for a live translation session; the key names the session from then
    // on. Throws AppError("Temp key failed: <body>") unless the answer is 200.
    QCoro::Task<QString> translateKey(QString authID);
    // The translation session `key` names is still running, or has ended (billing reports).
    QCoro::Task<BackendResponse> translationHeartbeat(QString key, QString sub);
    QCoro::Task<BackendResponse> translationComplete(QString key, QString sub);

    // Reports about a recording, named by its key.
    QCoro::Task<BackendResponse> reportToken(QString key, QString tokenJson, QString authID);
    QCoro::Task<BackendResponse> reportTokens(QString key, QList<TokenItem> tokens, QString authID);
    QCoro::Task<BackendResponse> saveDuration(QString key, QString authID, qint64 seconds);
    QCoro::Task<BackendResponse> complete(QString key, QString authID, qint64 seconds);
    // The recording's WAV file; throws AppError("Upload failed: ...") unless the answer is 200.
    QCoro::Task<> uploadRecording(QString key, QString authID, QString wavPath, qint64 seconds);

    // The account's deletion request; the answer's status decides how it went.
    QCoro::Task<BackendResponse> requestAccountDeletion(QString userId);

    // The user's vocabulary ("response" holds the text) and saving it.
    QCoro::Task<BackendResponse> getContext(QString sub);
    QCoro::Task<BackendResponse> saveContext(QString sub, QString context);

    // The plan and this month's usage ("subData").
    QCoro::Task<BackendResponse> userData(QString sub);
    // A token for the billing page ("error" holds it), and the page it opens.
    QCoro::Task<BackendResponse> billingOpenToken(QString authID);
    QUrl subscribePage(const QString &token) const;

    // The library: cloud transcriptions ("res": summaries), folders ("res"), and one full
    // record ("res", or null when there is none).
    QCoro::Task<BackendResponse> loadTranscripts(QString sub);
    QCoro::Task<BackendResponse> loadFolders(QString sub);
    QCoro::Task<BackendResponse> loadTranscript(QString sub, QString recordID);
    // Deletes the backend record `token` names (its recordID, or a live recording's key).
    QCoro::Task<BackendResponse> deleteTranscript(QString token, QString sub);
    // Renames the record `token` names (its liveTokenID, sonioxID or recordID).
    QCoro::Task<BackendResponse> renameTranscript(QString token, QString sub, QString name);
    QCoro::Task<BackendResponse> createFolder(QString sub, QString name, QString masterFolderID);
    QCoro::Task<BackendResponse> moveTranscript(QString sub, QString transcriptID,
                                                QString folderID);
    // An audio file for the backend to transcribe (the answer names the new record). Throws
    // AppError with the answer's text unless it is 2xx. onProgress gets the share of the file
    // sent, 0..1.
    QCoro::Task<BackendResponse> uploadAudioFile(QString authID, qint64 durationSeconds,
                                                 QString filePath,
                                                 std::function<void(double)> onProgress);
    // The user's AI tool catalogue ("aiTools"), and one tool run on a text ("doneText"); `token`
    // names the recording the text belongs to.
    QCoro::Task<BackendResponse> loadAiTools(QString sub);
    QCoro::Task<BackendResponse> runAiTool(QString token, int type, QString text, QString promptID);
    // A title for a transcript's text ("response").
    QCoro::Task<BackendResponse> generateTitle(QString sub, QString text);

private:
    QCoro::Task<QString> requestKey(QString path, FormFields fields, QString missingMessage,
                                    QString failurePrefix);

    BackendClient &m_client;
};
