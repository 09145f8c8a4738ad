#pragma once

#include "vellora_app_export.h"

#include <QString>

#include <exception>

// The failure every operation of the App raises. Screens show their own prefix followed by
// description(), which reads "Exception: " + message.
class VELLORA_APP_EXPORT AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    QString description() const { return QStringLiteral("Exception: ") + m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
