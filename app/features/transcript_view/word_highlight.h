#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"
#include "word_timeline.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The word being heard, as a range of the text shown, while the recording plays. It applies only
// while the text shown is the one the words were found in (not an AI result), and only moves
// when the word does, so a screen redraws one highlight per word, not per position update.
class VELLORA_APP_EXPORT WordHighlight : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Whether the text shown has word timings: playback highlights and words can be played.
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // The highlighted word's characters, [start, end); -1 for none.
    Q_PROPERTY(int start READ start NOTIFY wordChanged)
    Q_PROPERTY(int end READ end NOTIFY wordChanged)
public:
    using QObject::QObject;

    // The text the words stand in, and the tokens that time them.
    void setTimedText(const QString &text, const QList<TokenItem> &tokens);
    // What the view shows now.
    void setShownText(const QString &text);
    void follow(qint64 positionMs);

    bool isActive() const { return m_active; }
    int start() const { return m_word < 0 ? -1 : m_timeline.at(m_word).textStart; }
    int end() const { return m_word < 0 ? -1 : m_timeline.at(m_word).textEnd; }
    // Where the word at (or just before) `textPosition` begins in the recording.
    std::optional<qint64> startOfWordAt(int textPosition) const;

signals:
    void activeChanged();
    void wordChanged();

private:
    void setActive(bool active);
    void setWord(int word);

    WordTimeline m_timeline;
    QString m_timedText;
    bool m_active = false;
    int m_word = -1;
    qint64 m_positionMs = -1; // nothing heard yet
};
