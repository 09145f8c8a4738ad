#include "ai_tool.h"

#include "app_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

QJsonValue required(const QJsonObject &json, const char *key, QJsonValue::Type type)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.type() != type)
        throw AppError(QStringLiteral("AI tool: \"%1\" is missing or of the wrong type")
                           .arg(QLatin1String(key)));
    return value;
}

QString requiredString(const QJsonObject &json, const char *key)
{
    return required(json, key, QJsonValue::String).toString();
}

bool requiredBool(const QJsonObject &json, const char *key)
{
    return required(json, key, QJsonValue::Bool).toBool();
}

int requiredInt(const QJsonObject &json, const char *key)
{
    const double number = required(json, key, QJsonValue::Double).toDouble();
    if (number != std::trunc(number) || std::abs(number) > std::numeric_limits<int>::max())
        throw AppError(
            QStringLiteral("AI tool: \"%1\" is not a whole number").arg(QLatin1String(key)));
    return int(number);
}

// Absent or null gives the fallback; any other type is an error like a required key's.
std::optional<QString> optionalString(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return required(json, key, QJsonValue::String).toString();
}

} // namespace

AiTool AiTool::fromJson(const QJsonObject &json)
{
    AiTool tool;
    tool.aiToolID = requiredString(json, "aiToolID");
    tool.userID = requiredString(json, "userID");
    tool.label = requiredString(json, "label");
    tool.type = requiredInt(json, "type");
    tool.icon = requiredString(json, "icon");
    tool.isDefault = requiredBool(json, "isDefault");
    tool.position = requiredInt(json, "position");
    tool.prompt = optionalString(json, "prompt");
    tool.enableTranslate = requiredBool(json, "enableTranslate");
    tool.enableGrammar = requiredBool(json, "enableGrammar");
    tool.enableFormat = requiredBool(json, "enableFormat");
    tool.enableSummary = requiredBool(json, "enableSummary");
    tool.enableBulletPoints = requiredBool(json, "enableBulletPoints");
    tool.enableTodoList = requiredBool(json, "enableTodoList");
    tool.targetLanguage = optionalString(json, "targetLanguage").value_or(QString());
    return tool;
}

namespace ai_tools {

QList<AiTool> parseCatalogue(const QByteArray &answer)
{
    const QJsonValue tools =
        QJsonDocument::fromJson(answer).object().value(QLatin1String("aiTools"));
    if (!tools.isArray())
        throw AppError(QStringLiteral("The AI tool catalogue has no list of tools"));
    QList<AiTool> catalogue;
    for (const QJsonValue &tool : tools.toArray()) {
        if (!tool.isObject())
            throw AppError(QStringLiteral("The AI tool catalogue holds something that is no tool"));
        catalogue << AiTool::fromJson(tool.toObject());
    }
    return catalogue;
}

QString progressLabel(int type)
{
    switch (type) {
    case 0:
    case 4:
        return QStringLiteral("Translating...");
    case 1:
        return QStringLiteral("Fixing grammar...");
    case 2:
        return QStringLiteral("Summarizing...");
    default:
        return QStringLiteral("Generating...");
    }
}

QString iconFor(const QString &icon)
{
    static const QStringList sameName{
        "auto_fix_high", "edit_note", "format_list_bulleted", "translate", "bolt",
        "summarize",     "star",      "cleaning_services",    "lightbulb"};
    if (icon == QLatin1String("sparkles"))
        return QStringLiteral("auto_awesome");
    return sameName.contains(icon) ? icon : QStringLiteral("extension");
}

QVariantList buttons(const QList<AiTool> &tools)
{
    QVariantList list;
    for (const AiTool &tool : tools)
        list << QVariantMap{{"label", tool.label}, {"icon", iconFor(tool.icon)}};
    return list;
}

} // namespace ai_tools
