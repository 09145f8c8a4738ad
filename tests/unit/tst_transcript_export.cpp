// Saving a transcript as a file: tokens joined into words, subtitle cues (pauses, speakers, two
// lines of 42 characters, times), the timestamped text, JSON, file names, and subtitle files that
// FFmpeg's own readers accept cue for cue.
#include "transcript_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace transcript_export;

// These declarations let QTest data columns and QFETCH hold the token, word and format types.
Q_DECLARE_METATYPE(TokenItem)
Q_DECLARE_METATYPE(SpokenWord)
Q_DECLARE_METATYPE(ExportFormat)

char *toString(const SpokenWord &word)
{
    // QTest calls this overload to print SpokenWord values when a comparison fails. A missing
    // speaker or language is printed as "-", and QTest deletes the returned buffer.
    return QTest::toString(QStringLiteral("\"%1\" %2-%3 speaker %4 language %5")
                               .arg(word.text)
                               .arg(word.startMs)
                               .arg(word.endMs)
                               .arg(word.speaker.value_or("-"), word.language.value_or("-")));
}

namespace {

TokenItem piece(const QString &text, qint64 startMs, qint64 endMs,
                std::optional<QString> speaker = {}, std::optional<QString> language = {})
{
    // The aggregate order is text, start, end, speaker, language.
    return TokenItem{text, startMs, endMs, speaker, language};
}

// Speech without pauses: each word of `sentence` a piece of its own, 300 ms long.
QList<TokenItem> spoken(const QString &sentence, qint64 startMs,
                        std::optional<QString> speaker = {})
{
    QList<TokenItem> tokens;
    // The sentence is split on single blanks, and each word gets a leading blank so it starts a
    // new word. Word i spans startMs+300i to startMs+300(i+1), so "Agreed & noted." at 7000 gives
    // 7000–7300, 7300–7600 and 7600–7900.
    for (const QString &word : sentence.split(u' '))
        tokens << piece(u' ' + word, startMs + tokens.size() * 300,
                        startMs + (tokens.size() + 1) * 300, speaker);
    return tokens;
}

// The sentence has nineteen words, so spoken() makes it 5700 ms long. With 42-character lines, the
// first fifteen words fill one cue.
const QString kLongSentence = QStringLiteral(
    "Subtitles read best in short lines, so a longer sentence like this one is broken into two "
    "even lines.");

// Four cues: one speaker's long sentence over two, then the other speaker, then a pause.
QList<TokenItem> conversation()
{
    // Speaker 1 runs from 1234 to 6934, split into cues 1234–5734 and 5734–6934. Speaker 2 starts
    // at 7000, which starts a cue. The last sentence starts at 9000, 1100 ms after 7900, which is
    // a pause of over a second. That makes four cues.
    return spoken(kLongSentence, 1234, "1") + spoken("Agreed & noted.", 7000, "2") +
           spoken("See you <soon>.", 9000, "2");
}

// The start and duration stay at -1 until a first subtitle packet is seen. count counts every
// subtitle packet.
struct SubtitlePackets
{
    AVCodecID codec = AV_CODEC_ID_NONE;
    int count = 0;
    qint64 firstStartMs = -1;
    qint64 firstDurationMs = -1;
};

// Reads the file with the demuxer FFmpeg chooses for it, counting subtitle packets and keeping the
// first one's times in milliseconds.
void readSubtitlePackets(const QString &path, SubtitlePackets &packets)
{
    AVFormatContext *input = nullptr;
    // A null format lets FFmpeg probe the file and choose the demuxer.
    QVERIFY(avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) ==
            0);
    // QVERIFY returns from this helper on failure, so the guards close the input and free the
    // packet on every way out.
    const auto closeInput = qScopeGuard([&] { avformat_close_input(&input); });
    QVERIFY(avformat_find_stream_info(input, nullptr) >= 0);
    AVPacket *packet = av_packet_alloc();
    const auto freePacket = qScopeGuard([&] { av_packet_free(&packet); });
    // av_read_frame returns a negative value at end of file or on error, which ends the loop.
    while (av_read_frame(input, packet) >= 0) {
        const AVStream *stream = input->streams[packet->stream_index];
        // Packets of other stream types are read but not counted.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            // The post-increment counts every packet but takes the times from the first subtitle
            // packet only.
            if (packets.count++ == 0) {
                packets.codec = stream->codecpar->codec_id;
                // Converts from the stream's time base to milliseconds.
                packets.firstStartMs = av_rescale_q(packet->pts, stream->time_base, {1, 1000});
                packets.firstDurationMs =
                    av_rescale_q(packet->duration, stream->time_base, {1, 1000});
            }
        }
        // Each read gives the packet a new reference, so it is released before the next read.
        av_packet_unref(packet);
    }
}

} // namespace

