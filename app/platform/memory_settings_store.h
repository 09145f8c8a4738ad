#pragma once

#include "settings_store.h"

#include <QHash>

// Keeps everything in memory for the life of the object: tests, and the secrets of a session
// whose keychain is unreachable.
class VELLORA_APP_EXPORT MemorySettingsStore : public SettingsStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    // Everything held, at once.
    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};
