/*
 * Serves a user's AI tools and saved vocabulary context over the server's JSON API. Loading the
 * catalogue first seeds six default rows for a user who has none, then returns that user's rows
 * ordered by position, each shaped by toolJson. Running a tool looks it up by ID together with the
 * caller, and runTool dispatches on its stored type to the matching text_tools function. The
 * context endpoints read and upsert one row per user in the contexts table.
 */
#include "api_tools.h"

#include "input_limits.h"
#include "local_server.h"
#include "text_tools.h"

namespace localserver {

namespace {

// One seed row for ai_tools; type selects both the text_tools function in runTool and the enable
// flags in toolJson, and targetLanguage matters only for the translate types 0 and 4.
struct DefaultTool
{
    const char *label;
    int type;
    const char *icon;
    const char *targetLanguage;
};

// Every user starts with one tool of each kind the desktop knows how to label.
const DefaultTool kDefaultTools[] = {
    {"Fix Grammar", 1, "auto_fix_high", ""},
    {"Summarize", 2, "summarize", ""},
    {"Bullet Points", 3, "format_list_bulleted", ""},
    {"Translate to Spanish", 0, "translate", "es"},
    {"Translate to English", 4, "translate", "en"},
    {"To-do List", 5, "edit_note", ""},
};

// Runs inside one transaction, so two first loads at once cannot both find no rows and seed twice.
// A user with at least one tool, default or not, gets nothing added, and the six seeds take
// positions 0 to 5 in table order.
void ensureDefaultTools(LocalServer &server, const QString &sub)
{
    server.db().transaction([&] {
        if (!server.db()
                 .one("SELECT ai_tool_id FROM ai_tools WHERE user_id = ? LIMIT 1", {sub})
                 .isEmpty())
            return;
        int position = 0;
        for (const DefaultTool &tool : kDefaultTools)
            server.db().exec("INSERT INTO ai_tools (ai_tool_id, user_id, label, type, icon, "
                             "is_default, position, prompt, "
                             "target_language) VALUES (?, ?, ?, ?, ?, 1, ?, NULL, ?)",
                             {newId(), sub, QString::fromUtf8(tool.label), tool.type,
                              QString::fromUtf8(tool.icon), position++,
                              QString::fromUtf8(tool.targetLanguage)});
    });
}

// Maps a stored row to the client's shape. A NULL prompt becomes JSON null rather than an empty
// string, and each enable flag comes from type alone, so type 3 sets both enableFormat and
// enableBulletPoints.
QJsonObject toolJson(const Row &row)
{
    const int type = row.value("type").toInt();
    return {{"aiToolID", row.value("ai_tool_id").toString()},
            {"userID", row.value("user_id").toString()},
            {"label", row.value("label").toString()},
            {"type", type},
            {"icon", row.value("icon").toString()},
            {"isDefault", row.value("is_default").toInt() != 0},
            {"position", row.value("position").toInt()},
            {"prompt", row.value("prompt").isNull() ? QJsonValue()
                                                    : QJsonValue(row.value("prompt").toString())},
            {"enableTranslate", type == 0 || type == 4},
            {"enableGrammar", type == 1},
            {"enableFormat", type == 3},
            {"enableSummary", type == 2},
            {"enableBulletPoints", type == 3},
            {"enableTodoList", type == 5},
            {"targetLanguage", row.value("target_language").toString()}};
}

QString runTool(const Row &tool, const QString &text)
{
    switch (tool.value("type").toInt()) {
    case 0:
    case 4: {
        // An empty target language falls back to Spanish, and the source is whichever of English
        // and Spanish the target is not: target "en" reads from "es", while target "es" or any
        // other code such as "fr" reads from "en".
        const QString to = tool.value("target_language").toString().isEmpty()
                               ? QStringLiteral("es")
                               : tool.value("target_language").toString();
        const QString from =
            to == QLatin1String("en") ? QStringLiteral("es") : QStringLiteral("en");
        const auto translated = text_tools::translate(text, from, to);
        // A pair that text_tools cannot translate is reported to the caller as 422, naming both
        // codes.
        if (!translated)
            throw HttpError(422,
                            QStringLiteral("Translation %1 to %2 is not available").arg(from, to));
        return *translated;
    }
    case 1:
        return text_tools::fixGrammar(text);
    case 2:
        return text_tools::summarize(text);
    case 3:
        return text_tools::bulletPoints(text);
    case 5:
        return text_tools::todoList(text);
    // An unknown stored type runs grammar fixing, the same as type 1.
    default:
        return text_tools::fixGrammar(text);
    }
}

} // namespace

void registerToolsApi(LocalServer &server)
{
    server.api("POST", "/api/aiTools/load", Body::Json, [&server](ApiCall &call) {
        ensureDefaultTools(server, call.sub);
        QJsonArray tools;
        for (const Row &row : server.db().query(
                 "SELECT * FROM ai_tools WHERE user_id = ? ORDER BY position", {call.sub}))
            tools.append(toolJson(row));
        return Reply::json({{"aiTools", tools}});
    });

    // The request names the tool, not the user: the tool must be one of the token's user.
    server.api(
        "POST", "/api/gpt/v2/edit", Body::Json,
        [&server](ApiCall &call) {
            // Matching on both the ID and the caller makes another user's tool indistinguishable
            // from a missing one: both give 404.
            const Row tool =
                server.db().one("SELECT * FROM ai_tools WHERE ai_tool_id = ? AND user_id = ?",
                                {call.require("promptID"), call.sub});
            if (tool.isEmpty())
                throw HttpError(404, QStringLiteral("no such tool"));
            if (!call.json.value("text").isString())
                throw HttpError(400, QStringLiteral("text must be a string"));
            return Reply::json({{"doneText", runTool(tool, call.json.value("text").toString())}});
        },
        false);

    server.api("POST", "/api/gpt/SingleText", Body::Json, [](ApiCall &call) {
        return Reply::json({{"response", text_tools::title(call.value("text"))}});
    });

    server.api("POST", "/api/gpt/GetContext", Body::Json, [&server](ApiCall &call) {
        // With no saved context, the response is JSON null rather than an empty string.
        const Row row = server.db().one("SELECT context FROM contexts WHERE sub = ?", {call.sub});
        return Reply::json(
            {{"response",
              row.isEmpty() ? QJsonValue() : QJsonValue(row.value("context").toString())}});
    });

    server.api("POST", "/api/gpt/SaveContext", Body::Json, [&server](ApiCall &call) {
        const QString context = call.value("context");
        // The limit counts UTF-8 bytes, not characters, so non-ASCII text reaches it sooner;
        // saving replaces the user's previous context through the upsert on sub.
        if (context.toUtf8().size() > kMaxContextBytes)
            throw HttpError(
                400, QStringLiteral("context is longer than %1 bytes").arg(kMaxContextBytes));
        server.db().exec("INSERT INTO contexts (sub, context) VALUES (?, ?) "
                         "ON CONFLICT(sub) DO UPDATE SET context = excluded.context",
                         {call.sub, context});
        return Reply::ok();
    });
}

} // namespace localserver