class TestTranscriptExport : public QObject
{
    Q_OBJECT
private slots:
    void wordsFromPieces_data()
    {
        QTest::addColumn<QList<TokenItem>>("tokens");
        QTest::addColumn<QList<SpokenWord>>("expected");
        // A piece without a leading blank is glued onto the word before it. The word keeps its
        // first piece's speaker and language ("1" and "en", not "2" and "es") and ends where its
        // last piece ends, at 320.
        QTest::newRow("pieces without a leading blank continue the word")
            << QList<TokenItem>{piece("Gra", 0, 100, "1", "en"), piece("cias", 100, 300, "2", "es"),
                                piece(",", 300, 320), piece(" amigo", 400, 700, "1", "es")}
            << QList<SpokenWord>{{"Gracias,", 0, 320, "1", "en"}, {"amigo", 400, 700, "1", "es"}};
        // A trailing blank closes the word, so "two" starts a new one even without a leading
        // blank.
        QTest::newRow("a piece ending in a blank ends the word")
            << QList<TokenItem>{piece("one ", 0, 100), piece("two", 100, 200)}
            << QList<SpokenWord>{{"one", 0, 100, {}, {}}, {"two", 100, 200, {}, {}}};
        // The empty piece joins "up" and "on" into "upon", which ends at 200. " \n" is only
        // whitespace, so it separates "it" and makes no word of its own.
        QTest::newRow("a blank piece separates, an empty one does not")
            << QList<TokenItem>{piece("up", 0, 100), piece("", 100, 100), piece("on", 100, 200),
                                piece(" \n", 200, 250), piece("it", 250, 400)}
            << QList<SpokenWord>{{"upon", 0, 200, {}, {}}, {"it", 250, 400, {}, {}}};
        // Inner runs of whitespace collapse to one blank, and the outer ones are trimmed.
        QTest::newRow("line breaks inside a piece become one blank")
            << QList<TokenItem>{piece(" New\n\nYork ", 0, 500)}
            << QList<SpokenWord>{{"New York", 0, 500, {}, {}}};
    }
    void wordsFromPieces()
    {
        QFETCH(QList<TokenItem>, tokens);
        QFETCH(QList<SpokenWord>, expected);
        QCOMPARE(spokenWords(tokens), expected);
    }

