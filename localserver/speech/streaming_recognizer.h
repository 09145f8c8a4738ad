#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct ps_decoder_s;

namespace localserver {

// Offline English speech recognition of one audio stream (16 kHz mono s16le), fed in chunks.
// Speech is cut into utterances at silences: while one is open its best guess is the partial
// result; when it closes its words become final, with times from the stream's start.
class StreamingRecognizer
{
public:
    struct Word
    {
        QString text;
        qint64 startMs = 0;
        qint64 endMs = 0;
    };
    struct Result
    {
        QList<Word> finals;  // words of utterances that ended during this call
        QStringList partial; // the open utterance's current hypothesis (no times yet)
        bool partialChanged = false;
    };

    // Throws std::runtime_error when the model cannot be loaded.
    StreamingRecognizer();
    ~StreamingRecognizer();
    StreamingRecognizer(const StreamingRecognizer &) = delete;
    StreamingRecognizer &operator=(const StreamingRecognizer &) = delete;

    // Words of `terms` found in the pronunciation dictionary; the rest cannot be recognised.
    QStringList knownWords(const QStringList &terms) const;

    Result feed(const int16_t *samples, size_t count);
    // Closes the open utterance (end of the stream).
    Result finish();

    // The whole text of a complete recording (files uploaded for transcription).
    static QString transcribe(const QByteArray &pcm);

    // Where the acoustic model, language model and dictionary live.
    static QString modelDir();

private:
    void closeUtterance(Result &result);

    ps_decoder_s *m_decoder = nullptr;
    bool m_inUtterance = false;
    bool m_wasInSpeech = false;
    QString m_lastHypothesis;
};

} // namespace localserver
