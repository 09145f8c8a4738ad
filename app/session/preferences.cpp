/*
 * Keeps the user's preferences in memory over a SettingsStore. load() reads every key once through
 * readAll and then announces them all. Setters change the field and emit at once, then hand the
 * write to a background task that only logs failures. The sign-in keys are read, written and
 * cleared as a group. Whenever an await has to finish before members change, a QPointer checks
 * that the object still exists.
 */
#include "preferences.h"

#include "app_context.h"
#include "logging.h"
#include "next_signal.h"
#include "ordered_json.h"
#include "settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace key {
// Values are stored under these exact strings, so renaming one leaves earlier stored values
// unread.
const QString themeMode = QStringLiteral("theme_mode");
const QString showSpeakerMarkers = QStringLiteral("show_speaker_markers");
const QString showLanguageMarkers = QStringLiteral("show_language_markers");
const QString autoSaveTranscript = QStringLiteral("auto_save_transcript");
const QString displayFontSize = QStringLiteral("display_font_size");
const QString selectedLanguageCodes = QStringLiteral("selected_language_codes");
const QString translationLanguageA = QStringLiteral("tw_langA");
const QString translationLanguageB = QStringLiteral("tw_langB");
const QString userContext = QStringLiteral("user_context");
const QString accessToken = QStringLiteral("access_token");
const QString userSub = QStringLiteral("user_sub");
const QString userName = QStringLiteral("user_name");
const QString userEmail = QStringLiteral("user_email");
} // namespace key

namespace {
// readAll compares against exactly "true", so flags must be written in this spelling.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Codes in their first order, without repeats; values that are not strings as their JSON text.
std::optional<QStringList> parseCodes(const QString &stored)
{
    // Text that is not a JSON array yields nullopt, and readAll turns that into an empty list. For
    // example, ["en","de","en"] gives ["en","de"].
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList codes;
    for (const QJsonValue &code : doc.array()) {
        const QString text = code.isString()
                                 ? code.toString()
                                 : QString::fromUtf8(OrderedJsonObject::valueToJson(code));
        if (!codes.contains(text))
            codes.append(text);
    }
    return codes;
}
} // namespace

// Only a reference to the store is held, so the store must outlive this object.
Preferences::Preferences(SettingsStore &store, QObject *parent) : QObject(parent), m_store(store) {}

Preferences *Preferences::create(QQmlEngine *engine, QJSEngine *)
{
    return AppContext::singleton(engine, &AppContext::preferences);
}

QCoro::Task<> Preferences::load()
{
    // m_loading is set before the first await. A second call made while the reads are running
    // therefore waits for the loadedChanged that readAll emits, instead of reading again.
    if (m_loaded)
        co_return;
    if (m_loading) {
        co_await nextSignal(this, &Preferences::loadedChanged);
        co_return;
    }
    m_loading = true;
    co_await readAll();
}

QCoro::Task<> Preferences::readAll()
{
    // The reads suspend, and the object may be destroyed meanwhile. self is checked before any
    // member is touched.
    QPointer<Preferences> self(this);
    try {
        // Keys are read one after another. If any read throws, no field is assigned and every
        // preference keeps its default, but loading still completes.
        const auto theme = co_await m_store.read(key::themeMode);
        const auto speakers = co_await m_store.read(key::showSpeakerMarkers);
        const auto languages = co_await m_store.read(key::showLanguageMarkers);
        const auto autoSave = co_await m_store.read(key::autoSaveTranscript);
        const auto fontSize = co_await m_store.read(key::displayFontSize);
        const auto codes = co_await m_store.read(key::selectedLanguageCodes);
        const auto languageA = co_await m_store.read(key::translationLanguageA);
        const auto languageB = co_await m_store.read(key::translationLanguageB);
        if (!self)
            co_return;
        m_themeMode = theme.value_or(QString());
        m_showSpeakerMarkers = speakers == QStringLiteral("true");
        m_showLanguageMarkers = languages == QStringLiteral("true");
        // An absent key means true. "true" means true, and any other stored text, such as "false"
        // or "yes", means false.
        m_autoSaveTranscript = !autoSave || *autoSave == QLatin1String("true");
        // An absent key leaves the current value. "18.0" gives 18.0, while "abc" gives nullopt.
        if (fontSize) {
            bool ok = false;
            const double size = fontSize->toDouble(&ok);
            m_displayFontSize = ok ? std::optional(size) : std::nullopt;
        }
        if (codes)
            m_selectedLanguageCodes = parseCodes(*codes).value_or(QStringList());
        m_translationLanguageA = languageA;
        m_translationLanguageB = languageB;
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not read the settings:" << e.what();
    }
    if (!self)
        co_return;
    m_loading = false;
    m_loaded = true;
    // Only the properties with notify signals are announced. The font size and translation
    // languages have none.
    announceAll();
    emit loadedChanged();
}