    void subtitles_data()
    {
        QTest::addColumn<QList<TokenItem>>("tokens");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("vtt");
        // A cue runs from its first word's start to its last word's end, here 750. SRT numbers its
        // cues and puts a comma before the milliseconds; WebVTT has a header, a dot and no
        // numbers.
        QTest::newRow("sub-word pieces make one word")
            << QList<TokenItem>{piece("Sub", 0, 100), piece("ti", 100, 200),
                                piece("tles", 200, 400), piece(" help", 450, 700),
                                piece(".", 700, 750)}
            << "1\n00:00:00,000 --> 00:00:00,750\nSubtitles help.\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:00.750\nSubtitles help.\n";
        // The 999 ms gap from 400 to 1399 keeps one cue. The gap from 1800 to 2800 is exactly 1000
        // ms and starts a new cue.
        QTest::newRow("a pause of a second starts a cue, a shorter one does not")
            << QList<TokenItem>{piece(" One", 0, 400), piece(" two", 1399, 1800),
                                piece(" three", 2800, 3200)}
            << "1\n00:00:00,000 --> 00:00:01,800\nOne two\n\n"
               "2\n00:00:02,800 --> 00:00:03,200\nthree\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:01.800\nOne two\n\n"
               "00:00:02.800 --> 00:00:03.200\nthree\n";
        // Six words at 300 ms each give 1800 ms. The text is exactly 42 characters, so there is no
        // line break.
        QTest::newRow("42 characters fit on one line")
            << spoken("This line holds exactly forty-two letters.", 0)
            << "1\n00:00:00,000 --> 00:00:01,800\nThis line holds exactly forty-two letters.\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:01.800\n"
               "This line holds exactly forty-two letters.\n";
        // At 43 characters the text is split into lines of 23 and 19 characters, not the more
        // uneven 35 and 7.
        QTest::newRow("43 characters take two even lines")
            << spoken("This line holds exactly forty-three letters", 0)
            << "1\n00:00:00,000 --> 00:00:01,800\nThis line holds exactly\nforty-three letters\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:01.800\n"
               "This line holds exactly\nforty-three letters\n";
        // Line one takes 40 characters and line two 39. Adding "into" would make line two 44, so
        // the last four words start cue 2 at 4500 with no pause, after fifteen words in the first
        // cue.
        QTest::newRow("words past two full lines start a cue")
            << spoken(kLongSentence, 0)
            << "1\n00:00:00,000 --> 00:00:04,500\nSubtitles read best in short lines, so a\n"
               "longer sentence like this one is broken\n\n"
               "2\n00:00:04,500 --> 00:00:05,700\ninto two even lines.\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:04.500\nSubtitles read best in short lines, so a\n"
               "longer sentence like this one is broken\n\n"
               "00:00:04.500 --> 00:00:05.700\ninto two even lines.\n";
        // The URL is longer than 42 characters and is not broken. It takes the second line whole,
        // and "now" goes to a new cue from 600 to 900.
        QTest::newRow("an over-long word keeps a line of its own")
            << spoken("See https://example.com/a/very/long/path/to/the/page now", 0)
            << "1\n00:00:00,000 --> 00:00:00,600\n"
               "See\nhttps://example.com/a/very/long/path/to/the/page\n\n"
               "2\n00:00:00,600 --> 00:00:00,900\nnow\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:00.600\n"
               "See\nhttps://example.com/a/very/long/path/to/the/page\n\n"
               "00:00:00.600 --> 00:00:00.900\nnow\n";
        // A speaker change starts a cue even without a pause. WebVTT marks each cue with a voice
        // tag such as <v S1>; SRT carries no speaker.
        QTest::newRow("a new speaker starts a cue, named as a voice in WebVTT")
            << spoken("Hi.", 0, "1") + spoken("Hello.", 300, "2")
            << "1\n00:00:00,000 --> 00:00:00,300\nHi.\n\n2\n00:00:00,300 --> 00:00:00,600\nHello.\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:00.300\n<v S1>Hi.\n\n"
               "00:00:00.300 --> 00:00:00.600\n<v S2>Hello.\n";
        // WebVTT escapes &, < and > as entities, while SRT writes the text as it is.
        QTest::newRow("markup characters are escaped in WebVTT")
            << spoken("Tom & Jerry <3 >_<", 0)
            << "1\n00:00:00,000 --> 00:00:01,500\nTom & Jerry <3 >_<\n"
            << "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nTom &amp; Jerry &lt;3 &gt;_&lt;\n";
        // 62345 ms is 1 min 2.345 s, and 3723456 ms is 1 h 2 min 3.456 s.
        QTest::newRow("hours, minutes, seconds and milliseconds")
            << QList<TokenItem>{piece(" Later", 62345, 3723456)}
            << "1\n00:01:02,345 --> 01:02:03,456\nLater\n"
            << "WEBVTT\n\n00:01:02.345 --> 01:02:03.456\nLater\n";
        // 360000000 ms is 100 hours, and the hour field widens past two digits rather than
        // wrapping.
        QTest::newRow("more than 99 hours")
            << QList<TokenItem>{piece(" Still", 360000000, 360001500)}
            << "1\n100:00:00,000 --> 100:00:01,500\nStill\n"
            << "WEBVTT\n\n100:00:00.000 --> 100:00:01.500\nStill\n";
        // A word with no length is shown for 500 ms, from 1000 to 1500.
        QTest::newRow("a word without duration is shown briefly")
            << QList<TokenItem>{piece(" Hm", 1000, 1000)}
            << "1\n00:00:01,000 --> 00:00:01,500\nHm\n"
            << "WEBVTT\n\n00:00:01.000 --> 00:00:01.500\nHm\n";
        // The 500 ms stops at the next cue's start, so "Hm" ends at 1200.
        QTest::newRow("but not into the next cue")
            << QList<TokenItem>{piece(" Hm", 1000, 1000, "1"), piece(" Yes", 1200, 1600, "2")}
            << "1\n00:00:01,000 --> 00:00:01,200\nHm\n\n2\n00:00:01,200 --> 00:00:01,600\nYes\n"
            << "WEBVTT\n\n00:00:01.000 --> 00:00:01.200\n<v S1>Hm\n\n"
               "00:00:01.200 --> 00:00:01.600\n<v S2>Yes\n";
        // Whitespace-only pieces make no words, so the SRT output is empty and the WebVTT output
        // is just its header line.
        QTest::newRow("blank pieces give no cues")
            << QList<TokenItem>{piece(" ", 0, 100), piece("", 100, 200)} << ""
            << "WEBVTT\n";
    }
    void subtitles()
    {
        QFETCH(QList<TokenItem>, tokens);
        QFETCH(QString, srt);
        QFETCH(QString, vtt);
        // The title and the text arguments appear in neither subtitle output.
        QCOMPARE(render(ExportFormat::Srt, "Title", "text", tokens), srt.toUtf8());
        QCOMPARE(render(ExportFormat::WebVtt, "Title", "text", tokens), vtt.toUtf8());
    }

