// transcripts.json as the local store reads it. Any text is a list of elements or no list at all;
// each element keeps its text exactly as written. Rewriting the file as an append does (readable
// entries in their stored form, the rest verbatim) loses nothing: the rewritten file reads back
// to the same entries, and the elements that cannot be read to the same text.

#include "fuzz_support.h"
#include "transcripts_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const std::optional<QList<StoredTranscript>> elements = parseTranscriptsFile(text);
    if (!elements)
        return 0;
    QList<QByteArray> rewritten;
    for (const StoredTranscript &element : *elements) {
        FUZZ_CHECK(text.contains(element.text));
        FUZZ_CHECK(element.entry.has_value() == element.problem.isEmpty());
        rewritten << (element.entry ? element.entry->toJsonText() : element.text);
    }

    const std::optional<QList<StoredTranscript>> reread =
        parseTranscriptsFile(transcriptsFileText(rewritten));
    FUZZ_CHECK(reread && reread->size() == elements->size());
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const StoredTranscript &before = elements->at(i);
        FUZZ_CHECK(reread->at(i).entry == before.entry);
        FUZZ_CHECK(before.entry || reread->at(i).text == before.text);
    }
    return 0;
}
