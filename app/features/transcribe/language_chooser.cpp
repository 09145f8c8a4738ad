#include "language_chooser.h"

#include "languages.h"

#include <QVariantMap>

void LanguageChooser::begin(const QStringList &current)
{
    m_codes = current;
    m_search.clear();
    emit changed();
}

void LanguageChooser::toggle(const QString &code)
{
    if (!m_codes.removeOne(code))
        m_codes.append(code);
    emit changed();
}

void LanguageChooser::clearAll()
{
    m_codes.clear();
    emit changed();
}

void LanguageChooser::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit changed();
}

QVariantList LanguageChooser::options() const
{
    const QString needle = m_search.toLower();
    QVariantList rows;
    for (const LanguageOption &option : languageOptions()) {
        if (!needle.isEmpty() && !option.label.toLower().contains(needle) &&
            !option.code.toLower().contains(needle))
            continue;
        rows.append(QVariantMap{{"code", option.code},
                                {"label", option.label},
                                {"checked", m_codes.contains(option.code)}});
    }
    return rows;
}
