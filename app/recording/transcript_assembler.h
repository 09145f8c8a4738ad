#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Turns the speech service's token messages into one transcript: final text with a speaker and
// language header wherever either changes ("S1 [EN]: "), followed by the non-final text that the
// next message replaces. Keeps every token, shifted by the continuation offset. Pure: no network,
// no timers, no signals.
class VELLORA_APP_EXPORT TranscriptAssembler
{
public:
    // What one message did.
    struct Update
    {
        bool changed = false; // the transcript is to be published again
        // Each new final token as sent, times shifted (missing times added last), in the
        // service's member order: the copy reported to the backend.
        QList<QByteArray> finalTokenCopies;
    };

    // Applies one text frame. Error messages and frames that are not JSON objects change nothing.
    Update apply(const QString &frame);

    QString text() const { return m_finalText + m_partialText; }
    const QString &finalText() const { return m_finalText; }
    bool hasNonFinalText() const { return !m_partialText.isEmpty(); }
    QList<TokenItem> allTokens() const { return m_finalTokens + m_partialTokens; }
    const QList<TokenItem> &finalTokens() const { return m_finalTokens; }

    // The header a final token of this speaker and language starts with ("" when unchanged).
    QString maybeInsertHeader(const std::optional<QString> &speaker,
                              const std::optional<QString> &language);

    // The end of a segment: the non-final text and tokens become final. Returns the tokens that
    // were not final yet; `textChanged` tells whether the transcript grew.
    QList<TokenItem> makeEverythingFinal(bool *textChanged = nullptr);
    // Before a continued segment: everything becomes final, and the new segment's times start
    // 100 ms after the last final token's end.
    void beginContinuation();
    // Forgets all text and tokens.
    void reset();

private:
    QString m_finalText;
    QString m_partialText;
    QList<TokenItem> m_finalTokens;
    QList<TokenItem> m_partialTokens;
    std::optional<QString> m_lastSpeaker;
    std::optional<QString> m_lastLanguage;
    qint64 m_timeOffsetMs = 0;
};
