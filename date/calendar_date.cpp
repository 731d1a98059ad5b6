/*
 * Supplies the Italian month and weekday names and the month lengths. Months count from 0 for
 * January, weekdays from 0 for Sunday.
 */
#include "date/calendar_date.h"

const std::array<const char*, 12> monthNames = {" GENNAIO ", "FEBBRAIO",  "  MARZO  ", " APRILE ",
                                                " MAGGIO ",  " GIUGNO ",  " LUGLIO ",  " AGOSTO ",
                                                "SETTEMBRE", " OTTOBRE ", "NOVEMBRE",  "DICEMBRE"};

const std::array<const char*, 7> weekdayNames = {"Domenica", "Lunedi",  "Martedi", "Mercoledi",
                                                 "Giovedi",  "Venerdi", "Sabato"};

int daysInMonth(int month, int year) {
    // Cases 3, 5, 8 and 10 are April, June, September and November.
    switch (month) {
        case 1:
            return year % 4 == 0 ? 29 : 28;
        case 3:
        case 5:
        case 8:
        case 10:
            return 30;
        default:
            return 31;
    }
}
