#pragma once

#include "http_support.h"

#include <QIODevice>
#include <QJsonArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace localserver {

// A multipart/form-data body as the upload routes take it: text fields and at most one file.
struct MultipartForm
{
    Fields fields;
    QJsonArray parts; // name, filename and content type of every part, for the request log
    bool hasFile = false;
    QString fileName; // the name the client gave the file part
    qint64 fileSize = 0;
};

// Interprets the parts httplib's multipart reader hands over (a part's header, then its data in
// chunks): text parts become fields, the one file part streams into a device the caller opens.
// It holds no socket or server, so a fuzzer can drive it with any sequence of parts.
class MultipartFormCollector
{
public:
    // Text fields together may hold this much; only the file part may be large.
    static constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;
    // The upload forms have a handful of parts; each one seen is remembered for the log.
    static constexpr qsizetype kMaxParts = 64;

    using OpenFile = std::function<std::unique_ptr<QIODevice>()>;
    MultipartFormCollector(qint64 maxFileBytes, OpenFile openFile);

    // Both answer false to stop the reader; finish() then says why.
    bool beginPart(const std::string &name, const std::string &filename,
                   const std::string &contentType);
    bool append(const char *data, size_t length);
    // The form once the reader is done. Throws HttpError: 413 for a part over its limit, 400 for
    // a second file, too many parts or a body the reader could not finish, 500 when the file
    // cannot be stored.
    MultipartForm finish(bool readerCompleted);

    // What was seen so far, for logging a refused form.
    const QJsonArray &parts() const { return m_form.parts; }

private:
    bool reject(int status, const QString &message);
    void endTextPart();

    qint64 m_maxFileBytes;
    OpenFile m_openFile;
    MultipartForm m_form;
    std::unique_ptr<QIODevice> m_file;
    bool m_inFile = false;
    bool m_inText = false;
    QString m_textName;
    QByteArray m_textValue;
    qint64 m_textBytes = 0;
    std::optional<HttpError> m_rejection;
};

} // namespace localserver
