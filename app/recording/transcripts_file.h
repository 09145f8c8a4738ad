#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// One element of transcripts.json's top-level array: its text exactly as written and, when it
// can be read, the recording it holds.
struct VELLORA_APP_EXPORT StoredTranscript
{
    QByteArray text;
    std::optional<LocalTranscription> entry; // nullopt: kept verbatim, never lost
    QString problem;                         // why it cannot be read, when it cannot
};

// Reads the text of transcripts.json element by element, so an element the JSON parser cannot
// take (too deep, too large, not an entry) costs only itself. nullopt when the text is not a
// JSON array at all. Pure: no files, no log.
VELLORA_APP_EXPORT std::optional<QList<StoredTranscript>>
parseTranscriptsFile(QByteArrayView fileText);

// The file text for `elements`, each written as it is given.
VELLORA_APP_EXPORT QByteArray transcriptsFileText(const QList<QByteArray> &elements);
