#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QList>
#include <QString>

#include <optional>

// One spoken word: the recogniser's pieces joined, from the first piece's start to the last
// piece's end, with the first piece's speaker and language.
struct VELLORA_APP_EXPORT SpokenWord
{
    QString text; // never empty, no leading, trailing or repeated whitespace, no line breaks
    qint64 startMs = 0;
    qint64 endMs = 0;
    std::optional<QString> speaker;
    std::optional<QString> language;

    bool operator==(const SpokenWord &) const = default;
};

// The tokens joined into words. A piece that begins with whitespace, or follows one that ends
// with it, starts a new word; a whitespace-only piece only separates words, an empty one is
// skipped.
VELLORA_APP_EXPORT QList<SpokenWord> spokenWords(const QList<TokenItem> &tokens);
