#include "transcript_view_page_controller.h"

#include "ai_title.h"
#include "app_context.h"
#include "backend_api.h"
#include "local_transcription_store.h"
#include "logging.h"
#include "notifier.h"
#include "session.h"
#include "settings_store.h"
#include "text_helpers.h"
#include "transcript_export.h"
#include "transcript_record.h"
#include "transcript_removal.h"
#include "transcripts_list_controller.h"

#include <QJsonArray>
#include <QPointer>

using library::TranscriptListItem;
using transcript_export::ExportFormat;

namespace {
const QString fontSizeKey = QStringLiteral("transcript_font_size");
}

TranscriptViewPageController::TranscriptViewPageController(QObject *parent)
    : ContextController(parent)
{
    connect(&m_sharing, &TextSharing::copiedChanged, this,
            &TranscriptViewPageController::copiedChanged);
    connect(&m_player, &TranscriptPlayer::positionChanged, this,
            [this] { m_highlight.follow(m_player.position()); });
}

TranscriptViewPageController::TranscriptViewPageController(std::shared_ptr<AppContext> context,
                                                           QObject *parent)
    : TranscriptViewPageController(parent)
{
    attachTo(std::move(context));
}

void TranscriptViewPageController::attach()
{
    m_sharing.setContext(m_context);
    _loadFontSize();
}

void TranscriptViewPageController::show(TranscriptListItem item, QList<AiTool> tools)
{
    m_item = std::move(item);
    m_tools = std::move(tools);
    m_title = transcript_view::displayTitle(m_item);
    m_originalText = transcript_view::initialText(m_item).trimmed();
    m_text = m_originalText;
    timeText();
    if (hasPlayableAudio())
        m_player.load(playbackSource(m_item, m_context->localStore()));
    emit titleChanged();
    emit recordChanged();
    emit textChanged();
}

void TranscriptViewPageController::openFrom(TranscriptsListController *library)
{
    if (library && library->opened())
        show(*library->opened(), library->aiTools());
}

QString TranscriptViewPageController::details() const
{
    return formatDurationFromSeconds(m_item.audioLength) + QStringLiteral(" • ") +
           library::formatDate(m_item.createdAt) + QStringLiteral(" • ") +
           QString::number(countWords(m_originalText)) + QStringLiteral(" words");
}

bool TranscriptViewPageController::isRemotePending() const
{
    return transcript_view::isRemotePending(m_item);
}

bool TranscriptViewPageController::isRemoteFailed() const
{
    return transcript_view::isRemoteFailed(m_item);
}

void TranscriptViewPageController::setText(const QString &text)
{
    m_text = text;
    m_highlight.setShownText(text);
    emit textChanged();
}

void TranscriptViewPageController::timeText()
{
    m_highlight.setTimedText(m_text, transcript_view::timedTokens(m_item));
}

void TranscriptViewPageController::playFromText(int textPosition)
{
    const std::optional<qint64> start = m_highlight.startOfWordAt(textPosition);
    if (!start || !m_player.isReady())
        return;
    m_player.seek(*start);
    if (!m_player.isPlaying())
        m_player.togglePlay();
}

QVariantList TranscriptViewPageController::exportFormats() const
{
    QVariantList formats;
    for (const ExportFormat format :
         transcript_export::availableFormats(transcript_view::timedTokens(m_item)))
        formats << QVariantMap{{"label", transcript_export::label(format)},
                               {"format", int(format)}};
    return formats;
}

void TranscriptViewPageController::exportAs(int format)
{
    const auto chosen = ExportFormat(format);
    const QList<TokenItem> tokens = transcript_view::timedTokens(m_item);
    if (!transcript_export::availableFormats(tokens).contains(chosen))
        return;
    if (chosen == ExportFormat::Text && m_sharing.refuseBlank(m_text, QStringLiteral("export")))
        return;
    const QString name = transcript_export::suggestedFileName(m_title, chosen);
    const QString extension = transcript_export::extension(chosen);
    const QString filter = extension.toUpper() + QStringLiteral(" files (*.") + extension + ')';
    // The text as shown for plain text; the timed formats carry the words as spoken.
    const QString &text = chosen == ExportFormat::Text ? m_text : m_originalText;
    m_sharing.chooseFileAndExport(name, filter,
                                  transcript_export::render(chosen, m_title, text, tokens));
}

void TranscriptViewPageController::changeFontSize(int steps)
{
    const double size = std::clamp(m_fontSize + 2 * steps, kMinFontSize, kMaxFontSize);
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    m_context->settings().write(fontSizeKey, QString::number(size, 'f', 1));
}

QCoro::Task<> TranscriptViewPageController::_loadFontSize()
{
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const std::optional<QString> stored = co_await context->settings().read(fontSizeKey);
    bool isNumber = false;
    const double size = stored ? stored->toDouble(&isNumber) : 0;
    if (!self || !isNumber)
        co_return; // absent, or not a number: the default stays
    m_fontSize = std::clamp(size, kMinFontSize, kMaxFontSize);
    emit fontSizeChanged();
}

void TranscriptViewPageController::reset()
{
    ++m_textGeneration;
    setText(m_originalText);
}

QVariantList TranscriptViewPageController::toolButtons() const
{
    return hasRemote() ? ai_tools::buttons(m_tools) : QVariantList();
}

void TranscriptViewPageController::setAiBusy(bool busy)
{
    m_aiBusy = busy;
    emit aiBusyChanged();
}

