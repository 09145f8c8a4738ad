#include "main_window.h"

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Vellora"));
    resize(1200, 800);
    setMinimumSize(QSize(900, 600));
}
