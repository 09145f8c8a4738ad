#include "soniox_two_way_service.h"

#include "logging.h"
#include "next_signal.h"
#include "ordered_json.h"
#include "speech_connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
const QString kAutoDetect = QStringLiteral("any");

// A member as text: "" when absent or null, strings as they are, other values as JSON text.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QString();
    return QString::fromUtf8(OrderedJsonObject::valueToJson(value));
}

// One token of a message, as both modes read it.
struct Token
{
    QJsonObject object;
    QString text;
    QString language;
    bool isFinal;
};

// Every token object of a message, in order.
template <typename Visit> void forEachToken(const QJsonArray &tokens, Visit visit)
{
    for (const QJsonValue &value : tokens) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        visit(Token{object, textOf(object.value("text")), textOf(object.value("language")),
                    object.value("is_final") == QJsonValue(true)});
    }
}

QByteArray configuration(const QString &apiKey, const QString &languageA, const QString &languageB,
                         bool isOneWay)
{
    OrderedJsonObject translation;
    if (isOneWay) {
        translation.add(QStringLiteral("type"), QStringLiteral("one_way"))
            .add(QStringLiteral("target_language"), languageB);
    } else {
        translation.add(QStringLiteral("type"), QStringLiteral("two_way"))
            .add(QStringLiteral("language_a"), languageA)
            .add(QStringLiteral("language_b"), languageB);
    }
    OrderedJsonObject config;
    if (!apiKey.isNull())
        config.add(QStringLiteral("api_key"), apiKey);
    config.add(QStringLiteral("audio_format"), QStringLiteral("pcm_s16le"))
        .add(QStringLiteral("sample_rate"), 16000)
        .add(QStringLiteral("num_channels"), 1)
        .add(QStringLiteral("model"), QStringLiteral("stt-rt-preview"))
        .addRaw(QStringLiteral("translation"), translation.toJson())
        .add(QStringLiteral("enable_speaker_diarization"), true);
    return config.toJson();
}
} // namespace

SonioxTwoWayService::SonioxTwoWayService(QUrl speechUrl, QObject *parent)
    : QObject(parent), m_speechUrl(std::move(speechUrl))
{
}

SonioxTwoWayService::~SonioxTwoWayService()
{
    dispose();
}

