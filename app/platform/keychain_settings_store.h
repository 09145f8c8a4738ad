#pragma once

#include "settings_store.h"

#include <QJsonObject>

#include <functional>
#include <memory>

// The settings store of a signed-in desktop: one Secret Service item holds every key as one JSON
// object. When no Secret Service answers, preferences go to a 0600 file in the user's config
// dir and secrets stay in memory for this session only (one warning in the log).
//
// A removal reaches both places, so a sign-out never comes back: with the keychain it also
// clears the keys from the fallback file (left there by a run without one); without it (or when
// the keychain refuses the change) it is noted in a 0600 file beside the fallback file and
// applied to the keychain item the next time one is reached. The item takes it with the next
// change it accepts, and the note goes then: a key written since is never removed by it.
//
// All keys are cached after the first load. Operations run one at a time; a write or delete
// completes once the whole new state is stored.
class VELLORA_APP_EXPORT KeychainSettingsStore : public SettingsStore
{
public:
    // `service` names the keychain item; `fallbackFile` is where preferences go without one.
    KeychainSettingsStore(QString service, QString fallbackFile);
    ~KeychainSettingsStore() override;

    // Where removals wait for the keychain: beside `fallbackFile`.
    static QString pendingRemovalsFile(const QString &fallbackFile);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    // True once the store found no Secret Service and uses its fallback.
    bool usesFallback() const;

private:
    struct State;
    struct Removal;
    static QCoro::Task<> ensureLoaded(std::shared_ptr<State> state);
    static QCoro::Task<> applyPendingRemovals(std::shared_ptr<State> state);
    static QCoro::Task<> persist(std::shared_ptr<State> state);
    QCoro::Task<> mutate(Removal removal, std::function<void(QJsonObject &)> change);

    std::shared_ptr<State> m_state;
};
