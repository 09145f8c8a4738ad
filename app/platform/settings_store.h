#pragma once

#include "vellora_app_export.h"

#include <QString>

#include <optional>
#include <qcorotask.h>

// The key-value store of strings that holds the user's preferences and sign-in. Each operation
// completes later on the event loop; failures raise AppError.
class VELLORA_APP_EXPORT SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<> removeAll() = 0;
};

// Keys whose values are secrets: never written in the clear.
VELLORA_APP_EXPORT bool isSecretSettingKey(const QString &key);
