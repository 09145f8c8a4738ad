// Method channel messages: any bytes either decode or throw CodecError. Whatever decodes must
// encode again, and that encoding must decode and re-encode to itself: the codec's own output is
// its canonical form (the input need not be: sizes, padding and UTF-8 may be written otherwise).

#include "standard_codec.h"
#include "fuzz_support.h"

#include <optional>

using namespace embedding;

namespace {

template <typename Decoded> using Decoder = Decoded (*)(const QByteArray &);
template <typename Decoded> using Encoder = QByteArray (*)(const Decoded &);

template <typename Decoded>
void checkRoundTrip(const QByteArray &input, Decoder<Decoded> decode, Encoder<Decoded> encode)
{
    std::optional<Decoded> decoded;
    try {
        decoded = decode(input);
    } catch (const CodecError &) {
        return; // refusing hostile bytes is the codec's job; only its own output must read back
    }
    const QByteArray encoded = encode(*decoded);
    FUZZ_CHECK(encode(decode(encoded)) == encoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    checkRoundTrip<QVariant>(input, StandardCodec::decodeValue, StandardCodec::encodeValue);
    checkRoundTrip<MethodCall>(input, StandardCodec::decodeMethodCall,
                               StandardCodec::encodeMethodCall);
    checkRoundTrip<MethodResult>(input, StandardCodec::decodeResult, StandardCodec::encodeResult);
    return 0;
}
