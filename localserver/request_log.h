#pragma once

#include <QJsonObject>
#include <QString>

#include <string>

namespace localserver {

// Whether a header, parameter, form field or JSON member by this name carries a credential:
// tokens, keys, passwords, secrets, authorization codes and verifiers, cookies. Decided by the
// name alone ("tokens[0].token" by its last part), never by guessing from the value.
bool isSecretName(const QString &name);

// A header value as the request log keeps it: a credential header keeps only its scheme.
QString loggedHeaderValue(const std::string &name, const std::string &value);

// A request log entry as the control API shows it: the value of every secret query parameter,
// form field, JSON member (at any depth) and multipart field replaced by "[redacted]". A body
// that is neither JSON nor a form is shown by its size only, since its secrets cannot be told
// apart.
QJsonObject redactedLogEntry(const QJsonObject &entry);

} // namespace localserver
