/*
 * Maps each backend endpoint to one method over BackendClient, with every path kept in the path
 * namespace below. Key requests go through requestKey, which checks for a 200 answer and a
 * non-empty "api_key"; uploads throw AppError on failure; every other call returns the raw
 * BackendResponse for the caller to judge. Bodies come in three forms: url-encoded forms for keys,
 * billing and token reports; ordered JSON for most library and report calls; multipart for audio
 * files. GET requests carry their parameters in a query built by withQuery.
 */
#include "backend_api.h"

#include "app_error.h"
#include "logging.h"

#include <QJsonDocument>

namespace path {
const QString desktopKey = QStringLiteral("/api/auth/desktop-key");
const QString continueKey = QStringLiteral("/api/auth/continue-key");
const QString translateKey = QStringLiteral("/api/auth/translate-key");
const QString translationHeartbeat = QStringLiteral("/api/TranslationBilling/RecordToken");
const QString translationComplete = QStringLiteral("/api/TranslationBilling/RecordComplete");
const QString token = QStringLiteral("/api/audio/token");
const QString tokenList = QStringLiteral("/api/audio/TokenList");
const QString saveDuration = QStringLiteral("/api/audio/saveDuration");
const QString complete = QStringLiteral("/api/audio/complete");
const QString upload = QStringLiteral("/api/audio/upload");
const QString uploadAudioFile = QStringLiteral("/api/audio/UploadSingleFile");
const QString accountDeletion = QStringLiteral("/api/users/accdell");
const QString getContext = QStringLiteral("/api/gpt/GetContext");
const QString saveContext = QStringLiteral("/api/gpt/SaveContext");
const QString userData = QStringLiteral("/api/users/userdata");
const QString billingOpenToken = QStringLiteral("/api/auth/billing-open-token");
// A prefix rather than a whole path: subscribePage appends the encoded token straight after
// "token=".
const QString subscribe = QStringLiteral("/subscribe?token=");
const QString loadTranscripts = QStringLiteral("/api/Transcripts/load/v3");
const QString loadFolders = QStringLiteral("/api/Folders/load");
const QString loadTranscript = QStringLiteral("/api/Transcripts/loadsingle");
const QString deleteTranscript = QStringLiteral("/api/transcripts/delete/v2");
const QString renameTranscript = QStringLiteral("/api/audio/rename");
const QString createFolder = QStringLiteral("/api/Folders/create");
const QString moveTranscript = QStringLiteral("/api/Folders/move-transcript");
const QString generateTitle = QStringLiteral("/api/gpt/SingleText");
const QString loadAiTools = QStringLiteral("/api/aiTools/load");
const QString runAiTool = QStringLiteral("/api/gpt/v2/edit");
} // namespace path

namespace {
// A path with its query; every value percent-encoded, so no value can add a parameter.
QString withQuery(const QString &path, std::initializer_list<QPair<const char *, QString>> query)
{
    // Query names are the literal constants the callers pass and are not encoded; only the values
    // are. For example, withQuery(path::loadFolders, {{"authID", "a&b"}}) gives
    // "/api/Folders/load?authID=a%26b". An empty list returns the path unchanged.
    QString result = path;
    QChar separator = QLatin1Char('?');
    for (const auto &[name, value] : query) {
        result += separator + QLatin1String(name) + QLatin1Char('=') +
                  QString::fromLatin1(QUrl::toPercentEncoding(value));
        // The first pair is introduced by '?', every later one by '&'.
        separator = QLatin1Char('&');
    }
    return result;
}
} // namespace

// Shared by desktopKey, continueKey and translateKey. Any status other than exactly 200 throws
// failurePrefix followed by the answer's text. A 200 answer still throws missingMessage unless
// "api_key" is a non-empty string.
QCoro::Task<QString> BackendApi::requestKey(QString path, FormFields fields, QString missingMessage,
                                            QString failurePrefix)
{
    const BackendResponse response = co_await m_client.postForm(path, fields);
    if (response.status != 200)
        throw AppError(failurePrefix + response.text());
    // A body that is not a JSON object gives an empty object here, so "api_key" is undefined and
    // the missingMessage branch is taken rather than a parse error.
    const QJsonValue key =
        QJsonDocument::fromJson(response.body).object().value(QLatin1String("api_key"));
    if (!key.isString() || key.toString().isEmpty())
        throw AppError(missingMessage);
    DebugLog::redact(key.toString());
    co_return key.toString();
}

