// The local server's application/x-www-form-urlencoded bodies: any body parses or is refused with
// a 400, nothing else. What parses must survive the server's own encoding: the fields encoded
// with formEncode (as its redirects do) parse back to the same fields.

#include "fuzz_support.h"
#include "http_support.h"

using namespace localserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fields fields;
    try {
        fields = parseForm(std::string(reinterpret_cast<const char *>(data), size));
    } catch (const HttpError &e) {
        FUZZ_CHECK(e.status == 400);
        return 0;
    }
    QStringList pairs;
    for (const auto &[name, value] : fields)
        pairs << formEncode(name) + QLatin1Char('=') + formEncode(value);
    FUZZ_CHECK(parseForm(pairs.join(QLatin1Char('&')).toStdString()) == fields);
    return 0;
}
