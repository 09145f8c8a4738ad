#include "standard_codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace embedding::StandardCodec {
namespace {

enum Tag : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    List = 12,
    Map = 13,
};

enum Envelope : quint8 { SuccessEnvelope = 0, ErrorEnvelope = 1 };

// Nesting deeper than this is refused, so hostile bytes cannot exhaust the stack.
constexpr int kMaxDepth = 256;

class Writer
{
public:
    QByteArray bytes;

    void byte(quint8 b) { bytes.append(char(b)); }
    template <typename T> void little(T v)
    {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    // Sizes below 254 take one byte; 254 announces a uint16, 255 a uint32.
    void size(qsizetype n)
    {
        if (n < 0 || quint64(n) > std::numeric_limits<quint32>::max())
            throw CodecError("size out of range");
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xffff) {
            byte(254);
            little(quint16(n));
        } else {
            byte(255);
            little(quint32(n));
        }
    }
    void align(int to)
    {
        while (bytes.size() % to != 0)
            byte(0);
    }
    void string(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        size(utf8.size());
        bytes.append(utf8);
    }

    void value(const QVariant &v, int depth = 0)
    {
        if (depth > kMaxDepth)
            throw CodecError("value nested too deeply");
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            byte(Null);
            return;
        case QMetaType::Bool:
            byte(v.toBool() ? True : False);
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            byte(Int32);
            little(qint32(v.toInt()));
            return;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long: {
            const qint64 n = v.toLongLong();
            if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
                byte(Int32);
                little(qint32(n));
            } else {
                byte(Int64);
                little(n);
            }
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            byte(Float64);
            align(8);
            const double d = v.toDouble();
            quint64 raw;
            std::memcpy(&raw, &d, sizeof raw);
            little(raw);
            return;
        }
        case QMetaType::QString:
            byte(String);
            string(v.toString());
            return;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList list = v.toList();
            byte(List);
            size(list.size());
            for (const QVariant &item : list)
                value(item, depth + 1);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            byte(Map);
            size(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                byte(String);
                string(it.key());
                value(it.value(), depth + 1);
            }
            return;
        }
        default:
            throw CodecError(QStringLiteral("unsupported value type %1").arg(v.typeName()).toStdString());
        }
    }
};

class Reader
{
public:
    explicit Reader(const QByteArray &b) : bytes(b) {}

    bool atEnd() const { return pos == bytes.size(); }

    quint8 byte()
    {
        need(1);
        return quint8(bytes[pos++]);
    }
    template <typename T> T little()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, bytes.constData() + pos, sizeof v);
        pos += sizeof v;
        return qFromLittleEndian(v);
    }
    qsizetype size()
    {
        const quint8 b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return little<quint16>();
        return qsizetype(little<quint32>());
    }
    void align(int to)
    {
        const qsizetype pad = (to - pos % to) % to;
        need(pad);
        pos += pad;
    }
    QString string()
    {
        const qsizetype n = size();
        need(n);
        const QString s = QString::fromUtf8(bytes.constData() + pos, n);
        pos += n;
        return s;
    }

    QVariant value(int depth = 0)
    {
        if (depth > kMaxDepth)
            throw CodecError("value nested too deeply");
        const quint8 tag = byte();
        switch (tag) {
        case Null:
            return {};
        case True:
            return true;
        case False:
            return false;
        case Int32:
            return qint32(little<quint32>());
        case Int64:
            return qint64(little<quint64>());
        case Float64: {
            align(8);
            const quint64 raw = little<quint64>();
            double d;
            std::memcpy(&d, &raw, sizeof d);
            return d;
        }
        case String:
            return string();
        case List: {
            const qsizetype n = size();
            need(n); // every element takes at least one byte
            QVariantList list;
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case Map: {
            const qsizetype n = size();
            need(2 * n); // every entry takes at least two bytes
            QVariantMap map;
            for (qsizetype i = 0; i < n; ++i) {
                const QVariant key = value(depth + 1);
                if (key.typeId() != QMetaType::QString)
                    throw CodecError("map key is not a string");
                map.insert(key.toString(), value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError(QStringLiteral("unknown type tag %1").arg(tag).toStdString());
        }
    }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || n > bytes.size() - pos)
            throw CodecError("message truncated");
    }

    const QByteArray &bytes;
    qsizetype pos = 0;
};

} // namespace

QByteArray encodeValue(const QVariant &value)
{
    Writer w;
    w.value(value);
    return w.bytes;
}

QVariant decodeValue(const QByteArray &bytes)
{
    Reader r(bytes);
    QVariant v = r.value();
    if (!r.atEnd())
        throw CodecError("trailing bytes after value");
    return v;
}

QByteArray encodeMethodCall(const MethodCall &call)
{
    Writer w;
    w.value(call.method);
    w.value(call.arguments);
    return w.bytes;
}

MethodCall decodeMethodCall(const QByteArray &bytes)
{
    Reader r(bytes);
    const QVariant method = r.value();
    if (method.typeId() != QMetaType::QString)
        throw CodecError("method name is not a string");
    MethodCall call{method.toString(), r.value()};
    if (!r.atEnd())
        throw CodecError("trailing bytes after method call");
    return call;
}

QByteArray encodeResult(const MethodResult &result)
{
    Writer w;
    switch (result.kind) {
    case MethodResult::Kind::NotImplemented:
        break;
    case MethodResult::Kind::Success:
        w.byte(SuccessEnvelope);
        w.value(result.value);
        break;
    case MethodResult::Kind::Error:
        w.byte(ErrorEnvelope);
        w.value(result.errorCode);
        w.value(result.errorMessage.isNull() ? QVariant() : QVariant(result.errorMessage));
        w.value(result.errorDetails);
        break;
    }
    return w.bytes;
}

MethodResult decodeResult(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader r(bytes);
    const quint8 envelope = r.byte();
    MethodResult result;
    if (envelope == SuccessEnvelope) {
        result = MethodResult::success(r.value());
    } else if (envelope == ErrorEnvelope) {
        const QVariant code = r.value();
        const QVariant message = r.value();
        const QVariant details = r.value();
        if (code.typeId() != QMetaType::QString)
            throw CodecError("error code is not a string");
        if (message.isValid() && message.typeId() != QMetaType::QString)
            throw CodecError("error message is not a string");
        result = MethodResult::error(code.toString(), message.toString(), details);
    } else {
        throw CodecError("unknown reply envelope");
    }
    if (!r.atEnd())
        throw CodecError("trailing bytes after reply");
    return result;
}

} // namespace embedding::StandardCodec