QCoro::Task<QString> BackendApi::desktopKey(QString authID, bool isNotSaved)
{
    FormFields fields{{QStringLiteral("authID"), authID}};
    // The flag is sent only when it is true; when it is false the form holds authID alone, not
    // "isNotSaved=false".
    if (isNotSaved)
        fields.append({QStringLiteral("isNotSaved"), QStringLiteral("true")});
    return requestKey(path::desktopKey, fields,
                      QStringLiteral("api_key missing in temp-key response"),
                      QStringLiteral("Failed to get temp key: "));
}

QCoro::Task<QString> BackendApi::continueKey(QString authID, QString previousKey)
{
    return requestKey(
        path::continueKey,
        {{QStringLiteral("authID"), authID}, {QStringLiteral("previousKey"), previousKey}},
        QStringLiteral("api_key missing in continue-key response"),
        QStringLiteral("Failed to get continue key: "));
}

QCoro::Task<QString> BackendApi::translateKey(QString authID)
{
    return requestKey(path::translateKey, {{QStringLiteral("authID"), authID}},
                      QStringLiteral("api_key missing in translate-key response"),
                      QStringLiteral("Temp key failed: "));
}

// Neither billing report checks the status; the heartbeat and the completion send the same two
// fields and differ only in their path.
QCoro::Task<BackendResponse> BackendApi::translationHeartbeat(QString key, QString sub)
{
    return m_client.postForm(path::translationHeartbeat,
                             {{QStringLiteral("Token"), key}, {QStringLiteral("SubID"), sub}});
}

QCoro::Task<BackendResponse> BackendApi::translationComplete(QString key, QString sub)
{
    return m_client.postForm(path::translationComplete,
                             {{QStringLiteral("Token"), key}, {QStringLiteral("SubID"), sub}});
}

QCoro::Task<BackendResponse> BackendApi::reportToken(QString key, QString tokenJson, QString authID)
{
    // tokenJson is sent as the caller gives it, as one form field.
    return m_client.postForm(path::token, {{QStringLiteral("token"), key},
                                           {QStringLiteral("tokenText"), tokenJson},
                                           {QStringLiteral("authID"), authID}});
}

QCoro::Task<BackendResponse> BackendApi::reportTokens(QString key, QList<TokenItem> tokens,
                                                      QString authID)
{
    FormFields fields;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // The fields are indexed as a list, for example "tokens[0].token", "tokens[0].tokenText",
        // "tokens[0].authID", then "tokens[1].token" and so on. Two tokens give six fields, with
        // key and authID repeated for each. An empty list posts an empty form.
        const QString prefix = QStringLiteral("tokens[%1].").arg(i);
        fields.append({prefix + QStringLiteral("token"), key});
        fields.append(
            {prefix + QStringLiteral("tokenText"), QString::fromUtf8(tokens[i].toJsonText())});
        fields.append({prefix + QStringLiteral("authID"), authID});
    }
    return m_client.postForm(path::tokenList, fields);
}

QCoro::Task<BackendResponse> BackendApi::saveDuration(QString key, QString authID, qint64 seconds)
{
    // The body is JSON with the keys in the order written, and seconds is sent as a JSON number.
    // complete below sends the same body to a different path.
    return m_client.postJson(
        path::saveDuration,
        OrderedJsonObject{{"token", key}, {"authID", authID}, {"durationSeconds", seconds}});
}

QCoro::Task<BackendResponse> BackendApi::complete(QString key, QString authID, qint64 seconds)
{
    return m_client.postJson(
        path::complete,
        OrderedJsonObject{{"token", key}, {"authID", authID}, {"durationSeconds", seconds}});
}

QCoro::Task<> BackendApi::uploadRecording(QString key, QString authID, QString wavPath,
                                          qint64 seconds)
{
    // Built before the await: GCC 12 mishandles braced lists inside co_await expressions.
    const FormFields fields{{QStringLiteral("authID"), authID},
                            {QStringLiteral("token"), key},
                            {QStringLiteral("duration"), QString::number(seconds)}};
    // The name the server is told is the part after the last '/', so "/tmp/rec/a.wav" gives
    // "a.wav". A path with no '/' gives lastIndexOf -1, and -1 + 1 = 0 keeps the whole path. The
    // content type is octet-stream whatever the file's extension.
    const MultipartFile file{QStringLiteral("file"), wavPath,
                             wavPath.mid(wavPath.lastIndexOf(QLatin1Char('/')) + 1),
                             QStringLiteral("application/octet-stream")};
    // Only exactly 200 counts here, so a 201 or 204 answer still throws; uploadAudioFile below
    // accepts any 2xx.
    const BackendResponse response = co_await m_client.postMultipart(path::upload, fields, file);
    if (response.status != 200)
        throw AppError(QStringLiteral("Upload failed: ") + response.text());
}

