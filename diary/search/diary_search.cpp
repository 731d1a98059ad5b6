/*
 * Runs the search box, then the results window on the hits it left in the request, and reduces
 * their outcomes to 0 or -1.
 */
#include "diary/search/diary_search.h"

#include "diary/search/results_window.h"
#include "diary/search/search_box.h"
#include "screen/dialogs.h"

int runDiarySearch(const OpenFoundDay& openDay, const std::function<void()>& eachPass) {
    SearchRequest request;
    switch (runSearchBox(request)) {
        case BoxOutcome::noMemory:
            return -1;
        case BoxOutcome::cancelled:
            return 0;
        case BoxOutcome::found:
            break;
    }
    // A finished search without hits is a normal end, so it returns 0.
    if (request.found.hits.empty()) {
        showMessage("Nessuna pagina contiene", request.text, "");
        return 0;
    }
    return showResults(request.found.hits, request.text, openDay, eachPass) < 0 ? -1 : 0;
}
