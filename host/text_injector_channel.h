#pragma once

#include "method_channel.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

// What the text-injection channel drives on this desktop: typing into whichever application has
// the keyboard focus, and the dictation border.
class TextInjectionDesktop
{
public:
    virtual ~TextInjectionDesktop() = default;

    // Whether typing into other applications can work in this session.
    virtual bool canType() = 0;
    // Completes once every key of `text` has been sent.
    virtual QCoro::Task<> typeText(QString text) = 0;
    virtual void showBorder() = 0;
    virtual void hideBorder() = 0;
};

// The host's side of "com.vellora.desktop/text_injector": the App asks whether it may type,
// types text and the growth of a text, and shows and hides the border. One reply per call;
// calls are handled one at a time in arrival order, so two texts never interleave.
class TextInjectorChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kName = "com.vellora.desktop/text_injector";

    TextInjectorChannel(embedding::BinaryMessenger *messenger, TextInjectionDesktop &desktop,
                        QObject *parent = nullptr);

    // The part of `newText` that extends `oldText` (compared under canonical equivalence, counted
    // in user-perceived characters); "" when it does not extend it.
    static QString growth(const QString &oldText, const QString &newText);

private:
    QCoro::Task<> handle(embedding::MethodCall call, embedding::MethodChannel::Responder respond);
    QCoro::Task<> typeIfAllowed(QString text);

    embedding::MethodChannel m_channel;
    TextInjectionDesktop &m_desktop;
};
