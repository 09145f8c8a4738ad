#include "transcript_player.h"

#include "audio_duration.h"
#include "local_transcription_store.h"
#include "logging.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>

bool hasPlayableAudio(const library::TranscriptListItem &item)
{
    if (item.localTranscription) // a saved translation session has no recording
        return !item.localTranscription->wavPath.isEmpty();
    if (!item.remoteRecord)
        return false;
    const QJsonValue location = item.remoteRecord->value(QLatin1String("fileLocation"));
    return !location.isNull() && !location.isUndefined();
}

std::optional<QUrl> playbackSource(const library::TranscriptListItem &item,
                                   const LocalTranscriptionStore &store)
{
    if (item.localTranscription) {
        // The local copy wins, also when its file is gone: then nothing plays.
        const QString path = store.wavFilePath(*item.localTranscription);
        if (!path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ||
            !QFileInfo(path).isFile()) {
            qCDebug(lcApp).noquote()
                << "❌ Audio file does not exist: " + item.localTranscription->wavPath;
            return std::nullopt;
        }
        return QUrl::fromLocalFile(path);
    }
    if (!item.remoteRecord)
        return std::nullopt;
    const QUrl url(item.remoteRecord->value(QLatin1String("fileLocation")).toString());
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

TranscriptPlayer::TranscriptPlayer(QObject *parent) : QObject(parent)
{
    preferDependableMediaBackend();
    m_player = std::make_unique<QMediaPlayer>();
    // Without any output device the FFmpeg backend's audio sink has nowhere to write and crashes
    // the App: then nothing plays, and the bar says why.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
    } else {
        qCWarning(lcApp) << "⚠️ No sound output device: recordings cannot be played";
    }
    connect(m_player.get(), &QMediaPlayer::positionChanged, this,
            &TranscriptPlayer::positionChanged);
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, &TranscriptPlayer::lengthChanged);
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            &TranscriptPlayer::playingChanged);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                const bool loaded =
                    status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                    status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
                if (loaded && !m_ready) {
                    m_ready = true;
                    emit readyChanged();
                }
            });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error, const QString &error) {
                qCDebug(lcApp).noquote() << "❌ Audio init failed: " + error;
            });
}

TranscriptPlayer::~TranscriptPlayer() = default;

qint64 TranscriptPlayer::position() const
{
    return std::clamp<qint64>(m_player->position(), 0, length());
}

qint64 TranscriptPlayer::length() const
{
    return std::max<qint64>(m_player->duration(), 1);
}

void TranscriptPlayer::load(const std::optional<QUrl> &source)
{
    if (source)
        m_player->setSource(*source);
}

bool TranscriptPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

QString TranscriptPlayer::positionText() const
{
    return library::formatDuration(position() / 1000);
}

QString TranscriptPlayer::lengthText() const
{
    return library::formatDuration(std::max<qint64>(m_player->duration(), 0) / 1000);
}

void TranscriptPlayer::togglePlay()
{
    if (isPlaying())
        m_player->pause();
    else if (hasSound())
        m_player->play();
}

void TranscriptPlayer::seek(qint64 milliseconds)
{
    m_player->setPosition(std::clamp<qint64>(milliseconds, 0, length()));
}
