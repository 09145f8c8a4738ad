/*
 * Keeps every key in a QHash for the life of the object; each operation finishes at once, with
 * nothing stored outside memory.
 */
#include "memory_settings_store.h"

QCoro::Task<std::optional<QString>> MemorySettingsStore::read(QString key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySettingsStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySettingsStore::remove(QString key)
{
    // Removing a key that is not held changes nothing.
    m_values.remove(key);
    co_return;
}

QCoro::Task<> MemorySettingsStore::removeAll()
{
    m_values.clear();
    co_return;
}