    // Paragraphs break where cues do for speakers and pauses, but run on past two lines.
    void timestampedText_data()
    {
        QTest::addColumn<QList<TokenItem>>("tokens");
        QTest::addColumn<QString>("expected");
        // Each stamp is the paragraph's start cut to whole seconds, so 1234 ms gives [00:00:01].
        // The long sentence stays one paragraph although it fills two cues, and each paragraph
        // line ends with a newline.
        QTest::newRow("speakers and a pause") << conversation()
                                              << "[00:00:01] Speaker 1: " + kLongSentence +
                                                     "\n[00:00:07] Speaker 2: Agreed & noted.\n"
                                                     "[00:00:09] Speaker 2: See you <soon>.\n";
        // 360062000 ms is 100 h 1 min 2 s. Without a speaker, no "Speaker" prefix is written.
        QTest::newRow("no speaker, more than 99 hours")
            << spoken("Good morning.", 360062000) << "[100:01:02] Good morning.\n";
        // No words give empty output.
        QTest::newRow("no words") << QList<TokenItem>{} << "";
    }
    void timestampedText()
    {
        QFETCH(QList<TokenItem>, tokens);
        QFETCH(QString, expected);
        QCOMPARE(render(ExportFormat::TimestampedText, "Title", "text", tokens), expected.toUtf8());
    }

