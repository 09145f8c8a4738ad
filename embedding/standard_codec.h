#pragma once

#include "embedding_export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

// The standard codec carried over method channels. Values are QVariants of these kinds only:
// null (invalid QVariant or nullptr), bool, int32, int64, double, QString, QVariantList and
// QVariantMap (string keys), nested freely. Everything crosses by value.
namespace embedding {

class EMBEDDING_EXPORT CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall
{
    QString method;
    QVariant arguments;
};

// One reply to a method call: a success value, an error, or "not implemented".
struct MethodResult
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;      // the success value
    QString errorCode;   // for errors
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value = {}) { return {Kind::Success, std::move(value), {}, {}, {}}; }
    static MethodResult error(QString code, QString message, QVariant details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::Success; }
};

namespace StandardCodec {
// Message level: one value. Throws CodecError on values of other kinds or malformed bytes.
EMBEDDING_EXPORT QByteArray encodeValue(const QVariant &value);
EMBEDDING_EXPORT QVariant decodeValue(const QByteArray &bytes);

// Method level: calls and reply envelopes. An empty reply means "not implemented".
EMBEDDING_EXPORT QByteArray encodeMethodCall(const MethodCall &call);
EMBEDDING_EXPORT MethodCall decodeMethodCall(const QByteArray &bytes);
EMBEDDING_EXPORT QByteArray encodeResult(const MethodResult &result);
EMBEDDING_EXPORT MethodResult decodeResult(const QByteArray &bytes);
} // namespace StandardCodec

} // namespace embedding
