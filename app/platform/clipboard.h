#pragma once

#include "vellora_app_export.h"

#include <QString>

// The system clipboard, for text.
class VELLORA_APP_EXPORT Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

// The clipboard of the Qt GUI application (nothing happens without one).
class VELLORA_APP_EXPORT SystemClipboard : public Clipboard
{
public:
    void setText(const QString &text) override;
};
