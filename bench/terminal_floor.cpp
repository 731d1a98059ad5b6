// The floor of the terminal figures: the least an ncurses program can do on the same
// screen. It shows a title, a day number and a clock; Right moves the day, a printable
// key is typed on row 4; it blocks in poll until input or the next whole second and
// draws once the input is drained. "q" ends it.
#include <curses.h>
#include <poll.h>
#include <time.h>

#include <cstdio>

namespace {

int untilNextSecondMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int>(1000 - ts.tv_nsec / 1000000) + 1;
}

void drawClock() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    mvprintw(0, 70, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

int main() {
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    mvaddstr(0, 0, "terminal floor");
    long day = 0;
    int column = 0;
    for (;;) {
        mvprintw(2, 0, "giorno %ld   ", day);
        drawClock();
        move(3, column);
        refresh();
        pollfd p{0, POLLIN, 0};
        poll(&p, 1, untilNextSecondMs());
        for (int ch; (ch = getch()) != ERR;) {
            if (ch == 'q') {
                endwin();
                return 0;
            }
            if (ch == KEY_RIGHT) ++day;
            if (ch >= ' ' && ch < 127 && column < 79) mvaddch(3, column++, static_cast<chtype>(ch));
        }
    }
}
