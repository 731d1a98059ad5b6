// The test backend: the same video memory, a script of keys, mouse states and actions,
// a fake clock, a free-space figure, a printer that records what it was sent.
// A poll that finds the script exhausted ends the test with ScriptExhausted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/console.h"  // what the scripted screens are driven and read through

namespace headless {

struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessBackend : public ConsoleBackend {
  public:
    void present(const VideoMemory& vm) override;
    void presentNow(const VideoMemory& vm) override { present(vm); }
    void setWorkPending(bool pending) override { workPending = pending; }
    bool keyWaiting() override;
    int readRawKey() override;
    KeyOrigin lastKeyOrigin() override { return lastOrigin; }
    bool pastedKeyWaiting() override;
    bool mouseShow() override { return mousePresent; }
    MouseReport mouseRead() override;
    int mouseWheel() override;
    void mouseMove(int column, int row) override;
    void delay(int milliseconds) override;
    HostDateTime now() override { return clock; }
    int setDate(int year, int month, int day) override;
    bool takeBreak() override;
    void writeStdout(const char* text, int length) override { out.append(text, length); }

    struct Event {
        enum Kind { key, mouse, action, breakKey } kind = key;
        int code = 0;  // a KeyCode
        KeyOrigin origin = KeyOrigin::typed;
        MouseReport mouseState{};
        int wheel = 0;  // steps the mouse state brings: negative up
        std::function<void()> run;
        std::string shownFirst;  // a key: pressed only once this text has been presented
    };
    std::deque<Event> script;
    int pendingScan = -1;  // second half of an extended key
    KeyOrigin lastOrigin = KeyOrigin::typed;
    MouseReport mouse{};
    int wheelSteps = 0;  // not yet taken by mouseWheel
    bool mousePresent = true;
    bool breakPending = false;
    HostDateTime clock{1997, 9, 5, 12, 0, 0, 0};
    int setDateResult = 0;  // what setDate answers (errno set to EPERM when -1)
    std::string out;        // what plainPrint sent to standard output
    long presents = 0;
    VideoMemory shown;  // the screen as the last present showed it
    bool workPending = false;
    long idlePolls = 0;
    long idleLimit = 200000;
    long delayedMs = 0;

  private:
    bool heldBack();            // the next key waits for a text not presented yet
    bool advance(bool forKey);  // runs actions, applies mouse states; false when empty
    void idle();
};

// Installs a fresh headless backend (blank screen, cursor 1,1, attribute 7, taken over)
// and resets faults, printer record and free space.
HeadlessBackend& install();
HeadlessBackend& backend();

// Script building. KeyCodes: 1..255 characters, 1000 + scan code for extended keys.
void keys(std::initializer_list<int> keyCodes);
void key(int keyCode);
// A key the user presses once the text (UTF-8) stands on the screen as last presented:
// before that it is not waiting, as a key not typed yet.
void keyOnceShown(int keyCode, std::string_view shownText);
void text(std::string_view utf8);  // each character as its CP437 key
// A paste of the text, as the terminal decoder gives it: CP437 characters (nearest
// forms), 13 for each line end, 9 for a tab, other controls left out.
void paste(std::string_view utf8);
void mouseAt(int column, int row, int buttons);
void click(int column, int row);             // press and release on the cell
void wheel(int column, int row, int steps);  // the wheel turned over the cell: negative up
void action(std::function<void()> run);
void breakKey();

// Fake world.
void setDate(int year, int month, int day);
void setTime(int hour, int minute, int second);
void setFreeSpace(int64_t bytes);  // -1: the host's real figure
void setPrinterOnline(bool online);
const std::string& printed();  // everything the printer received

// Reading the screen back.
std::string rowText(int row);  // the 80 characters of a row as UTF-8
std::string textAt(int column, int row, int length);
uint8_t attrAt(int column, int row);
std::string screenDump();  // characters as UTF-8 and attributes as hex, row by row

}  // namespace headless
