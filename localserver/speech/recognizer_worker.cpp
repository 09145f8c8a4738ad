/*
 * Wraps a StreamingRecognizer that is created on first use. feed() turns arbitrary byte chunks
 * into whole 16-bit samples. finish() flushes the last utterance and then emits finished() even
 * when the recogniser could not be created. Results are emitted only when they hold new finals or
 * a changed partial.
 */
#include "recognizer_worker.h"

namespace localserver {

bool RecognizerWorker::ensureRecognizer()
{
    if (m_recognizer)
        return true;
    try {
        m_recognizer = std::make_unique<StreamingRecognizer>();
        return true;
    } catch (const std::exception &e) {
        emit failed(QString::fromUtf8(e.what()));
        return false;
    }
}

void RecognizerWorker::feed(const QByteArray &pcm)
{
    if (!ensureRecognizer())
        return;
    const QByteArray bytes = m_carry + pcm;
    // Rounds down to an even byte count: 5 bytes give 2 samples, and the fifth byte waits in
    // m_carry for the next chunk.
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    m_carry = bytes.mid(whole);
    const auto result = m_recognizer->feed(reinterpret_cast<const int16_t *>(bytes.constData()), size_t(whole / 2));
    if (!result.finals.isEmpty() || result.partialChanged)
        emit recognised(result.finals, result.partial, result.partialChanged);
}

void RecognizerWorker::finish()
{
    if (ensureRecognizer()) {
        const auto result = m_recognizer->finish();
        if (!result.finals.isEmpty() || result.partialChanged)
            emit recognised(result.finals, result.partial, result.partialChanged);
    }
    emit finished();
}

} // namespace localserver
