// The AI tool catalogue: reading tools (a catalogue is taken whole or not at all), the progress
// label by tool type and the icon by name.
#include "ai_editing.h"
#include "ai_tool.h"
#include "app_error.h"

#include <QJsonDocument>
#include <QTest>

class TestAiTool : public QObject
{
    Q_OBJECT
private:
    // One tool with every key the parser reads, each of the right JSON type. The tests break it
    // one key at a time.
    static QJsonObject fullTool()
    {
        return QJsonObject{{"aiToolID", "t-1"},
                           {"userID", "u-1"},
                           {"label", "Summarize"},
                           {"type", 2},
                           {"icon", "summarize"},
                           {"isDefault", true},
                           {"position", 3},
                           {"prompt", "Summarise this"},
                           {"enableTranslate", false},
                           {"enableGrammar", false},
                           {"enableFormat", false},
                           {"enableSummary", true},
                           {"enableBulletPoints", false},
                           {"enableTodoList", false},
                           {"targetLanguage", "es"}};
    }
    // Wraps the tools in the {"aiTools": [...]} object the parser expects.
    static QByteArray catalogue(const QList<QJsonObject> &tools)
    {
        QJsonArray array;
        for (const QJsonObject &tool : tools)
            array << tool;
        return QJsonDocument(QJsonObject{{"aiTools", array}}).toJson();
    }

private slots:
    void readsATool()
    {
        const QList<AiTool> tools = ai_tools::parseCatalogue(catalogue({fullTool()}));
        QCOMPARE(tools.size(), 1);
        const AiTool &tool = tools[0];
        QCOMPARE(tool.aiToolID, QStringLiteral("t-1"));
        QCOMPARE(tool.type, 2);
        QCOMPARE(tool.position, 3);
        QCOMPARE(tool.prompt, std::optional<QString>("Summarise this"));
        QVERIFY(tool.isDefault && tool.enableSummary && !tool.enableTodoList);
        QCOMPARE(tool.targetLanguage, QStringLiteral("es"));
    }

    // Keys that may be left out get their defaults; any other gap fails the whole catalogue.
    void optionalAndRequiredKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: the key is left out
        QTest::addColumn<bool>("readable");
        QTest::newRow("no targetLanguage")
            << "targetLanguage" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("null targetLanguage") << "targetLanguage" << QJsonValue() << true;
        QTest::newRow("no prompt") << "prompt" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("position as text") << "position" << QJsonValue("3") << false;
        QTest::newRow("position with a fraction") << "position" << QJsonValue(1.5) << false;
        QTest::newRow("no isDefault") << "isDefault" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null label") << "label" << QJsonValue() << false;
        QTest::newRow("prompt as a number") << "prompt" << QJsonValue(7) << false;
    }
    void optionalAndRequiredKeys()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        QJsonObject broken = fullTool();
        if (value.isUndefined())
            broken.remove(key);
        else
            broken.insert(key, value);
        // The broken tool comes second, behind an intact one. An unreadable row must then fail the
        // whole catalogue rather than be dropped, and a readable one is found at index 1.
        const QByteArray answer = catalogue({fullTool(), broken});
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(AppError, ai_tools::parseCatalogue(answer));
            return;
        }
        const AiTool tool = ai_tools::parseCatalogue(answer).at(1);
        // Only the targetLanguage and prompt rows are readable, so the else branch checks the
        // prompt.
        if (key == "targetLanguage")
            QCOMPARE(tool.targetLanguage, QString());
        else
            QCOMPARE(tool.prompt, std::nullopt);
    }

    void notACatalogue()
    {
        // An empty object, a bare array, non-JSON text and an aiTools array holding a number all
        // throw.
        for (const QByteArray &answer : {QByteArray("{}"), QByteArray("[]"), QByteArray("<html>"),
                                         QByteArray(R"({"aiTools":[1]})")})
            QVERIFY_THROWS_EXCEPTION(AppError, ai_tools::parseCatalogue(answer));
        // An empty aiTools array is a valid catalogue with no tools.
        QVERIFY(ai_tools::parseCatalogue(R"({"aiTools":[]})").isEmpty());
    }

    void progressLabels()
    {
        // Types 0 and 4 both translate. Types 3 and 5, and the unknown -1, fall back to
        // "Generating...".
        const QList<QPair<int, QString>> cases{{0, "Translating..."},    {4, "Translating..."},
                                               {1, "Fixing grammar..."}, {2, "Summarizing..."},
                                               {3, "Generating..."},     {5, "Generating..."},
                                               {-1, "Generating..."}};
        for (const auto &[type, label] : cases)
            QCOMPARE(ai_tools::progressLabel(type), label);
    }

    void icons()
    {
        // Names are matched case-sensitively, so "Sparkles" gets the fallback icon, as do empty
        // and unknown names.
        const QList<QPair<QString, QString>> cases{
            {"sparkles", "auto_awesome"}, {"Sparkles", "extension"}, {"summarize", "summarize"},
            {"lightbulb", "lightbulb"},   {"", "extension"},         {"rocket", "extension"}};
        for (const auto &[name, icon] : cases)
            QCOMPARE(ai_tools::iconFor(name), icon);
    }

    // The dashboard's row: as many 118-wide buttons as fit after the 78-wide label, at least
    // one, with room kept for a 110-wide "More" when some tools are left over.
    void fittingButtons_data()
    {
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<int>("tools");
        QTest::addColumn<int>("shown");
        // With 5 tools, the label (78) plus four buttons (472) reaches 550, and adding More makes
        // 660, over 600. Three buttons with More reach 78 + 354 + 110 = 542, which fits.
        QTest::newRow("5 tools in 600: 4 would leave no room for More") << 600.0 << 5 << 3;
        QTest::newRow("3 tools in 600 all fit") << 600.0 << 3 << 3;
        // With exactly 4 tools none are left over, so no room is kept for More, and 550 fits in
        // 600.
        QTest::newRow("4 tools in 600 fit without More") << 600.0 << 4 << 4;
        // Even when no button fits, one is shown.
        QTest::newRow("50 wide still shows one") << 50.0 << 5 << 1;
        QTest::newRow("one tool, no room") << 0.0 << 1 << 1;
        // No tools gives 0, the only case below one.
        QTest::newRow("no tools") << 900.0 << 0 << 0;
        QTest::newRow("wide row, every tool") << 2000.0 << 6 << 6;
    }
    void fittingButtons()
    {
        QFETCH(qreal, rowWidth);
        QFETCH(int, tools);
        QFETCH(int, shown);
        QCOMPARE(AiEditing::fittingButtonCount(rowWidth, tools), shown);
    }
};

QTEST_GUILESS_MAIN(TestAiTool)
#include "tst_ai_tool.moc"
