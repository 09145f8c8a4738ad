#pragma once

#include <QQuickWindow>

// The one main window. The App draws everything inside it; closing it quits the application.
class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    MainWindow();
};
