#pragma once

#include "vellora_app_export.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <optional>

// Where things are in JSON text, for the places that must keep text as it was written: the member
// order of a speech token, and stored entries that are passed on verbatim. Values are located,
// not interpreted, at any depth of nesting; parse them with QJsonDocument.
namespace JsonSpans {

// The elements of a JSON array, as spans of the text; nullopt when `json` is not an array.
VELLORA_APP_EXPORT std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView json);

// The member names of a JSON object, in written order; nullopt when `json` is not an object.
VELLORA_APP_EXPORT std::optional<QStringList> objectKeys(QByteArrayView json);

// The span of one member's value in a JSON object; nullopt when absent or not an object.
VELLORA_APP_EXPORT std::optional<QByteArrayView> memberValue(QByteArrayView json,
                                                             const QString &key);

} // namespace JsonSpans
