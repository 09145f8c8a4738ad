#include "keychain_settings_store.h"

#include "app_error.h"
#include "async_mutex.h"
#include "atomic_file.h"
#include "logging.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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

std::optional<QJsonObject> readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writePrivateJsonFile(const QString &path, const QJsonObject &json, QString *error)
{
    return writeFileAtomically(path, QJsonDocument(json).toJson(QJsonDocument::Indented),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner, error);
}

} // namespace

// Keys to remove: the named ones, or every key.
struct KeychainSettingsStore::Removal
{
    bool all = false;
    QStringList keys;

    void applyTo(QJsonObject &values) const
    {
        if (all)
            values = QJsonObject();
        for (const QString &key : keys)
            values.remove(key);
    }

    bool isEmpty() const { return !all && keys.isEmpty(); }

    void add(const Removal &other)
    {
        all = all || other.all;
        for (const QString &key : other.keys)
            if (!keys.contains(key))
                keys.append(key);
    }

    QJsonObject toJson() const
    {
        return {{"all", all}, {"keys", QJsonArray::fromStringList(keys)}};
    }

    static Removal fromJson(const QJsonObject &json)
    {
        Removal removal;
        removal.all = json.value(QLatin1String("all")).toBool();
        for (const QJsonValue &key : json.value(QLatin1String("keys")).toArray())
            if (key.isString())
                removal.keys.append(key.toString());
        return removal;
    }

    // Notes it in `pendingFile` for the keychain item, added to what is noted there already.
    void noteIn(const QString &pendingFile) const
    {
        Removal noted = *this;
        if (const auto earlier = readJsonFile(pendingFile))
            noted.add(fromJson(*earlier));
        noted.writeTo(pendingFile);
    }

    void writeTo(const QString &pendingFile) const
    {
        QString error;
        if (!writePrivateJsonFile(pendingFile, toJson(), &error))
            qCWarning(lcSettings).noquote()
                << "⚠️ Could not note a removal for the keychain: " + error;
    }

    // Applies it to the fallback file, when there is one: it holds no secret, but a run without
    // a keychain may have left the rest of a sign-in there.
    void applyToFile(const QString &fallbackFile) const
    {
        std::optional<QJsonObject> values = readJsonFile(fallbackFile);
        if (!values)
            return;
        applyTo(*values);
        QString error;
        if (!writePrivateJsonFile(fallbackFile, *values, &error))
            qCWarning(lcSettings).noquote()
                << "⚠️ Could not update " + fallbackFile + ": " + error;
    }
};

struct KeychainSettingsStore::State
{
    QString service;
    QString fallbackFile;
    QString pendingRemovalsFile;
    Mode mode = Mode::Unknown;
    QJsonObject values; // every key, secrets included
    // With the keychain: what the note asks of the item and the item does not show yet. It goes
    // with the next change the item takes, so the note never outlives that change.
    std::optional<Removal> owedRemovals;
    AsyncMutex mutex;
    QObject jobParent; // keychain jobs die with the store
};

KeychainSettingsStore::KeychainSettingsStore(QString service, QString fallbackFile)
    : m_state(std::make_shared<State>())
{
    m_state->service = std::move(service);
    m_state->pendingRemovalsFile = pendingRemovalsFile(fallbackFile);
    m_state->fallbackFile = std::move(fallbackFile);
}

QString KeychainSettingsStore::pendingRemovalsFile(const QString &fallbackFile)
{
    return QFileInfo(fallbackFile).path() + QStringLiteral("/keychain-removals.json");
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
        co_await applyPendingRemovals(state);
    } else if (result.error == QKeychain::EntryNotFound) {
        state->mode = Mode::Keychain;
        QFile::remove(state->pendingRemovalsFile); // nothing left to remove them from
    } else {
        // Without a Secret Service every job fails, and not always with the same code.
        state->mode = Mode::Fallback;
        qCWarning(lcSettings).noquote()
            << "⚠️ No keychain reachable (" + result.errorString +
                   "); preferences go to a private file, the sign-in lasts for this session only";
        state->values = preferencesOnly(readJsonFile(state->fallbackFile).value_or(QJsonObject()));
    }
}

QCoro::Task<> KeychainSettingsStore::applyPendingRemovals(std::shared_ptr<State> state)
{
    const std::optional<QJsonObject> noted = readJsonFile(state->pendingRemovalsFile);
    if (!noted)
        co_return;
    state->owedRemovals = Removal::fromJson(*noted);
    // What was removed stays removed in this session even if the keychain refuses it again; the
    // note then waits for the next change the keychain takes.
    state->owedRemovals->applyTo(state->values);
    try {
        co_await persist(state);
    } catch (const AppError &e) {
        qCWarning(lcSettings).noquote() << "⚠️ " + e.message();
    }
}

QCoro::Task<> KeychainSettingsStore::persist(std::shared_ptr<State> state)
{
    if (state->mode == Mode::Fallback) {
        QString error;
        if (!writePrivateJsonFile(state->fallbackFile, preferencesOnly(state->values), &error))
            throw AppError(QStringLiteral("Could not save settings: ") + error);
        co_return;
    }

    const QJsonObject snapshot = state->values;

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
    // The item now has what was owed (every caller applies it first): the note has done its work.
    if (state->owedRemovals) {
        state->owedRemovals.reset();
        if (!QFile::remove(state->pendingRemovalsFile) && QFile::exists(state->pendingRemovalsFile))
            qCWarning(lcSettings).noquote() << "⚠️ Could not delete " +
                                                   state->pendingRemovalsFile +
                                                   "; the next start may remove keys written since";
    }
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

QCoro::Task<> KeychainSettingsStore::mutate(Removal removal,
                                            std::function<void(QJsonObject &)> change)
{
    auto state = m_state;
    const auto guard = co_await state->mutex.lock();
    co_await ensureLoaded(state);
    const QJsonObject before = state->values;
    // Owed removals come before this change, in whatever the item is given next: the note can
    // only go once they are in, and left behind it would undo what is written now.
    if (state->owedRemovals)
        state->owedRemovals->applyTo(state->values);
    removal.applyTo(state->values);
    if (change)
        change(state->values);
    try {
        co_await persist(state);
    } catch (const AppError &) {
        state->values = before; // what is cached never runs ahead of what is stored
        if (state->mode == Mode::Keychain && !removal.isEmpty()) {
            // Owed from now on, and noted for a later run in case this one never gets it in.
            Removal owed = state->owedRemovals.value_or(Removal());
            owed.add(removal);
            owed.writeTo(state->pendingRemovalsFile);
            state->owedRemovals = std::move(owed);
        }
        throw;
    }
    if (removal.isEmpty())
        co_return;
    // The place not in use may hold the keys from an earlier run.
    if (state->mode == Mode::Fallback)
        removal.noteIn(state->pendingRemovalsFile);
    else
        removal.applyToFile(state->fallbackFile);
}

QCoro::Task<> KeychainSettingsStore::write(QString key, QString value)
{
    return mutate(Removal(), [key, value](QJsonObject &values) { values.insert(key, value); });
}

QCoro::Task<> KeychainSettingsStore::remove(QString key)
{
    return mutate(Removal{false, {key}}, {});
}

QCoro::Task<> KeychainSettingsStore::removeAll()
{
    return mutate(Removal{true, {}}, {});
}
