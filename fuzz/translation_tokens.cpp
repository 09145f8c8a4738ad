// The translation service's token messages as the translation page takes them in. The first byte
// chooses the mode (even: two-way between "en" and "es"; odd: one-way into "es"); every further
// line is one text frame. Each side's final text only ever grows (the page shows only what is
// new), and one-way never reports side B's own language as the one detected on side A.

#include "fuzz_support.h"
#include "soniox_two_way_service.h"
#include "translation_text.h"

#include <QCoreApplication>

namespace {

// What the page does with the service's texts: keeps the bilingual transcript and strips the
// partial text's overlap with the final one.
struct Page
{
    QString finalA, finalB;
    BilingualTranscript transcript;

    void onFinal(QString &known, translation::Side side, const QString &whole)
    {
        FUZZ_CHECK(whole.startsWith(known));
        known = whole;
        transcript.addFinal(side, whole, side == translation::Side::A ? "A" : "B");
    }
};

void run(SonioxTwoWayService &service, Page &page, bool oneWay, const QByteArray &frames)
{
    const QString languageB = QStringLiteral("es");
    QObject::connect(&service, &SonioxTwoWayService::finalA, [&](const QString &whole) {
        page.onFinal(page.finalA, translation::Side::A, whole);
    });
    QObject::connect(&service, &SonioxTwoWayService::finalB, [&](const QString &whole) {
        page.onFinal(page.finalB, translation::Side::B, whole);
    });
    QObject::connect(&service, &SonioxTwoWayService::partialA,
                     [&](const QString &text) { translation::stripOverlap(page.finalA, text); });
    QObject::connect(&service, &SonioxTwoWayService::partialB,
                     [&](const QString &text) { translation::stripOverlap(page.finalB, text); });
    QObject::connect(&service, &SonioxTwoWayService::detectedLanguage, [&](const QString &code) {
        FUZZ_CHECK(oneWay && !code.isEmpty() && code != languageB);
    });

    const QCoro::Task<> started =
        service.start(QString(), oneWay ? QStringLiteral("any") : QStringLiteral("en"), languageB);
    for (const QByteArray &frame : frames.split('\n')) {
        service._handleMessage(QString::fromUtf8(frame));
        QCoreApplication::processEvents();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The service publishes through queued calls, which need an application's event loop.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Page page;
    {
        SonioxTwoWayService service{QUrl()}; // no address: it fails without touching the network
        run(service, page, data[0] & 1, fuzz::bytes(data + 1, size - 1));
    }
    // What the service left for later goes now, so each input frees what it allocated and
    // libFuzzer's leak check stays cheap and meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page.transcript.text();
    return 0;
}
