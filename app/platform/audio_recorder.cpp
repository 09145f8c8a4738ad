#include "audio_recorder.h"

#include <cmath>

double levelDbfs(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return -160.0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    const double rms = std::sqrt(sum / double(count)) / 32768.0;
    return rms <= 0 ? -160.0 : std::max(-160.0, 20.0 * std::log10(rms));
}
