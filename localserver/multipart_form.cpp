/*
 * Turns the part headers and data chunks from a multipart reader into a MultipartForm. beginPart
 * closes the previous text part and opens the next one. append sends each chunk either to the file
 * device or to the current text value. finish closes what is open and returns the form or throws.
 * A breached limit is recorded as one HttpError and signalled by returning false, so the reader
 * stops and finish raises the error afterwards; a recorded rejection takes precedence over a
 * reader that did not complete.
 */
#include "multipart_form.h"

namespace localserver {

MultipartFormCollector::MultipartFormCollector(qint64 maxFileBytes, OpenFile openFile)
    : m_maxFileBytes(maxFileBytes), m_openFile(std::move(openFile))
{
}

// Overwrites any earlier rejection and returns false, so callers can return its result straight to
// the reader.
bool MultipartFormCollector::reject(int status, const QString &message)
{
    m_rejection = HttpError(status, message);
    return false;
}

// A text part's value is complete only when the next part begins or the form ends, so the field is
// appended here. Its bytes are decoded as UTF-8 only then, so a character split across chunks is
// not broken.
void MultipartFormCollector::endTextPart()
{
    if (m_inText)
        m_form.fields.append({m_textName, QString::fromUtf8(m_textValue)});
    m_inText = false;
    m_textValue.clear();
}

bool MultipartFormCollector::beginPart(const std::string &name, const std::string &filename,
                                       const std::string &contentType)
{
    endTextPart();
    // The limit is checked before the part is recorded, so at most kMaxParts entries reach the log
    // and part 65 is refused.
    if (m_form.parts.size() == kMaxParts)
        return reject(400, QStringLiteral("more than %1 parts").arg(kMaxParts));
    m_form.parts.append(QJsonObject{{"name", QString::fromStdString(name)},
                                    {"filename", QString::fromStdString(filename)},
                                    {"contentType", QString::fromStdString(contentType)}});
    // A part with a non-empty filename is the file; one without a filename is a text field.
    m_inFile = !filename.empty();
    if (!m_inFile) {
        m_inText = true;
        m_textName = QString::fromStdString(name);
        return true;
    }
    if (m_form.hasFile)
        return reject(400, QStringLiteral("only one file part is accepted"));
    m_form.hasFile = true;
    m_form.fileName = QString::fromStdString(filename);
    m_file = m_openFile();
    if (!m_file || !m_file->isOpen())
        return reject(500, QStringLiteral("cannot store the upload"));
    return true;
}

bool MultipartFormCollector::append(const char *data, size_t length)
{
    if (m_inFile) {
        // The size grows before the write, so the chunk that crosses maxFileBytes is refused
        // without being written.
        m_form.fileSize += qint64(length);
        if (m_form.fileSize > m_maxFileBytes)
            return reject(413, QStringLiteral("file larger than %1 bytes").arg(m_maxFileBytes));
        if (m_file->write(data, qint64(length)) != qint64(length))
            return reject(500, QStringLiteral("cannot store the upload"));
        return true;
    }
    // The count runs across all text parts together, not per field.
    m_textBytes += qint64(length);
    if (m_textBytes > kMaxTextBytes)
        return reject(413, QStringLiteral("form fields larger than %1 bytes").arg(kMaxTextBytes));
    m_textValue.append(data, qsizetype(length));
    return true;
}

MultipartForm MultipartFormCollector::finish(bool readerCompleted)
{
    endTextPart();
    // The device is closed even when the form was rejected, before the error is thrown.
    if (m_file)
        m_file->close();
    if (m_rejection)
        throw *m_rejection;
    if (!readerCompleted)
        throw HttpError(400, QStringLiteral("malformed multipart body"));
    return m_form;
}

} // namespace localserver
