#include "main_window.h"

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Vellora"));
    resize(1200, 800);
    setMinimumSize(QSize(900, 600));
}

void MainWindow::bringToFront()
{
    // Only the minimised state goes: a maximised or full-screen window stays so.
    setWindowStates(windowStates() & ~Qt::WindowMinimized);
    show();
    raise();
    requestActivate();
}
