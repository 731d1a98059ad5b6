// What a console backend does: present the video memory and deliver raw input.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/video_memory.h"

struct MouseReport {
    int column = 0;  // cell, from 1; 0 when unknown
    int row = 0;
    int buttons = 0;  // bit 0 left, bit 1 right
};

// Where a raw key came from: typed, or pasted (the first key of each paste marked).
enum class KeyOrigin : uint8_t { typed, pasted, pasteStart };

struct HostDateTime {
    int year, month, day;  // month 1-12
    int hour, minute, second, hundredths;
};

class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;
    // Take the terminal over / give it back. Both may be called more than once.
    virtual void start() {}
    virtual void stop() {}
    // Push what changed in the video memory since the last present.
    virtual void present(const VideoMemory& vm) = 0;
    // The same, input waiting or not: what is drawn before a slow step.
    virtual void presentNow(const VideoMemory& vm) { present(vm); }
    // The program has work pending: its polls must not sleep, input still interrupts.
    virtual void setWorkPending(bool /*pending*/) {}
    // A raw key byte waits (pumps input; may nap briefly when called again idle).
    virtual bool keyWaiting() = 0;
    // Waits for the next raw key byte.
    virtual int readRawKey() = 0;
    // Of the byte readRawKey gave last; whether the next waiting byte comes from a paste.
    virtual KeyOrigin lastKeyOrigin() { return KeyOrigin::typed; }
    virtual bool pastedKeyWaiting() { return false; }
    // Pointer shown: true when a pointer device answers.
    virtual bool mouseShow() = 0;
    virtual void mouseHide() {}
    virtual MouseReport mouseRead() = 0;
    // Wheel steps since the last call: negative away from the user (up), positive down.
    virtual int mouseWheel() { return 0; }
    virtual void mouseMove(int /*column*/, int /*row*/) {}
    virtual void delay(int milliseconds) = 0;
    virtual HostDateTime now() = 0;
    virtual int setDate(int year, int month, int day) = 0;  // 0, or -1 with errno
    // Ctrl+C / Ctrl+Break seen since the last call.
    virtual bool takeBreak() = 0;
    // Text written by plainPrint while the screen is not taken over.
    virtual void writeStdout(const char* text, int length);
};

// The backend in use; the program or a test installs one before anything else runs.
void setConsoleBackend(ConsoleBackend* backend);
ConsoleBackend& consoleBackend();