void Preferences::announceAll()
{
    emit themeModeChanged();
    emit showSpeakerMarkersChanged();
    emit showLanguageMarkersChanged();
    emit autoSaveTranscriptChanged();
    emit selectedLanguageCodesChanged();
}

// A throw from the store propagates before any field is reset, so memory is left unchanged. The
// defaults set here match the member initializers.
QCoro::Task<> Preferences::removeAll()
{
    QPointer<Preferences> self(this);
    co_await m_store.removeAll();
    if (!self)
        co_return;
    m_themeMode.clear();
    m_showSpeakerMarkers = false;
    m_showLanguageMarkers = false;
    m_autoSaveTranscript = true;
    m_displayFontSize.reset();
    m_selectedLanguageCodes.clear();
    m_translationLanguageA.reset();
    m_translationLanguageB.reset();
    announceAll();
}

void Preferences::store(const QString &key, const QString &value)
{
    // The coroutine takes key and value by value so its frame owns copies after store() returns.
    // The returned task is discarded, so callers never see a failure.
    auto write = [](SettingsStore *store, QString key, QString value) -> QCoro::Task<> {
        try {
            co_await store->write(key, value);
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << "⚠️ Could not store" << key << e.what();
        }
    };
    write(&m_store, key, value);
}

void Preferences::setThemeMode(const QString &mode)
{
    // Only the theme skips unchanged values. The other setters always emit and write.
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    emit themeModeChanged();
    store(key::themeMode, mode);
}

void Preferences::setShowSpeakerMarkers(bool on)
{
    m_showSpeakerMarkers = on;
    emit showSpeakerMarkersChanged();
    store(key::showSpeakerMarkers, flag(on));
}

void Preferences::setShowLanguageMarkers(bool on)
{
    m_showLanguageMarkers = on;
    emit showLanguageMarkersChanged();
    store(key::showLanguageMarkers, flag(on));
}

void Preferences::setAutoSaveTranscript(bool on)
{
    m_autoSaveTranscript = on;
    emit autoSaveTranscriptChanged();
    store(key::autoSaveTranscript, flag(on));
}

void Preferences::setSelectedLanguageCodes(const QStringList &codes)
{
    // Repeats are dropped and each code keeps its first position. ["en","de","en"] is stored as
    // the compact JSON ["en","de"].
    m_selectedLanguageCodes.clear();
    for (const QString &code : codes)
        if (!m_selectedLanguageCodes.contains(code))
            m_selectedLanguageCodes.append(code);
    emit selectedLanguageCodesChanged();
    store(key::selectedLanguageCodes,
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_selectedLanguageCodes))
                                .toJson(QJsonDocument::Compact)));
}

void Preferences::setTranslationChoices(std::optional<QString> languageA, const QString &languageB,
                                        double fontSize)
{
    // A nullopt side A keeps the stored value. Nothing here emits a signal.
    if (languageA) {
        m_translationLanguageA = languageA;
        store(key::translationLanguageA, *languageA);
    }
    m_translationLanguageB = languageB;
    store(key::translationLanguageB, languageB);
    m_displayFontSize = fontSize;
    // Whole sizes keep their fraction ("18.0"), as every reader of the key expects.
    const QString size = fontSize == std::floor(fontSize) && std::abs(fontSize) < 1e15
                             ? QString::number(qint64(fontSize)) + QStringLiteral(".0")
                             : QString::number(fontSize, 'g', QLocale::FloatingPointShortest);
    store(key::displayFontSize, size);
}

QCoro::Task<std::optional<QString>> Preferences::readUserContext()
{
    // Each call goes to the store, with nothing cached.
    return m_store.read(key::userContext);
}

QCoro::Task<> Preferences::writeUserContext(QString text)
{
    return m_store.write(key::userContext, text);
}

QCoro::Task<std::optional<StoredSignIn>> Preferences::readSignIn()
{
    const auto token = co_await m_store.read(key::accessToken);
    const auto sub = co_await m_store.read(key::userSub);
    const auto name = co_await m_store.read(key::userName);
    const auto email = co_await m_store.read(key::userEmail);
    // The result is nullopt unless both the token and the sub are present. The name and email may
    // be absent.
    if (!token || !sub)
        co_return std::nullopt;
    co_return StoredSignIn{*token, *sub, name, email};
}

QCoro::Task<> Preferences::writeSignIn(StoredSignIn signIn)
{
    // The writes run in order. A throw stops the rest and leaves the earlier keys written. An
    // absent name or email is stored as an empty string.
    co_await m_store.write(key::accessToken, signIn.accessToken);
    co_await m_store.write(key::userSub, signIn.sub);
    co_await m_store.write(key::userName, signIn.name.value_or(QString()));
    co_await m_store.write(key::userEmail, signIn.email.value_or(QString()));
}

QCoro::Task<> Preferences::clearSignIn()
{
    const QStringList keys{key::accessToken, key::userSub, key::userName, key::userEmail};
    for (const QString &key : keys) {
        try {
            co_await m_store.remove(key);
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "Logout error: " + QString::fromUtf8(e.what());
        }
    }
}
