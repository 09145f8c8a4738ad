#pragma once

#include "spoken_words.h"
#include "transcripts.h"
#include "vellora_app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A transcript saved as a file another program opens: the text alone, the text with timestamps,
// subtitles (SRT, WebVTT) or JSON with word timings. Everything but the plain text is built from
// the recogniser's tokens, so a transcript stored without tokens only offers plain text.
namespace transcript_export {

enum class ExportFormat { Text, TimestampedText, Srt, WebVtt, Json };

// The menu label: "Subtitles (.srt)", ...
VELLORA_APP_EXPORT QString label(ExportFormat format);
// The file extension without its dot: "srt", ...
VELLORA_APP_EXPORT QString extension(ExportFormat format);
// Whether the format is built from word timings rather than from the display text.
VELLORA_APP_EXPORT bool needsTimings(ExportFormat format);
// The formats this transcript can be saved as, in menu order: all of them when its tokens hold at
// least one word, else Text alone.
VELLORA_APP_EXPORT QList<ExportFormat> availableFormats(const QList<TokenItem> &tokens);

// A file name for the title with the format's extension: characters that are unsafe in file
// names become blanks or are dropped, blanks collapse, leading and trailing dots and blanks go,
// and long titles are cut at a character boundary; "transcript" when nothing is left.
VELLORA_APP_EXPORT QString suggestedFileName(const QString &title, ExportFormat format);

// The whole file in UTF-8. Text is `text` as given, ending in a newline; the other formats come
// from `tokens`, and JSON also carries `title` and `text`. A timed format without words gives a
// file with no cues.
VELLORA_APP_EXPORT QByteArray render(ExportFormat format, const QString &title, const QString &text,
                                     const QList<TokenItem> &tokens);

} // namespace transcript_export
