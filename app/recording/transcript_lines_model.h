#pragma once

#include "vellora_app_export.h"

#include <QAbstractListModel>
#include <QColor>
#include <QRegularExpression>
#include <QtQml/qqmlregistration.h>

// The transcript as the transcribe page shows it: one row per line, either a gap (an empty line),
// a plain line, or a styled line whose header "S1 [EN]:" becomes a speaker and a language chip.
//
// The transcript is published whole on every message, but only its end changes: setText finds
// the first line that differs and updates the rows from there on, so a long recording costs no
// more per message than a short one.
class VELLORA_APP_EXPORT TranscriptLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
public:
    // What a row is: an empty line, a line without a header, or a line whose header became chips.
    enum Kind { Gap, Plain, Styled };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        TextRole,
        SpeakerRole,
        LanguageRole,
        SpeakerColorRole,
        LanguageLabelRole
    };

    using QAbstractListModel::QAbstractListModel;

    Q_INVOKABLE void setText(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The header pattern: speaker label, language label, body.
    static const QRegularExpression &linePattern();

private:
    struct Line
    {
        Kind kind;
        QString text;
        QString speaker;
        QString language;
    };
    static Line parse(QStringView raw);

    QString m_text;
    QList<qsizetype> m_lineStarts; // where each line of m_text begins
    QList<Line> m_lines;
};

// The colour of a speaker label by its number modulo 5.
VELLORA_APP_EXPORT QColor speakerColor(const QString &label);
// The transcript as shared: headers reduced to the markers that are on ("S1 [EN] Hello").
VELLORA_APP_EXPORT QString filteredTranscriptForShare(const QString &transcript,
                                                       bool speakerMarkers, bool languageMarkers);
// "mailto:?body=" + the text encoded as a URI component.
VELLORA_APP_EXPORT QString emailAddressFor(const QString &body);
