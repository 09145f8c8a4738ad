#pragma once

#include <QQuickWindow>

// The one main window. The App draws everything inside it; closing it quits the application.
class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    MainWindow();

    // Shows the window in front and asks for the focus, restoring it when minimised: another
    // launch of the app asked for it.
    void bringToFront();
};
