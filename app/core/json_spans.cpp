#include "json_spans.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonSpans {

namespace {

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : p(text.data()), end(text.data() + text.size()) {}

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool at(char c)
    {
        skipSpace();
        return p < end && *p == c;
    }
    bool take(char c)
    {
        if (!at(c))
            return false;
        ++p;
        return true;
    }
    // Skips one string; its text (escapes undone) goes to `out` when asked for.
    bool string(QString *out = nullptr)
    {
        skipSpace();
        if (p >= end || *p != '"')
            return false;
        const char *start = p++;
        while (p < end && *p != '"')
            p += (*p == '\\') ? 2 : 1;
        if (p >= end)
            return false;
        ++p;
        if (out) {
            // Decoding through the JSON parser handles every escape the same way as values.
            const QByteArray wrapped = "[" + QByteArray(start, p - start) + "]";
            *out = QJsonDocument::fromJson(wrapped).array().at(0).toString();
        }
        return true;
    }
    // Skips one value of any kind; fills `span` with its text.
    bool value(QByteArrayView *span = nullptr, int depth = 0)
    {
        if (depth > 512)
            return false;
        skipSpace();
        const char *start = p;
        if (p >= end)
            return false;
        bool ok = true;
        if (*p == '"') {
            ok = string();
        } else if (*p == '{') {
            ++p;
            if (!take('}')) {
                do {
                    ok = string() && take(':') && value(nullptr, depth + 1);
                } while (ok && take(','));
                ok = ok && take('}');
            }
        } else if (*p == '[') {
            ++p;
            if (!take(']')) {
                do {
                    ok = value(nullptr, depth + 1);
                } while (ok && take(','));
                ok = ok && take(']');
            }
        } else {
            while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n' &&
                   *p != '\r' && *p != '\t')
                ++p;
            ok = p > start;
        }
        if (ok && span)
            *span = QByteArrayView(start, p - start);
        return ok;
    }
    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    const char *p;
    const char *end;
};

// Visits each member of an object: name and value span. Returns false when not an object.
template <typename Visit> bool members(QByteArrayView json, Visit visit)
{
    Scanner s(json);
    if (!s.take('{'))
        return false;
    if (s.take('}'))
        return s.atEnd();
    do {
        QString key;
        QByteArrayView span;
        if (!s.string(&key) || !s.take(':') || !s.value(&span))
            return false;
        visit(key, span);
    } while (s.take(','));
    return s.take('}') && s.atEnd();
}

} // namespace

std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView json)
{
    Scanner s(json);
    if (!s.take('['))
        return std::nullopt;
    QList<QByteArrayView> elements;
    if (s.take(']'))
        return s.atEnd() ? std::optional(elements) : std::nullopt;
    do {
        QByteArrayView span;
        if (!s.value(&span))
            return std::nullopt;
        elements.append(span);
    } while (s.take(','));
    if (!s.take(']') || !s.atEnd())
        return std::nullopt;
    return elements;
}

std::optional<QStringList> objectKeys(QByteArrayView json)
{
    QStringList keys;
    if (!members(json, [&keys](const QString &key, QByteArrayView) { keys << key; }))
        return std::nullopt;
    return keys;
}

std::optional<QByteArrayView> memberValue(QByteArrayView json, const QString &key)
{
    std::optional<QByteArrayView> found;
    if (!members(json, [&](const QString &name, QByteArrayView span) {
            if (name == key && !found)
                found = span;
        }))
        return std::nullopt;
    return found;
}

} // namespace JsonSpans
