// The smallest Qt Quick window: one Rectangle, the App's window size. The baseline that
// first_frame.sh starts the same way as the App, for the time to the first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 1200
            height: 800
            visible: true
            Rectangle { anchors.fill: parent; color: "#3F51B5" }
        }
    )");
    return engine.rootObjects().isEmpty() ? 1 : application.exec();
}
