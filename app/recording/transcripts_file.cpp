/*
 * Reads transcripts.json one top-level element at a time. JsonSpans::arrayElements cuts the text
 * into element spans, and readElement parses each span on its own, recording either the entry or
 * why it failed. transcriptsFileText joins element texts back into a file without reparsing them.
 */
#include "transcripts_file.h"

#include "app_error.h"
#include "json_spans.h"

#include <QJsonDocument>

namespace {

StoredTranscript readElement(QByteArrayView span)
{
    // The raw text is kept in every outcome, so an element that fails can be written back
    // unchanged.
    StoredTranscript element;
    element.text = span.toByteArray();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(element.text, &error);
    if (error.error != QJsonParseError::NoError) {
        element.problem = error.errorString();
    } else if (!doc.isObject()) {
        element.problem = QStringLiteral("not an object");
    } else {
        try {
            element.entry = LocalTranscription::fromJson(doc.object());
        } catch (const AppError &e) {
            element.problem = e.message();
        }
    }
    return element;
}

} // namespace

std::optional<QList<StoredTranscript>> parseTranscriptsFile(QByteArrayView fileText)
{
    const auto spans = JsonSpans::arrayElements(fileText);
    if (!spans)
        return std::nullopt;
    QList<StoredTranscript> elements;
    elements.reserve(spans->size());
    for (const QByteArrayView span : *spans)
        elements.append(readElement(span));
    return elements;
}

QByteArray transcriptsFileText(const QList<QByteArray> &elements)
{
    // Elements are joined by commas with no spacing: "a" and "b" give "[a,b]", and an empty list
    // gives "[]".
    QByteArray text("[");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text.append(',');
        text.append(elements[i]);
    }
    text.append(']');
    return text;
}
