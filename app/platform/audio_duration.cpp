#include "audio_duration.h"

#include "logging.h"
#include "next_signal.h"

#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {
// A file the player has not opened by then counts as not measurable.
constexpr auto openTimeout = std::chrono::seconds(15);

bool isSettled(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia ||
           status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia;
}
} // namespace

void preferDependableMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QCoro::Task<qint64> audioDurationSeconds(QString path)
{
    preferDependableMediaBackend();
    QMediaPlayer player;
    QString error;
    // Fires once: at the deadline, or as soon as the file has opened or failed to.
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &wake,
                     [&error, &wake](QMediaPlayer::Error, const QString &text) {
                         error = text;
                         wake.start(0);
                     });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &wake,
                     [&wake](QMediaPlayer::MediaStatus status) {
                         if (isSettled(status))
                             wake.start(0);
                     });
    wake.start(openTimeout);
    player.setSource(QUrl::fromLocalFile(path));
    if (!isSettled(player.mediaStatus()) && error.isEmpty())
        co_await nextSignal(&wake, &QTimer::timeout);

    if (error.isEmpty() && player.mediaStatus() == QMediaPlayer::InvalidMedia)
        error = QStringLiteral("not a playable file");
    else if (error.isEmpty() && !isSettled(player.mediaStatus()))
        error = QStringLiteral("the file did not open in time");
    if (!error.isEmpty()) {
        qCDebug(lcApp).noquote() << "Could not get audio duration: " + error;
        co_return 0;
    }
    co_return std::max<qint64>(player.duration(), 0) / 1000;
}
