#pragma once

#include "library_rows.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class LocalTranscriptionStore;
class QAudioOutput;
class QMediaPlayer;

// The recording behind a transcript: there is audio when the row has a local copy or its record
// names a fileLocation.
VELLORA_APP_EXPORT bool hasPlayableAudio(const library::TranscriptListItem &item);
// What to play: the local WAV file (as `store` finds it, only a .wav that exists) wins over the
// record's fileLocation (only http or https). nullopt: nothing playable.
VELLORA_APP_EXPORT std::optional<QUrl> playbackSource(const library::TranscriptListItem &item,
                                                      const LocalTranscriptionStore &store);

// The transcript view's player: one source, play/pause, the position and length, seeking.
class VELLORA_APP_EXPORT TranscriptPlayer : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    // Whether the machine has a sound output to play on.
    Q_PROPERTY(bool hasSound READ hasSound CONSTANT)
    // Milliseconds; the length is at least 1, so a slider always has a range.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 length READ length NOTIFY lengthChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    // "00:00" until the length is known.
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY lengthChanged)
public:
    explicit TranscriptPlayer(QObject *parent = nullptr);
    ~TranscriptPlayer() override;

    // Loads `source`; without one the player stays not ready.
    void load(const std::optional<QUrl> &source);

    bool isReady() const { return m_ready; }
    bool isPlaying() const;
    bool hasSound() const { return m_output != nullptr; }
    qint64 position() const;
    qint64 length() const;
    QString positionText() const;
    QString lengthText() const;

    Q_INVOKABLE void togglePlay();
    // Moves to `milliseconds`, kept within the audio.
    Q_INVOKABLE void seek(qint64 milliseconds);
    // Moves by `milliseconds` (back when negative), kept within the audio.
    Q_INVOKABLE void skip(qint64 milliseconds) { seek(position() + milliseconds); }

signals:
    void readyChanged();
    void playingChanged();
    void positionChanged();
    void lengthChanged();

private:
    // Made in the constructor, once the media backend is chosen.
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    bool m_ready = false;
};
