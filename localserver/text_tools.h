#pragma once

#include <QString>

#include <optional>

namespace localserver::text_tools {
// Capital letters at sentence starts, single spaces, no space before punctuation, a full stop at
// the end.
QString fixGrammar(const QString &text);
// The highest-scoring sentences (by how often their words occur in the text), in text order.
QString summarize(const QString &text, int sentences = 3);
QString bulletPoints(const QString &text);
QString todoList(const QString &text);
// A short title: the first few meaningful words, capitalised.
QString title(const QString &text);
// Through apertium; nullopt when the language pair is not installed or translation failed.
std::optional<QString> translate(const QString &text, const QString &from, const QString &to);
} // namespace localserver::text_tools
