#include "streaming_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QDir>

#include <mutex>
#include <stdexcept>

namespace localserver {

namespace {
constexpr int kSampleRate = 16000;
constexpr int kFramesPerSecond = 100; // the decoder's frame rate

// Filler and sentence markers the decoder reports among the words.
bool isFiller(const QString &word)
{
    return word.isEmpty() || word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('['));
}

// "read(2)" is the second pronunciation of "read".
QString baseWord(const char *word)
{
    QString w = QString::fromUtf8(word);
    const qsizetype paren = w.indexOf(QLatin1Char('('));
    return paren > 0 ? w.left(paren) : w;
}

// The library logs through one FILE* for the whole process, and a decoder given a log file
// swaps and closes it under the others' feet. So logging is switched off once, for every decoder.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The library does not promise that decoders can be loaded or freed on several threads at once,
// so those take turns; decoding itself runs in parallel.
std::mutex &decoderLifetimeMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

QString StreamingRecognizer::modelDir()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_SPHINX_MODEL");
    return fromEnvironment.isEmpty() ? QStringLiteral("/usr/share/pocketsphinx/model/en-us")
                                     : fromEnvironment;
}

StreamingRecognizer::StreamingRecognizer()
{
    const QByteArray dir = modelDir().toUtf8();
    const QByteArray hmm = dir + "/en-us";
    const QByteArray lm = dir + "/en-us.lm.bin";
    const QByteArray dict = dir + "/cmudict-en-us.dict";
    silenceLibraryLog();
    const std::lock_guard lock(decoderLifetimeMutex());
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm",
                                   lm.constData(), "-dict", dict.constData(), nullptr);
    if (!config)
        throw std::runtime_error("speech model configuration failed");
    m_decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!m_decoder)
        throw std::runtime_error("speech model not found in " + modelDir().toStdString());
}

StreamingRecognizer::~StreamingRecognizer()
{
    const std::lock_guard lock(decoderLifetimeMutex());
    ps_free(m_decoder);
}

QStringList StreamingRecognizer::knownWords(const QStringList &terms) const
{
    QStringList known;
    for (const QString &term : terms)
        for (const QString &word : term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            char *phones = ps_lookup_word(m_decoder, word.toUtf8().constData());
            if (phones) {
                known << word;
                ckd_free(phones);
            }
        }
    return known;
}

StreamingRecognizer::Result StreamingRecognizer::feed(const int16_t *samples, size_t count)
{
    Result result;
    if (!m_inUtterance) {
        ps_start_utt(m_decoder);
        m_inUtterance = true;
        m_wasInSpeech = false;
        m_lastHypothesis.clear();
    }
    ps_process_raw(m_decoder, samples, count, FALSE, FALSE);

    const bool inSpeech = ps_get_in_speech(m_decoder);
    if (m_wasInSpeech && !inSpeech) {
        closeUtterance(result);
        return result;
    }
    m_wasInSpeech = inSpeech;
    if (inSpeech) {
        int32 score = 0;
        const char *hypothesis = ps_get_hyp(m_decoder, &score);
        const QString text = hypothesis ? QString::fromUtf8(hypothesis) : QString();
        if (text != m_lastHypothesis) {
            m_lastHypothesis = text;
            result.partialChanged = true;
        }
        result.partial = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return result;
}

StreamingRecognizer::Result StreamingRecognizer::finish()
{
    Result result;
    if (m_inUtterance)
        closeUtterance(result);
    return result;
}

void StreamingRecognizer::closeUtterance(Result &result)
{
    ps_end_utt(m_decoder);
    m_inUtterance = false;
    // The decoder counts frames from the start of the stream, across utterances.
    for (ps_seg_t *seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
        const QString word = baseWord(ps_seg_word(seg));
        if (isFiller(word))
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(seg, &startFrame, &endFrame);
        result.finals.append({word, qint64(startFrame) * 1000 / kFramesPerSecond,
                              qint64(endFrame + 1) * 1000 / kFramesPerSecond});
    }
    result.partialChanged = !m_lastHypothesis.isEmpty();
    m_lastHypothesis.clear();
}

QString StreamingRecognizer::transcribe(const QByteArray &pcm)
{
    StreamingRecognizer recognizer;
    QStringList words;
    const auto *samples = reinterpret_cast<const int16_t *>(pcm.constData());
    const size_t total = size_t(pcm.size()) / 2;
    constexpr size_t kChunk = kSampleRate / 10;
    auto collect = [&words](const Result &r) {
        for (const Word &w : r.finals)
            words << w.text;
    };
    for (size_t at = 0; at < total; at += kChunk)
        collect(recognizer.feed(samples + at, std::min(kChunk, total - at)));
    collect(recognizer.finish());
    return words.join(QLatin1Char(' '));
}

} // namespace localserver
