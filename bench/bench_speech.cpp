// Word accuracy of the local recogniser on the synthesised test sentences, and its real-time
// factor with one stream and with two streams decoding at once.
#include "speech/streaming_recognizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <thread>

using localserver::StreamingRecognizer;

namespace {

QByteArray samples(int n)
{
    QFile f(QStringLiteral(VELLORA_SPEECH_DATA "/sentence%1.wav").arg(n));
    // Skips a 44-byte WAV header and returns an empty array if the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll().mid(44) : QByteArray();
}

QStringList words(const QString &text)
{
    // Lowercases the text and splits it on anything but a-z and apostrophes, so "Don't, stop!"
    // gives ["don't", "stop"]; digits and accented letters act as separators.
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

// Word-level edit distance.
int editDistance(const QStringList &a, const QStringList &b)
{
    // Single-row Levenshtein over words: after pass i, row[j] is the distance between a's first i
    // words and b's first j words, and diagonal holds the previous pass's row[j-1]. For example,
    // a=[x,y] and b=[x] give 1.
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j) - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// Seconds of wall time to decode `pcm` in 100 ms chunks.
double decodeSeconds(const QByteArray &pcm)
{
    StreamingRecognizer recognizer;
    QElapsedTimer timer;
    timer.start();
    const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
    const size_t n = size_t(pcm.size()) / 2;
    // 1600 samples are 100 ms at 16 kHz; the final chunk takes whatever remains.
    for (size_t at = 0; at < n; at += 1600)
        recognizer.feed(s + at, std::min<size_t>(1600, n - at));
    recognizer.finish();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main()
{
    int errors = 0;
    int total = 0;
    QByteArray all;
    for (int n = 1; n <= 5; ++n) {
        QFile textFile(QStringLiteral(VELLORA_SPEECH_DATA "/sentence%1.txt").arg(n));
        textFile.open(QIODevice::ReadOnly);
        const QStringList expected = words(QString::fromUtf8(textFile.readAll()));
        const QByteArray pcm = samples(n);
        const QStringList heard = words(StreamingRecognizer::transcribe(pcm));
        // Counts substitutions, insertions and deletions, so many inserted words can push accuracy
        // below zero.
        const int distance = editDistance(expected, heard);
        std::printf("sentence %d: %d/%lld word errors  heard: %s\n", n, distance, qlonglong(expected.size()),
                    qPrintable(heard.join(' ')));
        errors += distance;
        total += int(expected.size());
        // 16000 zero bytes are 8000 samples, half a second of silence between sentences.
        all += pcm + QByteArray(16000, '\0');
    }
    std::printf("word accuracy: %.1f%% (%d errors in %d words)\n", 100.0 * (total - errors) / total, errors, total);

    // 32000 bytes per second are 16000 samples of 2 bytes each.
    const double audioSeconds = double(all.size()) / 32000.0;
    const double one = decodeSeconds(all);
    double a = 0;
    double b = 0;
    // Each thread builds its own recognizer and writes only its own result; a and b are read only
    // after join.
    std::thread first([&] { a = decodeSeconds(all); });
    std::thread second([&] { b = decodeSeconds(all); });
    first.join();
    second.join();
    // Real-time factor is decode time over audio duration; below 1 means decoding keeps up with
    // live audio.
    std::printf("real-time factor, one stream: %.3f (%.1f s of audio in %.2f s)\n", one / audioSeconds, audioSeconds, one);
    std::printf("real-time factor, two streams at once: %.3f and %.3f (both must stay below 1)\n", a / audioSeconds,
                b / audioSeconds);
    return 0;
}
