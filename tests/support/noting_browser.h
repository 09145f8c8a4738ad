#pragma once

#include "url_opener.h"

#include <QList>

// The user's browser: remembers every address it was asked to open, and opens none, so a sign-in
// waits until the test plays the browser's part.
class NotingBrowser : public UrlOpener
{
public:
    QList<QUrl> opened;
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};
