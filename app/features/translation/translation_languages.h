#pragma once

#include "vellora_app_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The languages live translation offers: the speech service's code, a flag and an English name.
// "any" stands for automatic detection; it names side A of one-way sessions and is never offered
// for selection.
struct VELLORA_APP_EXPORT TranslationLanguage
{
    QString code;
    QString flag;
    QString name;

    // Flag, a blank, name.
    QString label() const { return flag + QLatin1Char(' ') + name; }
};

namespace translation {
VELLORA_APP_EXPORT const QList<TranslationLanguage> &catalogue();
// The selectable options whose label or code contains `query` (case-insensitive, untrimmed), in
// catalogue order.
VELLORA_APP_EXPORT QList<TranslationLanguage> filteredLanguages(const QString &query);
} // namespace translation

// The catalogue's name of `code`, or the code itself when it is not in the catalogue.
VELLORA_APP_EXPORT QString getLanguageName(const QString &code);
// The catalogue's flag of `code`, or a white flag when it is not in the catalogue.
VELLORA_APP_EXPORT QString getLanguageFlag(const QString &code);

// The catalogue for QML: the language chooser's rows.
class VELLORA_APP_EXPORT TranslationLanguages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The options for a search text, each {code, flag, name}.
    Q_INVOKABLE QVariantList _getFiltered(const QString &query) const;
};
