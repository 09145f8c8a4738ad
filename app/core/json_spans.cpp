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
        while (p < end && *p != '"') {
            if (*p == '\\' && end - p < 2)
                return false;
            p += (*p == '\\') ? 2 : 1;
        }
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
    // Skips one value of any kind; fills `span` with its text. Containers are walked with a list
    // of the closers still owed rather than by recursion, so nesting of any depth is located:
    // whether a parser can take the value is its own business.
    bool value(QByteArrayView *span = nullptr)
    {
        skipSpace();
        const char *start = p;
        QByteArray closers; // innermost last
        for (;;) {
            const Step step = beginValue(closers);
            if (step == Step::Failed)
                return false;
            if (step == Step::Opened)
                continue; // its first value comes next
            // A value ended: close what ends with it, up to the next element of a container.
            bool nextElement = false;
            while (!closers.isEmpty() && !nextElement) {
                if (take(',')) {
                    if (closers.back() == '}' && !(string() && take(':')))
                        return false;
                    nextElement = true;
                } else if (take(closers.back())) {
                    closers.chop(1);
                } else {
                    return false;
                }
            }
            if (!nextElement)
                break;
        }
        if (span)
            *span = QByteArrayView(start, p - start);
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    const char *p;
    const char *end;

private:
    enum class Step { Failed, Complete, Opened };

    static bool endsScalar(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // Reads a whole scalar or empty container (Complete), or the opening of a container up to
    // its first value, noting the closer it owes (Opened).
    Step beginValue(QByteArray &closers)
    {
        skipSpace();
        if (p >= end)
            return Step::Failed;
        if (*p == '{' || *p == '[') {
            const char closer = *p == '{' ? '}' : ']';
            ++p;
            if (take(closer))
                return Step::Complete;
            if (closer == '}' && !(string() && take(':')))
                return Step::Failed;
            closers.append(closer);
            return Step::Opened;
        }
        if (*p == '"')
            return string() ? Step::Complete : Step::Failed;
        const char *start = p;
        while (p < end && !endsScalar(*p))
            ++p;
        return p > start ? Step::Complete : Step::Failed;
    }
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