template <typename Signal> void SonioxTwoWayService::publish(Signal signal, const QString &value)
{
    QMetaObject::invokeMethod(
        this,
        [this, signal, value] {
            if (!m_disposed)
                emit(this->*signal)(value);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> SonioxTwoWayService::start(QString apiKey, QString languageA, QString languageB)
{
    m_languageA = languageA;
    m_languageB = languageB;
    m_isOneWay = languageA == kAutoDetect;
    m_finalTextA.clear();
    m_finalTextB.clear();
    m_isConfigured = false;
    m_lastDetectedLanguage.reset();
    closeConnection(); // a previous session's last words are of no use to this one
    if (m_disposed)
        co_return;

    auto *connection = new SpeechConnection(this);
    m_connection = connection;
    m_isConnected = true;
    m_stopping = false;
    connect(connection, &SpeechConnection::textFrame, this, [this, connection](const QString &f) {
        if (connection == m_connection)
            _handleMessage(f);
    });
    connect(connection, &SpeechConnection::failed, this,
            [this, connection](const QString &description) {
                qCWarning(lcSoniox).noquote() << "❌ Translation WebSocket error: " + description;
                if (connection == m_connection)
                    publish(&SonioxTwoWayService::errors,
                            QStringLiteral("WebSocket error: ") + description);
            });
    connect(connection, &SpeechConnection::closed, this,
            [this, connection] { onClosed(connection); });

    qCInfo(lcSoniox).noquote() << "🌐 Translation session: " +
                                      QString::fromUtf8(configuration(QString(), m_languageA,
                                                                      m_languageB, m_isOneWay));
    connection->open(m_speechUrl);
    // Queued by the connection until its handshake completes.
    connection->sendText(
        QString::fromUtf8(configuration(apiKey, m_languageA, m_languageB, m_isOneWay)));
    m_isConfigured = true;
    co_return;
}

void SonioxTwoWayService::sendAudio(const QByteArray &pcm)
{
    if (!m_connection || !m_isConnected || !m_isConfigured || m_stopping || pcm.isEmpty())
        return;
    m_connection->sendBinary(pcm);
}

QCoro::Task<> SonioxTwoWayService::stop()
{
    if (!m_connection)
        co_return;
    QPointer<SonioxTwoWayService> self(this);
    SpeechConnection *connection = m_connection;
    if (m_isConnected && !m_stopping) {
        m_stopping = true;
        // The end of the audio: the service makes the open utterance final, then ends.
        connection->sendBinary(QByteArray());
        QTimer::singleShot(kFinalWaitMs, connection, [this, connection] {
            if (connection == m_connection && m_stopping)
                emit drained();
        });
        co_await nextSignal(this, &SonioxTwoWayService::drained);
        if (!self)
            co_return;
    }
    if (m_connection == connection)
        closeConnection();
}

void SonioxTwoWayService::dispose()
{
    m_disposed = true;
    closeConnection();
}

void SonioxTwoWayService::closeConnection()
{
    SpeechConnection *connection = m_connection;
    const bool wasDraining = m_stopping;
    m_connection = nullptr;
    m_isConnected = false;
    m_stopping = false;
    if (wasDraining)
        emit drained(); // a stop() waiting for the last words waits no more
    if (!connection)
        return;
    // Nothing unsent matters any more. A close handshake finishes on its own; the connection goes
    // when closed, or after a grace period.
    connection->closeNow();
    connect(connection, &SpeechConnection::closed, connection, &QObject::deleteLater);
    QTimer::singleShot(5000, connection, &QObject::deleteLater);
}

void SonioxTwoWayService::onClosed(SpeechConnection *connection)
{
    if (connection != m_connection)
        return;
    qCInfo(lcSoniox).noquote() << "🔌 Translation WebSocket closed";
    m_isConnected = false;
    if (m_stopping) {
        emit drained();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_disposed)
                emit connectionLost();
        },
        Qt::QueuedConnection);
}

void SonioxTwoWayService::_handleMessage(const QString &frame)
{
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    if (message.contains(QLatin1String("error_message"))) {
        publish(&SonioxTwoWayService::errors,
                QStringLiteral("Soniox error: ") + textOf(message.value("error_message")));
        return;
    }
    if (!message.contains(QLatin1String("tokens")))
        return;
    const QJsonArray tokens = message.value(QLatin1String("tokens")).toArray();
    Sorted sorted;
    if (m_isOneWay)
        sortOneWay(tokens, sorted);
    else
        sortTwoWay(tokens, sorted);
    publishSorted(sorted);
}

void SonioxTwoWayService::SideText::add(const QString &text, bool isFinal)
{
    (isFinal ? finalText : partialText) += text;
    hasFinal |= isFinal;
}

void SonioxTwoWayService::sortTwoWay(const QJsonArray &tokens, Sorted &sorted)
{
    forEachToken(tokens, [&](const Token &token) {
        // With one language on both sides, its tokens belong to both.
        if (token.language == m_languageA)
            sorted.a.add(token.text, token.isFinal);
        if (token.language == m_languageB)
            sorted.b.add(token.text, token.isFinal);
    });
}

void SonioxTwoWayService::sortOneWay(const QJsonArray &tokens, Sorted &sorted)
{
    forEachToken(tokens, [&](const Token &token) {
        const QJsonValue statusValue = token.object.value("translation_status");
        const QString status = statusValue.isNull() || statusValue.isUndefined()
                                   ? QStringLiteral("none")
                                   : textOf(statusValue);
        const QString &language = token.language;
        if (status == QLatin1String("original") && !language.isEmpty() && language != m_languageB &&
            language != m_lastDetectedLanguage) {
            m_lastDetectedLanguage = language;
            publish(&SonioxTwoWayService::detectedLanguage, language);
        }
        if (status == QLatin1String("original") || status == QLatin1String("none"))
            sorted.a.add(token.text, token.isFinal);
        else if (status == QLatin1String("translation"))
            sorted.b.add(token.text, token.isFinal);
    });
}

void SonioxTwoWayService::publishSorted(Sorted &sorted)
{
    if (sorted.a.hasFinal) {
        m_finalTextA += sorted.a.finalText;
        publish(&SonioxTwoWayService::finalA, m_finalTextA);
        sorted.a.partialText.clear();
    }
    if (sorted.b.hasFinal) {
        m_finalTextB += sorted.b.finalText;
        publish(&SonioxTwoWayService::finalB, m_finalTextB);
        sorted.b.partialText.clear();
    }
    publish(&SonioxTwoWayService::partialA, sorted.a.partialText);
    publish(&SonioxTwoWayService::partialB, sorted.b.partialText);
}
