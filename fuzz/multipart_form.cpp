// The local server's multipart uploads, as httplib's reader hands them over: a header per part,
// then its data in chunks, in any order a client can cause. The input scripts those calls. The
// form either comes out whole, holding exactly what was sent, or is refused with 400, 413 or
// 500; a part over its limit never reaches the file.

#include "multipart_form.h"
#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>

using namespace localserver;

namespace {

// Small enough that the fuzzer reaches it.
constexpr qint64 kMaxFileBytes = 256;

// What the calls sent, to compare the form with.
struct Sent
{
    qsizetype parts = 0;
    QList<QPair<QString, QByteArray>> textFields;
    bool hasFile = false;
    QByteArray file;
    bool inFile = false;
    bool inText = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool storageWorks = input.ConsumeBool();
    const bool readerCompleted = input.ConsumeBool();
    QByteArray stored;
    MultipartFormCollector collector(kMaxFileBytes, [&]() -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QBuffer>(&stored);
        if (storageWorks)
            file->open(QIODevice::WriteOnly);
        return file;
    });

    Sent sent;
    bool accepted = true;
    while (accepted && input.remaining_bytes() > 0) {
        if (input.ConsumeBool()) {
            const std::string name = input.ConsumeRandomLengthString(64);
            const std::string filename = input.ConsumeRandomLengthString(64);
            const std::string contentType = input.ConsumeRandomLengthString(64);
            ++sent.parts;
            sent.inFile = !filename.empty();
            sent.inText = !sent.inFile;
            if (sent.inText)
                sent.textFields.append({QString::fromStdString(name), {}});
            sent.hasFile |= sent.inFile;
            accepted = collector.beginPart(name, filename, contentType);
        } else {
            const std::string chunk = input.ConsumeRandomLengthString(512);
            if (sent.inFile)
                sent.file.append(chunk.data(), qsizetype(chunk.size()));
            else if (sent.inText)
                sent.textFields.last().second.append(chunk.data(), qsizetype(chunk.size()));
            accepted = collector.append(chunk.data(), chunk.size());
        }
    }

    MultipartForm form;
    try {
        form = collector.finish(readerCompleted);
    } catch (const HttpError &e) {
        FUZZ_CHECK(e.status == 400 || e.status == 413 || e.status == 500);
        FUZZ_CHECK(stored.size() <= kMaxFileBytes);
        return 0;
    }
    FUZZ_CHECK(accepted);
    FUZZ_CHECK(form.parts.size() == sent.parts);
    FUZZ_CHECK(form.fields.size() == sent.textFields.size());
    for (qsizetype i = 0; i < form.fields.size(); ++i) {
        FUZZ_CHECK(form.fields[i].first == sent.textFields[i].first);
        FUZZ_CHECK(form.fields[i].second == QString::fromUtf8(sent.textFields[i].second));
    }
    FUZZ_CHECK(form.hasFile == sent.hasFile);
    FUZZ_CHECK(form.fileSize == sent.file.size() && stored == sent.file);
    return 0;
}
