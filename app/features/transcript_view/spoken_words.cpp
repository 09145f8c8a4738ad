#include "spoken_words.h"

QList<SpokenWord> spokenWords(const QList<TokenItem> &tokens)
{
    QList<SpokenWord> result;
    bool atWordBoundary = true;
    for (const TokenItem &token : tokens) {
        const QString piece = token.text.simplified();
        if (piece.isEmpty()) {
            // Whitespace alone still separates the pieces around it; an empty piece is nothing.
            if (!token.text.isEmpty())
                atWordBoundary = true;
            continue;
        }
        if (atWordBoundary || token.text.front().isSpace()) {
            result.append(
                SpokenWord{piece, token.startMs, token.endMs, token.speaker, token.language});
        } else {
            result.last().text += piece;
            result.last().endMs = token.endMs;
        }
        atWordBoundary = token.text.back().isSpace();
    }
    return result;
}
