// Typing into another application through the X server: how long a 500-character paragraph takes
// to arrive, for one the layout has keys for, one typed through spare keycodes (Greek under a US
// layout), and the worst case, where every character is a new one (500 different ideographs).
// Typing goes to whatever has the focus, so give it an X server of its own:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/bench_typing
#include "typing_target.h"
#include "x11_typist.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int paragraphLength = 500;
constexpr int rounds = 5;

QString paragraphOf(const QString &sentences)
{
    QString paragraph;
    while (paragraph.size() < paragraphLength)
        paragraph += sentences;
    return paragraph.first(paragraphLength);
}

QString differentIdeographs()
{
    QString paragraph;
    for (int i = 0; i < paragraphLength; ++i)
        paragraph += QChar(0x4e00 + i * 37);
    return paragraph;
}

QCoro::Task<> typeAndNote(X11Typist *typist, QString text, const QElapsedTimer *clock,
                          qint64 *typedAt)
{
    QCoro::Task<> typing = typist->type(std::move(text));
    co_await typing;
    *typedAt = clock->elapsed();
}

struct Timing
{
    qint64 typed = -1;   // ms until type() completed
    qint64 arrived = -1; // ms until the target showed the whole paragraph, or -1 if it never did
};

Timing timeTyping(X11Typist &typist, TypingTarget &target, const QString &paragraph)
{
    Timing timing;
    if (!target.clear())
        return timing;
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<> typing = typeAndNote(&typist, paragraph, &clock, &timing.typed);
    if (target.waitForText(paragraph.toUtf8(), 30000))
        timing.arrived = clock.elapsed();
    spinUntil([&] { return timing.typed >= 0; }, 30000);
    return timing;
}

void report(X11Typist &typist, TypingTarget &target, const char *name, const QString &paragraph)
{
    timeTyping(typist, target, paragraph); // warms up the target's layout and glyph caches
    QList<Timing> timings;
    for (int round = 0; round < rounds; ++round)
        timings << timeTyping(typist, target, paragraph);
    if (std::any_of(timings.begin(), timings.end(),
                    [](const Timing &t) { return t.arrived < 0; })) {
        std::printf("%-44s  the target did not get the exact text\n", name);
        return;
    }
    std::sort(timings.begin(), timings.end(),
              [](const Timing &a, const Timing &b) { return a.arrived < b.arrived; });
    const Timing median = timings[rounds / 2];
    std::printf("%-42s typed in %4lld ms, all in the target after %4lld ms: %5.0f characters/s\n",
                name, median.typed, median.arrived, paragraphLength * 1000.0 / median.arrived);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (argc > 1 && qstrcmp(argv[1], typingTargetArgument) == 0)
        return runTypingTarget(argc, argv);
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules("vellora.*.debug=false");
    if (!X11Typist::isAvailable()) {
        std::fprintf(stderr, "bench_typing needs an X display with XTEST: run it under xvfb-run\n");
        return 1;
    }
    if (QProcess::execute("setxkbmap", {"us"}) != 0)
        return 1;
    TypingTarget target;
    if (!target.waitUntilReady()) {
        std::fprintf(stderr, "the target window never got the focus\n");
        return 1;
    }
    X11Typist typist;

    std::printf("median of %d rounds, a paragraph of %d characters, US layout\n", rounds,
                paragraphLength);
    report(typist, target, "ASCII (keys of the layout)",
           paragraphOf("The quick brown fox jumps over the lazy dog; then, at 9:45, it "
                       "naps (quietly!) under the old Oak tree near \"Main St.\" #12. "));
    report(typist, target, "Greek (spare keycodes)",
           paragraphOf("Η γρήγορη καφέ αλεπού πηδάει πάνω από τον τεμπέλη σκύλο, και μετά "
                       "ξεκουράζεται στη σκιά της βελανιδιάς. Ψάχνει φαγητό; Ζητά νερό! "));
    report(typist, target, "500 different ideographs (spare keycodes)", differentIdeographs());
    return 0;
}
