#include "keychain_settings_store.h"

#include "app_error.h"
#include "async_mutex.h"
#include "atomic_file.h"
#include "logging.h"

#include <QFile>
#include <QJsonDocument>

#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

constexpr char kItemKey[] = "settings";

enum class Mode { Unknown, Keychain, Fallback };

} // namespace

bool isSecretSettingKey(const QString &key)
{
    return key == QLatin1String("access_token");
}

struct KeychainSettingsStore::State
{
    QString service;
    QString fallbackFile;
    Mode mode = Mode::Unknown;
    QJsonObject values; // every key, secrets included
    AsyncMutex mutex;
    QObject jobParent; // keychain jobs die with the store
};

namespace {

struct KeychainResult
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Runs one keychain job to completion.
template <typename Job> QCoro::Task<KeychainResult> runJob(Job *job)
{
    job->setAutoDelete(false);
    std::unique_ptr<Job> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeychainResult result{job->error(), job->errorString(), {}};
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
        result.data = job->binaryData();
    co_return result;
}

QJsonObject preferencesOnly(const QJsonObject &values)
{
    QJsonObject prefs;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!isSecretSettingKey(it.key()))
            prefs.insert(it.key(), it.value());
    return prefs;
}

} // namespace

KeychainSettingsStore::KeychainSettingsStore(QString service, QString fallbackFile)
    : m_state(std::make_shared<State>())
{
    m_state->service = std::move(service);
    m_state->fallbackFile = std::move(fallbackFile);
}

KeychainSettingsStore::~KeychainSettingsStore() = default;

bool KeychainSettingsStore::usesFallback() const
{
    return m_state->mode == Mode::Fallback;
}

QCoro::Task<> KeychainSettingsStore::ensureLoaded(std::shared_ptr<State> state)
{
    if (state->mode != Mode::Unknown)
        co_return;

    auto *job = new QKeychain::ReadPasswordJob(state->service, &state->jobParent);
    job->setKey(QString::fromLatin1(kItemKey));
    const KeychainResult result = co_await runJob(job);

    if (result.error == QKeychain::NoError) {
        state->mode = Mode::Keychain;
        state->values = QJsonDocument::fromJson(result.data).object();
    } else if (result.error == QKeychain::EntryNotFound) {
        state->mode = Mode::Keychain;
    } else {
        // Without a Secret Service every job fails, and not always with the same code.
        state->mode = Mode::Fallback;
        qCWarning(lcSettings).noquote()
            << "⚠️ No keychain reachable (" + result.errorString +
                   "); preferences go to a private file, the sign-in lasts for this session only";
        QFile file(state->fallbackFile);
        if (file.open(QIODevice::ReadOnly))
            state->values = preferencesOnly(QJsonDocument::fromJson(file.readAll()).object());
    }
}

QCoro::Task<> KeychainSettingsStore::persist(std::shared_ptr<State> state)
{
    const QJsonObject snapshot = state->values;
    if (state->mode == Mode::Fallback) {
        const QByteArray json =
            QJsonDocument(preferencesOnly(snapshot)).toJson(QJsonDocument::Indented);
        QString error;
        if (!writeFileAtomically(state->fallbackFile, json,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
            throw AppError(QStringLiteral("Could not save settings: ") + error);
        co_return;
    }

    KeychainResult result;
    if (snapshot.isEmpty()) {
        auto *job = new QKeychain::DeletePasswordJob(state->service, &state->jobParent);
        job->setKey(QString::fromLatin1(kItemKey));
        result = co_await runJob(job);
        if (result.error == QKeychain::EntryNotFound)
            result.error = QKeychain::NoError;
    } else {
        auto *job = new QKeychain::WritePasswordJob(state->service, &state->jobParent);
        job->setKey(QString::fromLatin1(kItemKey));
        job->setBinaryData(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
        result = co_await runJob(job);
    }
    if (result.error != QKeychain::NoError)
        throw AppError(QStringLiteral("Could not save settings: ") + result.errorString);
}

QCoro::Task<std::optional<QString>> KeychainSettingsStore::read(QString key)
{
    auto state = m_state;
    const auto guard = co_await state->mutex.lock();
    co_await ensureLoaded(state);
    const QJsonValue value = state->values.value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> KeychainSettingsStore::mutate(std::function<void(QJsonObject &)> change)
{
    auto state = m_state;
    const auto guard = co_await state->mutex.lock();
    co_await ensureLoaded(state);
    const QJsonObject before = state->values;
    change(state->values);
    try {
        co_await persist(state);
    } catch (const AppError &) {
        state->values = before; // what is cached never runs ahead of what is stored
        throw;
    }
}

QCoro::Task<> KeychainSettingsStore::write(QString key, QString value)
{
    return mutate([key, value](QJsonObject &values) { values.insert(key, value); });
}

QCoro::Task<> KeychainSettingsStore::remove(QString key)
{
    return mutate([key](QJsonObject &values) { values.remove(key); });
}

QCoro::Task<> KeychainSettingsStore::removeAll()
{
    return mutate([](QJsonObject &values) { values = {}; });
}