QCoro::Task<BackendResponse> BackendApi::uploadAudioFile(QString authID, qint64 durationSeconds,
                                                         QString filePath,
                                                         std::function<void(double)> onProgress)
{
    const FormFields fields{{QStringLiteral("authID"), authID},
                            {QStringLiteral("duration"), QString::number(durationSeconds)}};
    const MultipartFile file{QStringLiteral("file"), filePath,
                             filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1),
                             QStringLiteral("application/octet-stream")};
    const BackendResponse response =
        co_await m_client.postMultipart(path::uploadAudioFile, fields, file, std::move(onProgress));
    // Any status from 200 to 299 passes. Otherwise the answer's decoded text alone becomes the
    // error message, with no prefix.
    if (!response.isSuccess())
        throw AppError(response.text());
    co_return response;
}

QCoro::Task<BackendResponse> BackendApi::requestAccountDeletion(QString userId)
{
    return m_client.postJson(path::accountDeletion, OrderedJsonObject{{"userId", userId}});
}

QCoro::Task<BackendResponse> BackendApi::getContext(QString sub)
{
    return m_client.postJson(path::getContext, OrderedJsonObject{{"subID", sub}});
}

QCoro::Task<BackendResponse> BackendApi::saveContext(QString sub, QString context)
{
    return m_client.postJson(path::saveContext,
                             OrderedJsonObject{{"subID", sub}, {"context", context}});
}

QCoro::Task<BackendResponse> BackendApi::userData(QString sub)
{
    // The field is spelled "subid" here and "subID" in getContext and saveContext; each is sent
    // exactly as written.
    return m_client.postJson(path::userData, OrderedJsonObject{{"subid", sub}});
}

QCoro::Task<BackendResponse> BackendApi::billingOpenToken(QString authID)
{
    return m_client.postForm(path::billingOpenToken, {{QStringLiteral("authID"), authID}});
}

QUrl BackendApi::subscribePage(const QString &token) const
{
    // The token is percent-encoded: whatever the backend hands out cannot change the address.
    return m_client.url(path::subscribe + QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

QCoro::Task<BackendResponse> BackendApi::loadTranscripts(QString sub)
{
    // The user's sub travels as the authID query parameter, percent-encoded by withQuery;
    // loadFolders and loadTranscript below do the same.
    return m_client.get(withQuery(path::loadTranscripts, {{"authID", sub}}));
}

QCoro::Task<BackendResponse> BackendApi::loadFolders(QString sub)
{
    return m_client.get(withQuery(path::loadFolders, {{"authID", sub}}));
}

QCoro::Task<BackendResponse> BackendApi::loadTranscript(QString sub, QString recordID)
{
    return m_client.get(withQuery(path::loadTranscript, {{"authID", sub}, {"recordID", recordID}}));
}

QCoro::Task<BackendResponse> BackendApi::deleteTranscript(QString token, QString sub)
{
    // The record endpoints name the user "sub", while the folder endpoints below name the same
    // value "authID".
    return m_client.postJson(path::deleteTranscript,
                             OrderedJsonObject{{"token", token}, {"sub", sub}});
}

QCoro::Task<BackendResponse> BackendApi::renameTranscript(QString token, QString sub, QString name)
{
    return m_client.postJson(path::renameTranscript,
                             OrderedJsonObject{{"token", token}, {"sub", sub}, {"name", name}});
}

QCoro::Task<BackendResponse> BackendApi::createFolder(QString sub, QString name,
                                                      QString masterFolderID)
{
    return m_client.postJson(
        path::createFolder,
        OrderedJsonObject{{"authID", sub}, {"name", name}, {"masterFolderID", masterFolderID}});
}

QCoro::Task<BackendResponse> BackendApi::moveTranscript(QString sub, QString transcriptID,
                                                        QString folderID)
{
    return m_client.postJson(
        path::moveTranscript,
        OrderedJsonObject{{"authID", sub}, {"transcriptID", transcriptID}, {"folderID", folderID}});
}

QCoro::Task<BackendResponse> BackendApi::loadAiTools(QString sub)
{
    return m_client.postJson(path::loadAiTools, OrderedJsonObject{{"subID", sub}});
}

QCoro::Task<BackendResponse> BackendApi::runAiTool(QString token, int type, QString text,
                                                   QString promptID)
{
    // type is sent as a JSON number; the other three values are sent as strings.
    return m_client.postJson(path::runAiTool, OrderedJsonObject{{"token", token},
                                                                {"type", type},
                                                                {"text", text},
                                                                {"promptID", promptID}});
}

QCoro::Task<BackendResponse> BackendApi::generateTitle(QString sub, QString text)
{
    // The "prompt" field is always the fixed value "title"; only sub and text vary.
    return m_client.postJson(
        path::generateTitle,
        OrderedJsonObject{{"subID", sub}, {"text", text}, {"prompt", "title"}});
}
