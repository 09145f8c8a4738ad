/*
 * Holds the fixed language catalogue and derives from it the chooser's search results, the name
 * and flag lookups, and the QML rows. The catalogue is built once and returned by reference. Every
 * lookup is a linear scan in catalogue order, so the first entry with a matching code wins.
 */
#include "translation_languages.h"

#include <QVariantMap>

namespace {
const QString kAutoDetect = QStringLiteral("any");
} // namespace

const QList<TranslationLanguage> &translation::catalogue()
{
    // A function-local static: built on the first call, with initialisation made thread-safe by
    // the language, and the same list on every later call.
    static const QList<TranslationLanguage> languages{
        {"any", "🌐", "Any (auto-detect)"},
        {"en", "🇬🇧", "English"},
        {"sl", "🇸🇮", "Slovenian"},
        {"de", "🇩🇪", "German"},
        {"fr", "🇫🇷", "French"},
        {"es", "🇪🇸", "Spanish"},
        {"it", "🇮🇹", "Italian"},
        {"pt", "🇵🇹", "Portuguese"},
        {"nl", "🇳🇱", "Dutch"},
        {"pl", "🇵🇱", "Polish"},
        {"ru", "🇷🇺", "Russian"},
        {"uk", "🇺🇦", "Ukrainian"},
        {"cs", "🇨🇿", "Czech"},
        {"sk", "🇸🇰", "Slovak"},
        {"hr", "🇭🇷", "Croatian"},
        {"sr", "🇷🇸", "Serbian"},
        {"bg", "🇧🇬", "Bulgarian"},
        {"ro", "🇷🇴", "Romanian"},
        {"hu", "🇭🇺", "Hungarian"},
        {"el", "🇬🇷", "Greek"},
        {"tr", "🇹🇷", "Turkish"},
        {"ar", "🇸🇦", "Arabic"},
        {"he", "🇮🇱", "Hebrew"},
        {"fa", "🇮🇷", "Persian"},
        {"hi", "🇮🇳", "Hindi"},
        {"bn", "🇧🇩", "Bengali"},
        {"ta", "🇮🇳", "Tamil"},
        {"te", "🇮🇳", "Telugu"},
        {"th", "🇹🇭", "Thai"},
        {"vi", "🇻🇳", "Vietnamese"},
        {"id", "🇮🇩", "Indonesian"},
        {"ms", "🇲🇾", "Malay"},
        {"fil", "🇵🇭", "Filipino"},
        {"zh", "🇨🇳", "Chinese"},
        {"ja", "🇯🇵", "Japanese"},
        {"ko", "🇰🇷", "Korean"},
        {"sv", "🇸🇪", "Swedish"},
        {"da", "🇩🇰", "Danish"},
        {"no", "🇳🇴", "Norwegian"},
        {"fi", "🇫🇮", "Finnish"},
    };
    return languages;
}

QList<TranslationLanguage> translation::filteredLanguages(const QString &query)
{
    // The query is lowercased once and each label and code per option, so "EN" matches both "en"
    // and "English"; an empty query keeps every option except auto-detect.
    const QString q = query.toLower();
    QList<TranslationLanguage> shown;
    for (const TranslationLanguage &option : catalogue()) {
        if (option.code == kAutoDetect)
            continue;
        if (q.isEmpty() || option.label().toLower().contains(q) ||
            option.code.toLower().contains(q))
            shown.append(option);
    }
    return shown;
}

QString getLanguageName(const QString &code)
{
    for (const TranslationLanguage &option : translation::catalogue())
        if (option.code == code)
            return option.name;
    // Unknown codes, such as a detected language outside the catalogue, are shown as the raw code.
    return code;
}

QString getLanguageFlag(const QString &code)
{
    for (const TranslationLanguage &option : translation::catalogue())
        if (option.code == code)
            return option.flag;
    // Fallback flag for any code outside the catalogue.
    return QStringLiteral("\U0001F3F3\uFE0F");
}

QVariantList TranslationLanguages::_getFiltered(const QString &query) const
{
    QVariantList rows;
    for (const TranslationLanguage &option : translation::filteredLanguages(query))
        rows.append(
            QVariantMap{{"code", option.code}, {"flag", option.flag}, {"name", option.name}});
    return rows;
}
