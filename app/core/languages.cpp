/*
 * Holds one fixed table of language codes and their display labels, plus two lookups that turn
 * codes into those labels. The table is built on the first call and shared by reference
 * afterwards, so every caller sees the same list in the same order. fullLanguageLabel matches one
 * code without regard to case and returns the first label found. fullLanguageNames maps a whole
 * list in the caller's order, comparing codes exactly, and joins the labels it finds. Both lookups
 * scan the table from the start.
 */
#include "languages.h"

const QList<LanguageOption> &languageOptions()
{
    // A function-local static is built once, and that build is thread-safe. The returned reference
    // stays valid for the rest of the program, so callers may keep it. Each code appears once.
    // Several labels share a flag: Basque, Catalan, Galician and Spanish all show the same one.
    static const QList<LanguageOption> options = {
        {QStringLiteral("af"), QStringLiteral("🇿🇦 Afrikaans")},
        {QStringLiteral("sq"), QStringLiteral("🇦🇱 Albanian")},
        {QStringLiteral("ar"), QStringLiteral("🇸🇦 Arabic")},
        {QStringLiteral("az"), QStringLiteral("🇦🇿 Azerbaijani")},
        {QStringLiteral("eu"), QStringLiteral("🇪🇸 Basque")},
        {QStringLiteral("be"), QStringLiteral("🇧🇾 Belarusian")},
        {QStringLiteral("bn"), QStringLiteral("🇧🇩 Bengali")},
        {QStringLiteral("bs"), QStringLiteral("🇧🇦 Bosnian")},
        {QStringLiteral("bg"), QStringLiteral("🇧🇬 Bulgarian")},
        {QStringLiteral("ca"), QStringLiteral("🇪🇸 Catalan")},
        {QStringLiteral("zh"), QStringLiteral("🇨🇳 Chinese")},
        {QStringLiteral("hr"), QStringLiteral("🇭🇷 Croatian")},
        {QStringLiteral("cs"), QStringLiteral("🇨🇿 Czech")},
        {QStringLiteral("da"), QStringLiteral("🇩🇰 Danish")},
        {QStringLiteral("nl"), QStringLiteral("🇳🇱 Dutch")},
        {QStringLiteral("en"), QStringLiteral("🇬🇧 English")},
        {QStringLiteral("et"), QStringLiteral("🇪🇪 Estonian")},
        {QStringLiteral("fi"), QStringLiteral("🇫🇮 Finnish")},
        {QStringLiteral("fr"), QStringLiteral("🇫🇷 French")},
        {QStringLiteral("gl"), QStringLiteral("🇪🇸 Galician")},
        {QStringLiteral("de"), QStringLiteral("🇩🇪 German")},
        {QStringLiteral("el"), QStringLiteral("🇬🇷 Greek")},
        {QStringLiteral("gu"), QStringLiteral("🇮🇳 Gujarati")},
        {QStringLiteral("he"), QStringLiteral("🇮🇱 Hebrew")},
        {QStringLiteral("hi"), QStringLiteral("🇮🇳 Hindi")},
        {QStringLiteral("hu"), QStringLiteral("🇭🇺 Hungarian")},
        {QStringLiteral("id"), QStringLiteral("🇮🇩 Indonesian")},
        {QStringLiteral("it"), QStringLiteral("🇮🇹 Italian")},
        {QStringLiteral("ja"), QStringLiteral("🇯🇵 Japanese")},
        {QStringLiteral("kn"), QStringLiteral("🇮🇳 Kannada")},
        {QStringLiteral("kk"), QStringLiteral("🇰🇿 Kazakh")},
        {QStringLiteral("ko"), QStringLiteral("🇰🇷 Korean")},
        {QStringLiteral("lv"), QStringLiteral("🇱🇻 Latvian")},
        {QStringLiteral("lt"), QStringLiteral("🇱🇹 Lithuanian")},
        {QStringLiteral("mk"), QStringLiteral("🇲🇰 Macedonian")},
        {QStringLiteral("ms"), QStringLiteral("🇲🇾 Malay")},
        {QStringLiteral("ml"), QStringLiteral("🇮🇳 Malayalam")},
        {QStringLiteral("mr"), QStringLiteral("🇮🇳 Marathi")},
        {QStringLiteral("no"), QStringLiteral("🇳🇴 Norwegian")},
        {QStringLiteral("fa"), QStringLiteral("🇮🇷 Persian")},
        {QStringLiteral("pl"), QStringLiteral("🇵🇱 Polish")},
        {QStringLiteral("pt"), QStringLiteral("🇵🇹 Portuguese")},
        {QStringLiteral("pa"), QStringLiteral("🇮🇳 Punjabi")},
        {QStringLiteral("ro"), QStringLiteral("🇷🇴 Romanian")},
        {QStringLiteral("ru"), QStringLiteral("🇷🇺 Russian")},
        {QStringLiteral("sr"), QStringLiteral("🇷🇸 Serbian")},
        {QStringLiteral("sk"), QStringLiteral("🇸🇰 Slovak")},
        {QStringLiteral("sl"), QStringLiteral("🇸🇮 Slovenian")},
        {QStringLiteral("es"), QStringLiteral("🇪🇸 Spanish")},
        {QStringLiteral("sw"), QStringLiteral("🇰🇪 Swahili")},
        {QStringLiteral("sv"), QStringLiteral("🇸🇪 Swedish")},
        {QStringLiteral("tl"), QStringLiteral("🇵🇭 Tagalog")},
        {QStringLiteral("ta"), QStringLiteral("🇮🇳 Tamil")},
        {QStringLiteral("te"), QStringLiteral("🇮🇳 Telugu")},
        {QStringLiteral("th"), QStringLiteral("🇹🇭 Thai")},
        {QStringLiteral("tr"), QStringLiteral("🇹🇷 Turkish")},
        {QStringLiteral("uk"), QStringLiteral("🇺🇦 Ukrainian")},
        {QStringLiteral("ur"), QStringLiteral("🇵🇰 Urdu")},
        {QStringLiteral("vi"), QStringLiteral("🇻🇳 Vietnamese")},
        {QStringLiteral("cy"), QStringLiteral("🏴 Welsh")},
    };
    // This returns the static table itself, not a copy.
    return options;
}

// The match ignores case, so "DE" and "de" both give "🇩🇪 German". The loop stops at the first
// match.
QString fullLanguageLabel(const QString &code)
{
    for (const LanguageOption &option : languageOptions())
        if (option.code.compare(code, Qt::CaseInsensitive) == 0)
            return option.label;
    // The result is empty for an unknown code, and also for an empty one.
    return {};
}

// Unlike fullLanguageLabel, this compares case-sensitively, so "DE" finds nothing here. Unknown
// codes are skipped without notice: {"fr","xx","de"} gives "🇫🇷 French, 🇩🇪 German". A list made
// only of unknown codes gives "", not the placeholder text. A code listed twice is looked up
// twice, so its label appears twice.
QString fullLanguageNames(const QStringList &codes)
{
    // The placeholder is returned only when the list itself is empty.
    if (codes.isEmpty())
        return QStringLiteral("Choose languages");
    QStringList labels;
    // The inner loop does not stop at the first match. Because codes are unique, each code still
    // adds at most one label.
    for (const QString &code : codes)
        for (const LanguageOption &option : languageOptions())
            if (option.code == code)
                labels << option.label;
    return labels.join(QStringLiteral(", "));
}
