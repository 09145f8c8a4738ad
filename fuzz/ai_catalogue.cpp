// The AI tool catalogue as the backend answers it: taken whole or refused with AppError, nothing
// else. A catalogue taken has one button per tool, each with an icon the App can draw.

#include "ai_tool.h"
#include "app_error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<AiTool> tools;
    try {
        tools = ai_tools::parseCatalogue(fuzz::bytes(data, size));
    } catch (const AppError &) {
        return 0;
    }
    const QVariantList buttons = ai_tools::buttons(tools);
    FUZZ_CHECK(buttons.size() == tools.size());
    for (qsizetype i = 0; i < tools.size(); ++i) {
        FUZZ_CHECK(!buttons[i].toMap().value("icon").toString().isEmpty());
        FUZZ_CHECK(!ai_tools::progressLabel(tools[i].type).isEmpty());
    }
    return 0;
}
