/*
 * Decodes an uploaded audio file with FFmpeg into raw 16 kHz mono signed 16-bit PCM. The file is
 * opened with a whitelist of demuxers and only the file protocol. The best audio stream is picked
 * and its decoder opened, and a resampler converts each frame as it is decoded; at end of input
 * the decoder is flushed. Each FFmpeg object sits in a unique_ptr with its matching free function,
 * so every early return releases what was made. Each failure returns nullopt and writes a short
 * message through error, which must therefore not be null.
 */
#include "audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace localserver {

namespace {
// The deleters take the pointer by value and pass its address, since FFmpeg's free functions
// expect a pointer to pointer.
struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct SwrFreer
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Opens `path` as a plain audio file. Playlists and other container formats that refer to
// further files or URLs (hls, concat, ...) are refused before they read anything but `path`.
int openAudioFile(AVFormatContext **format, const QString &path)
{
    AVDictionary *options = nullptr;
    // The demuxers of the formats uploads are accepted in (mp4/m4a are "mov", webm "matroska").
    av_dict_set(&options, "format_whitelist", "wav,mp3,flac,ogg,aac,mov,matroska", 0);
    // Only the file protocol may be opened, so no demuxer can reach a URL.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int result = avformat_open_input(format, path.toUtf8().constData(), nullptr, &options);
    // The dictionary is freed whether or not the open succeeded.
    av_dict_free(&options);
    return result;
}
} // namespace

std::optional<QByteArray> decodeToPcm16kMono(const QString &path, QString *error)
{
    AVFormatContext *rawFormat = nullptr;
    if (openAudioFile(&rawFormat, path) < 0) {
        *error = QStringLiteral("not a readable audio file");
        return std::nullopt;
    }
    // Ownership is taken only after a successful open; on failure avformat_open_input frees the
    // context itself.
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        *error = QStringLiteral("no stream information");
        return std::nullopt;
    }
    const AVCodec *codec = nullptr;
    // Also returns the stream's decoder through codec, which stays null when no decoder exists for
    // it.
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        *error = QStringLiteral("no audio stream");
        return std::nullopt;
    }
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        *error = QStringLiteral("cannot open the audio decoder");
        return std::nullopt;
    }

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext *rawSwr = nullptr;
    // The output is mono, S16 and 16000 Hz; the input is whatever layout, sample format and rate
    // the decoder reports.
    if (swr_alloc_set_opts2(&rawSwr, &mono, AV_SAMPLE_FMT_S16, 16000, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(rawSwr) < 0) {
        // Freed by hand because it is not yet owned by a unique_ptr.
        swr_free(&rawSwr);
        *error = QStringLiteral("cannot convert the audio");
        return std::nullopt;
    }
    std::unique_ptr<SwrContext, SwrFreer> resampler(rawSwr);

    QByteArray pcm;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // swr_get_out_samples gives an upper bound covering this frame plus samples the
            // resampler still holds. The buffer grows by 2 bytes per sample, then shrinks to what
            // swr_convert actually wrote. For example, a 1024-sample frame at 48 kHz yields about
            // 341 samples, or 682 bytes.
            const int capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
            const qsizetype at = pcm.size();
            pcm.resize(at + qsizetype(capacity) * 2);
            auto *out = reinterpret_cast<uint8_t *>(pcm.data() + at);
            const int converted =
                swr_convert(resampler.get(), &out, capacity,
                            const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            // A negative result from swr_convert counts as zero samples, so nothing is kept from
            // that frame.
            pcm.resize(at + qsizetype(std::max(converted, 0)) * 2);
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Packets of other streams are skipped. A packet the decoder refuses is dropped without
        // draining.
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) == 0)
            drain();
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into flush mode, so drain() collects the frames it still held
    // back.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    // An empty result is reported as an error even when every call succeeded, for example when the
    // stream has no samples.
    if (pcm.isEmpty()) {
        *error = QStringLiteral("the file holds no audio");
        return std::nullopt;
    }
    return pcm;
}

} // namespace localserver