void TranscriptViewPageController::runTool(int index)
{
    if (index >= 0 && index < m_tools.size())
        _runAiTool(m_tools[index]);
}

QString TranscriptViewPageController::toolToken() const
{
    if (m_item.id != QLatin1String("remote_null"))
        return m_item.id;
    const QJsonArray transcriptions =
        m_item.remoteRecord->value(QLatin1String("transcriptions")).toArray();
    return transcriptions.isEmpty()
               ? QString()
               : transcriptions.first().toObject().value(QLatin1String("sonioxID")).toString();
}

QCoro::Task<> TranscriptViewPageController::_runAiTool(AiTool tool)
{
    if (!hasRemote() || m_aiBusy)
        co_return;
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const quint64 generation = ++m_textGeneration;
    const QString token = toolToken();
    const QString text = m_text;
    setAiBusy(true);
    QString result;
    QString failure;
    try {
        const BackendResponse response =
            co_await context->api().runAiTool(token, tool.type, text, tool.aiToolID);
        const QJsonValue done = response.isExactly200()
                                    ? response.jsonObject().value(QLatin1String("doneText"))
                                    : QJsonValue();
        if (!response.isExactly200())
            failure = QStringLiteral("AI error: ") + response.text();
        else if (!done.isString())
            failure = QStringLiteral("AI exception: the answer has no edited text");
        else
            result = done.toString();
    } catch (const std::exception &e) {
        failure = QStringLiteral("AI exception: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return; // the view closed meanwhile
    setAiBusy(false);
    if (generation != m_textGeneration)
        co_return; // "Reset" came first: the answer is for a text no longer shown
    if (!failure.isEmpty()) {
        context->notifier().toast(failure, true);
        co_return;
    }
    setText(result);
    context->notifier().toast(tool.label + QStringLiteral(" applied"));
}

void TranscriptViewPageController::copyText()
{
    m_sharing.copy(m_text);
    m_context->notifier().toast(QStringLiteral("Copied to clipboard"));
}

QCoro::Task<> TranscriptViewPageController::_renameTranscript(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const QString token = m_item.id;
    const QString sub = signedInUser().sub;
    if (hasRemote()) {
        // The backend first: a refused rename changes nothing anywhere.
        QString failure;
        try {
            const BackendResponse response =
                co_await context->api().renameTranscript(token, sub, trimmed);
            if (!response.isSuccess())
                failure = QString::number(response.status) + QLatin1Char(' ') + response.text();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty()) {
            qCDebug(lcApp).noquote() << "Rename API exception: " + failure;
            context->notifier().toast(QStringLiteral("Could not rename: ") + failure, true);
            co_return;
        }
    }
    co_await context->localStore().rename(token, trimmed);
    if (!self)
        co_return;
    m_item.setTitle(trimmed);
    m_title = trimmed;
    emit titleChanged();
    emit renamed(trimmed);
    context->notifier().toast(QStringLiteral("Name updated"));
}

QCoro::Task<> TranscriptViewPageController::_aiRename()
{
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const QString sub = signedInUser().sub;
    const QString text = m_text;
    try {
        const QString title = co_await ::suggestTitle(context, sub, text);
        if (self)
            emit titleSuggested(title);
    } catch (const std::exception &e) {
        context->notifier().toast(
            QStringLiteral("Could not make a title: ") + QString::fromUtf8(e.what()), true);
        if (self)
            emit titleSuggestionFailed();
    }
}

std::optional<QString> TranscriptViewPageController::deleteToken() const
{
    if (!m_item.remoteRecord)
        return std::nullopt;
    const QJsonValue live = m_item.remoteRecord->value(QLatin1String("liveTokenID"));
    if (live.isString() && !live.toString().isEmpty())
        return live.toString();
    return m_item.recordID();
}

QCoro::Task<> TranscriptViewPageController::_deleteTranscript()
{
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const QString sub = signedInUser().sub;
    const std::optional<QString> failure =
        co_await removeTranscript(context, sub, m_item, deleteToken());
    if (failure) {
        context->notifier().toast(QStringLiteral("Could not delete the transcription: ") + *failure,
                                  true);
        co_return;
    }
    context->notifier().toast(QStringLiteral("Transcript deleted"));
    if (self)
        emit deleted();
}

QCoro::Task<> TranscriptViewPageController::_refreshTranscript()
{
    const std::optional<QString> recordID = m_item.recordID();
    if (!recordID)
        co_return;
    QPointer<TranscriptViewPageController> self(this);
    const auto context = m_context;
    const QString sub = signedInUser().sub;
    try {
        const BackendResponse response = co_await context->api().loadTranscript(sub, *recordID);
        const QJsonValue record = response.isExactly200()
                                      ? response.jsonObject().value(QLatin1String("res"))
                                      : QJsonValue();
        if (!self || !record.isObject())
            co_return;
        const QJsonObject transcription =
            transcript_view::transcriptionOf(record.toObject(), m_item.id);
        if (transcription.isEmpty())
            co_return;
        QJsonObject refreshed = record.toObject();
        refreshed.insert(QStringLiteral("transcriptions"), QJsonArray{transcription});
        m_item.remoteRecord = refreshed;
        m_originalText = transcription.value(QLatin1String("plainText")).toString().trimmed();
        emit recordChanged();
        setText(m_originalText);
        timeText();
        context->notifier().toast(QStringLiteral("Transcript refreshed"));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not check the transcript:" << e.what();
    }
}