    // The display text, not the tokens: it may have been edited since the recording.
    void plainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // A newline is added only when the text lacks a final one, and empty text stays empty. The
        // tokens passed in are not written.
        QTest::newRow("newline added") << "Edited text" << QByteArray("Edited text\n");
        QTest::newRow("newline kept") << "Two\nlines\n" << QByteArray("Two\nlines\n");
        // The text is written as its UTF-8 bytes.
        QTest::newRow("UTF-8") << "Ça va 👍" << QByteArray("\xc3\x87\x61 va \xf0\x9f\x91\x8d\n");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void plainText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(render(ExportFormat::Text, "Title", text, spoken("Original words", 0)), expected);
    }

    void jsonReadsBack()
    {
        // "Ho" and "la" join into one word, 0–400, with the first piece's speaker and language.
        const QList<TokenItem> tokens{piece("Ho", 0, 200, "1", "es"), piece("la", 200, 400),
                                      piece(" there", 500, 900)};
        QJsonParseError error;
        // The title's quotes and its non-ASCII letter must survive the JSON round trip.
        const QJsonDocument document = QJsonDocument::fromJson(
            render(ExportFormat::Json, "Café \"chat\"", "Hola there", tokens), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // A missing speaker or language is written as JSON null, not left out.
        const QJsonObject expected{
            {"title", "Café \"chat\""},
            {"text", "Hola there"},
            {"words", QJsonArray{QJsonObject{{"text", "Hola"},
                                             {"start_ms", 0},
                                             {"end_ms", 400},
                                             {"speaker", "1"},
                                             {"language", "es"}},
                                 QJsonObject{{"text", "there"},
                                             {"start_ms", 500},
                                             {"end_ms", 900},
                                             {"speaker", QJsonValue::Null},
                                             {"language", QJsonValue::Null}}}}};
        QCOMPARE(document.object(), expected);
    }

    void formatsOnOffer_data()
    {
        QTest::addColumn<QList<TokenItem>>("tokens");
        QTest::addColumn<QList<ExportFormat>>("expected");
        const QList<ExportFormat> textOnly{ExportFormat::Text};
        // Only Text is offered when there is no word: either no tokens at all or only whitespace.
        QTest::newRow("no tokens") << QList<TokenItem>{} << textOnly;
        QTest::newRow("blank tokens") << QList<TokenItem>{piece(" ", 0, 10)} << textOnly;
        // With a word, all five formats are offered, in this order.
        QTest::newRow("one word") << spoken("Yes", 0)
                                  << QList<ExportFormat>{ExportFormat::Text,
                                                         ExportFormat::TimestampedText,
                                                         ExportFormat::Srt, ExportFormat::WebVtt,
                                                         ExportFormat::Json};
    }
    void formatsOnOffer()
    {
        QFETCH(QList<TokenItem>, tokens);
        QFETCH(QList<ExportFormat>, expected);
        QCOMPARE(availableFormats(tokens), expected);
    }

    // The menu promises the extension the saved file gets.
    void labelsNameTheExtension()
    {
        // Each menu label must end with its extension in parentheses, such as "(.srt)".
        for (ExportFormat format : availableFormats(spoken("Yes", 0)))
            QVERIFY2(label(format).endsWith("(." + extension(format) + ")"),
                     qPrintable(label(format)));
    }

    void suggestedFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Weekly sync" << ExportFormat::Srt << "Weekly sync.srt";
        // Path separators, colons and wildcards turn into blanks, runs of blanks collapse and the
        // outer ones are trimmed, giving "Q3 Q4 plan draft final".
        QTest::newRow("separators and wildcards")
            << "Q3/Q4: plan\\draft *final*?" << ExportFormat::Text << "Q3 Q4 plan draft final.txt";
        QTest::newRow("quotes, pipes and angle brackets")
            << "\"A\" <b> | c" << ExportFormat::Json << "A b c.json";
        // Tab and newline become blanks, while \x01 and \x7f are removed without a blank, joining
        // "next" and "line".
        QTest::newRow("control characters")
            << "Tab\there\nnext\x01\x7fline" << ExportFormat::WebVtt << "Tab here nextline.vtt";
        // The right-to-left override character is removed, and the format's extension is still
        // appended after "exe".
        QTest::newRow("text-reversing mark")
            << "invoice\u202Etxt.exe" << ExportFormat::Text << "invoicetxt.exe.txt";
        // Leading and trailing dots and blanks are trimmed.
        QTest::newRow("edge dots and blanks")
            << " . ..hidden notes.. " << ExportFormat::Text << "hidden notes.txt";
        // Titles that end up empty, or are only dots, fall back to "transcript".
        QTest::newRow("dot-dot") << ".." << ExportFormat::Srt << "transcript.srt";
        QTest::newRow("dot") << "." << ExportFormat::Srt << "transcript.srt";
        QTest::newRow("only unsafe characters") << "/:*?" << ExportFormat::Text << "transcript.txt";
        QTest::newRow("empty") << "" << ExportFormat::Text << "transcript.txt";
        // Names are cut to 80 characters before the extension is added.
        QTest::newRow("long") << QString(100, u'a') << ExportFormat::Text
                              << QString(80, u'a') + ".txt";
        // The emoji would end past the 80-character cut, so it is dropped whole rather than split,
        // along with everything after it.
        QTest::newRow("emoji across the cut")
            << QString(79, u'a') + "😀 tail" << ExportFormat::Text << QString(79, u'a') + ".txt";
        // The joined family sequence is dropped entirely instead of keeping part of it.
        QTest::newRow("emoji sequence across the cut")
            << QString(76, u'a') + "\U0001F468\u200D\U0001F469\u200D\U0001F467"
            << ExportFormat::Text << QString(76, u'a') + ".txt";
        // The cut falls right after the blank, which is then trimmed.
        QTest::newRow("blank at the cut")
            << QString(79, u'a') + " b" << ExportFormat::Text << QString(79, u'a') + ".txt";
    }
    void suggestedFileNames()
    {
        QFETCH(QString, title);
        QFETCH(ExportFormat, format);
        QFETCH(QString, expected);
        QCOMPARE(suggestedFileName(title, format), expected);
    }

    void ffmpegReadsEveryCue_data()
    {
        QTest::addColumn<ExportFormat>("format");
        // The codec id is carried as an int in the data column.
        QTest::addColumn<int>("codec");
        QTest::newRow("SRT") << ExportFormat::Srt << int(AV_CODEC_ID_SUBRIP);
        QTest::newRow("WebVTT") << ExportFormat::WebVtt << int(AV_CODEC_ID_WEBVTT);
    }
    void ffmpegReadsEveryCue()
    {
        QFETCH(ExportFormat, format);
        QFETCH(int, codec);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // suggestedFileName gives the file its format's extension.
        QFile file(folder.filePath(suggestedFileName("conversation", format)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text argument is empty; the subtitles come from the tokens alone.
        file.write(render(format, "conversation", "", conversation()));
        file.close();

        SubtitlePackets packets;
        readSubtitlePackets(file.fileName(), packets);
        // A QVERIFY failure inside the helper returns only from the helper, so the test stops here
        // before comparing values that were never set.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(int(packets.codec), codec);
        // There are four cues, as in conversation(). The first starts at 1234 and lasts 4500 ms,
        // fifteen words of 300 ms each.
        QCOMPARE(packets.count, 4);
        QCOMPARE(packets.firstStartMs, 1234);
        QCOMPARE(packets.firstDurationMs, 4500);
    }
};

QTEST_GUILESS_MAIN(TestTranscriptExport)
#include "tst_transcript_export.moc"
