#pragma once

#include "vellora_app_export.h"

#include <QUrl>

// Hands an address to the desktop: web pages to the browser, "mailto:" to the mail client.
class VELLORA_APP_EXPORT UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // False when nothing on the desktop could open it.
    virtual bool open(const QUrl &url) = 0;
};

// Through the desktop's default handlers (xdg-open).
class VELLORA_APP_EXPORT DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};
