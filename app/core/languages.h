#pragma once

#include "vellora_app_export.h"

#include <QList>
#include <QString>
#include <QStringList>

// One language the speech service can be told to expect.
struct LanguageOption
{
    QString code;  // lower case
    QString label; // a flag, a space, the English name
};

// The 60 languages, ordered by English name.
VELLORA_APP_EXPORT const QList<LanguageOption> &languageOptions();
// The label of a code, compared without regard to case; "" when there is none.
VELLORA_APP_EXPORT QString fullLanguageLabel(const QString &code);
// The labels of the codes that have one, in order, joined with ", "; "Choose languages" for none.
VELLORA_APP_EXPORT QString fullLanguageNames(const QStringList &codes);
