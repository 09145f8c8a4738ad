#include "ai_editing.h"

#include "ai_catalogue.h"
#include "app_context.h"
#include "app_error.h"
#include "backend_api.h"
#include "notifier.h"
#include "recording_manager.h"
#include "session.h"
#include "soniox_realtime_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace {
// A `doneText` that is not a string still reads as its text: 5 as "5", an object as its JSON.
// One that is missing is a failure: an empty result would wipe the text the user may have edited.
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        throw AppError(QStringLiteral("The answer has no edited text"));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return value.toVariant().toString();
    }
}
} // namespace

AiEditing::AiEditing(QObject *parent) : QObject(parent) {}

void AiEditing::setContext(std::shared_ptr<AppContext> context)
{
    m_context = std::move(context);
    RecordingManager &recordings = m_context->recordings();
    connect(&recordings, &RecordingManager::transcriptChanged, this, [this, &recordings] {
        if (recordings.transcript().isEmpty()) // cleared, discarded or a new recording begun
            _resetAiMode();
        emit activeTextChanged();
    });
    connect(&recordings, &RecordingManager::stateChanged, this, [this, &recordings] {
        if (recordings.isRecording()) // the live transcript is what shows while recording
            _resetAiMode();
    });
    _loadAiTools();
}

QVariantList AiEditing::tools() const
{
    return ai_tools::buttons(m_tools);
}

void AiEditing::setAiText(const QString &text)
{
    if (text == m_aiText)
        return;
    m_aiText = text;
    emit aiTextChanged();
    emit activeTextChanged();
}

QString AiEditing::_activeText() const
{
    if (m_aiMode && !m_aiFromOriginal)
        return m_aiText;
    return m_context ? m_context->recordings().transcript() : QString();
}

int AiEditing::fittingButtonCount(qreal rowWidth, int toolCount)
{
    if (toolCount <= 0)
        return 0;
    const qreal available = std::max<qreal>(rowWidth - kLabelWidth, 0);
    const qreal step = kButtonWidth + kSpacing;
    int count = std::clamp(int((available + kSpacing) / step), 1, toolCount);
    const auto widthWithMore = [](int n) {
        return n * kButtonWidth + (n - 1) * kSpacing + kSpacing + kMoreButtonWidth;
    };
    if (count < toolCount) {
        while (count > 1 && available < widthWithMore(count))
            --count;
    }
    return count;
}

void AiEditing::runTool(int index)
{
    if (index >= 0 && index < m_tools.size())
        _sendManipulation(m_tools[index].type, m_tools[index].aiToolID);
}

QCoro::Task<> AiEditing::_loadAiTools()
{
    if (m_toolsLoading || !m_context || !m_context->session().user())
        co_return;
    QPointer<AiEditing> self(this);
    const auto context = m_context;
    const QString sub = m_context->session().user()->sub;
    m_toolsLoading = true;
    emit toolsChanged();
    std::optional<QList<AiTool>> loaded = co_await ai_tools::loadCatalogue(context, sub);
    if (!self)
        co_return;
    if (loaded) {
        m_tools = std::move(*loaded);
        std::stable_sort(m_tools.begin(), m_tools.end(),
                         [](const AiTool &a, const AiTool &b) { return a.position < b.position; });
    }
    m_toolsLoading = false;
    emit toolsChanged();
}

void AiEditing::setBusy(bool busy, const QString &label)
{
    m_aiBusy = busy;
    if (busy)
        m_aiBusyLabel = label;
    emit modeChanged();
}

void AiEditing::setFromOriginal(bool fromOriginal)
{
    m_aiFromOriginal = fromOriginal;
    emit activeTextChanged();
}

QCoro::Task<> AiEditing::_sendManipulation(int type, QString aiToolID)
{
    if (!m_context || m_context->recordings().isRecording() || m_aiBusy)
        co_return;
    const QString label = ai_tools::progressLabel(type);
    if (!hasActiveText()) {
        m_context->notifier().toast(QStringLiteral("Nothing to process yet."), true);
        co_return;
    }
    QPointer<AiEditing> self(this);
    const auto context = m_context;
    const quint64 generation = ++m_runGeneration;
    m_aiMode = true;
    setBusy(true, label);
    QString result;
    QString failure;
    try {
        result = co_await _sendManipulationToServer(type, aiToolID);
    } catch (const AppError &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
    if (!self || generation != m_runGeneration)
        co_return; // the dashboard went, or the mode was left meanwhile
    setBusy(false);
    if (!failure.isEmpty()) {
        context->notifier().toast(QStringLiteral("AI request failed: ") + failure, true);
        co_return;
    }
    setAiText(result);
    setFromOriginal(false);
}

QCoro::Task<QString> AiEditing::_sendManipulationToServer(int type, QString promptID)
{
    const std::optional<QString> key = m_context->recordings().service().sessionKey();
    if (!key || key->isEmpty())
        throw AppError(QStringLiteral("Missing session token. Start/stop a recording first."));
    const QString text = _activeText();
    if (text.trimmed().isEmpty())
        co_return QString();
    const auto context = m_context;
    const QString token = *key;
    const BackendResponse response = co_await context->api().runAiTool(token, type, text, promptID);
    if (!response.isSuccess())
        throw AppError(QStringLiteral("Server ") + QString::number(response.status) +
                       QStringLiteral(": ") + response.text());
    co_return textForm(response.jsonObject().value(QLatin1String("doneText")));
}

void AiEditing::_resetAiMode()
{
    ++m_runGeneration;
    const bool wasShowingResult = m_aiMode || m_aiBusy || !m_aiText.isEmpty();
    m_aiMode = false;
    m_aiBusy = false;
    m_aiFromOriginal = true;
    m_aiText.clear();
    if (!wasShowingResult)
        return;
    emit modeChanged();
    emit aiTextChanged();
    emit activeTextChanged();
}
