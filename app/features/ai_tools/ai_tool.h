#pragma once

#include "vellora_app_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// One tool of the user's AI catalogue: an operation the backend performs on a text. The App uses
// its id, label, type, icon and position; the other fields are the backend's and only kept.
struct VELLORA_APP_EXPORT AiTool
{
    QString aiToolID;
    QString userID;
    QString label;
    int type = 0;
    QString icon;
    bool isDefault = false;
    int position = 0;
    std::optional<QString> prompt;
    bool enableTranslate = false;
    bool enableGrammar = false;
    bool enableFormat = false;
    bool enableSummary = false;
    bool enableBulletPoints = false;
    bool enableTodoList = false;
    QString targetLanguage;

    // Throws AppError when a required key is missing, null or of another JSON type.
    static AiTool fromJson(const QJsonObject &json);

    bool operator==(const AiTool &) const = default;
};

namespace ai_tools {

// The tools of a catalogue answer ({"aiTools": [...]}) in its order; throws AppError when the
// answer or any one tool cannot be read, so a catalogue is taken whole or not at all.
VELLORA_APP_EXPORT QList<AiTool> parseCatalogue(const QByteArray &answer);
// What shows while a tool of `type` runs: "Translating...", "Fixing grammar...", ...
VELLORA_APP_EXPORT QString progressLabel(int type);
// The Material icon for a tool's `icon` name; "extension" for names outside the set.
VELLORA_APP_EXPORT QString iconFor(const QString &icon);
// What a screen's buttons show: {label, icon} per tool, in order.
VELLORA_APP_EXPORT QVariantList buttons(const QList<AiTool> &tools);

} // namespace ai_tools
