#pragma once

#include "library_rows.h"
#include "vellora_app_export.h"

#include <QString>

// What the transcript view reads from a library row: the title, the text, and the backend's
// processing state of its record.
namespace transcript_view {

// The record's first transcription is there and not yet done (its status is not the number 1).
VELLORA_APP_EXPORT bool isRemotePending(const library::TranscriptListItem &item);
// The backend gave up on the record (status "error").
VELLORA_APP_EXPORT bool isRemoteFailed(const library::TranscriptListItem &item);
// The text as loaded: the record's first transcription, else the local transcript; empty while
// the record is still being processed.
VELLORA_APP_EXPORT QString initialText(const library::TranscriptListItem &item);
// The local name, else the record's fileName, else "HH:mm — first five words", else
// "HH:mm — Audio file".
VELLORA_APP_EXPORT QString displayTitle(const library::TranscriptListItem &item);
// The first transcription of the record that belongs to the row `id` in a full record's
// `transcriptions`, or null: the one whose sonioxID or liveTokenID is `id`; for a row named by
// the record's own recordID (an upload), its first transcription.
VELLORA_APP_EXPORT QJsonObject transcriptionOf(const QJsonObject &record, const QString &id);
// The recogniser's tokens with their times: the local entry's, else those the record's first
// transcription carries; none when they cannot all be read.
VELLORA_APP_EXPORT QList<TokenItem> timedTokens(const library::TranscriptListItem &item);

} // namespace transcript_view
