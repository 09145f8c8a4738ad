#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <qcorotask.h>

// Types text into whichever window has the keyboard focus on the X display, through XTest: one
// key press and release per code point, in order, exact under any keyboard layout. Characters the
// current layout produces (in its active group, at any shift level) are typed with their own
// keycode and modifiers; others through spare keycodes mapped to the characters' Unicode keysyms
// for the text and emptied afterwards (see TypingKeyboard). Typing waits until the user has let
// go of held modifiers, so typed letters never become shortcuts.
//
// The keys are sent from a worker thread with its own display connection: the event loop never
// waits for them.
class X11Typist : public QObject
{
    Q_OBJECT
public:
    explicit X11Typist(QObject *parent = nullptr);
    ~X11Typist() override;

    // Whether typing can work here: an X11 display with the XTEST and X keyboard extensions.
    // Logs why not.
    static bool isAvailable();

    // Types `text` (as sanitizedForTyping leaves it); completes once the X server has every key
    // event and the spare keycodes are empty again. Texts typed one after another never
    // interleave.
    QCoro::Task<> type(QString text);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

// Text as it may be typed: CR, LF and TAB become a blank and other control characters go, so
// recognised text can never press Enter or Escape in the target application.
QString sanitizedForTyping(const QString &text);
