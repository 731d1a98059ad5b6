#include "tools/sincrex/diary_sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "errors/error_state.h"
#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/dosfs.h"
#include "store/diary/page_batch.h"
#include "store/diary/page_history.h"
#include "store/diary/page_store.h"
#include "store/diary/record_blocks.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "store/sync/sync_state.h"
#include "store/sync/vdir.h"
#include "tools/sincrex/page_item.h"
#include "tools/sincrex/page_lay.h"

namespace {

using diary::PageRecord;

constexpr std::string_view kWhat = "sincrex: diario: ";

std::string dayKey(const PageDay& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

PageDay dayOfKey(const std::string& key) {
    return {std::stoi(key.substr(0, 4)), std::stoi(key.substr(4, 2)), std::stoi(key.substr(6, 2))};
}

std::string storeKey(const std::string& key) {
    const PageDay d = dayOfKey(key);
    return pageKey(d.day, d.month, d.year);
}

std::string shownDay(const std::string& key) {
    return key.substr(6, 2) + "/" + key.substr(4, 2) + "/" + key.substr(0, 4);
}

PageRecord blankPage() {
    PageRecord r{};
    diary::blankRecord(r.data());
    return r;
}

// A page's digest, eight bytes at a time: a century's archive is digested on every run
// whose store changed.
uint64_t digestOf(const uint8_t* record) {
    static_assert(kPageRecordBytes % 8 == 0);
    uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPageRecordBytes); i += 8) {
        uint64_t word;
        std::memcpy(&word, record + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    return h;
}
uint64_t digestOf(const PageRecord& r) {
    return digestOf(r.data());
}

// The diary as it stands: every day the index names (the first line of a key counts),
// with its record's digest; records are read again by their line when needed, always
// through the store's one reader of records.
struct LocalDiary {
    struct Page {
        int64_t line = 0;
        uint64_t digest = 0;
        bool hasText = false;
    };
    std::map<std::string, Page> pages;  // by AAAAMMGG
    DosFile archive;
    RecordBuffers buffers;
    std::size_t bufferPages = 0;  // what the buffers were obtained for
    bool readFailed = false;      // a record read again could not be: the run writes nothing

    // The store's files as their tags stand: when they are the ones the last run left, the
    // last run's digests are the pages' and the archive is not read.
    static std::string storeTag() {
        std::string out;
        for (std::string_view name : {kDiaryIndexName, kDiaryArchiveName}) {
            const vdir::Tag t = vdir::tagOf(hostPath(name));
            out += std::to_string(t.mtimeNs) + " " + std::to_string(t.size) + " " +
                   std::to_string(t.inode) + " ";
        }
        return out;
    }

    // The records at offsets, each handed to visit(i, record) in the list's order: 0, or -1.
    int readRecords(std::span<const int64_t> offsets,
                    const std::function<void(std::size_t, const StoredRecord&)>& visit) {
        if (!archive.isOpen() && archive.open(kDiaryArchiveName, FileMode::readBinary) != 0)
            return -1;
        const std::size_t pages =
            std::min(offsets.size(), static_cast<std::size_t>(buffers.reading.batchPages));
        if (pages > bufferPages) {
            buffers.allocate(pages);
            bufferPages = pages;
        }
        const RecordsResult read = forEachRecord(buffers, archive, kDataDirName, offsets,
                                                 [&](std::size_t i, const StoredRecord& record) {
                                                     visit(i, record);
                                                     return true;
                                                 });
        return read == RecordsResult::done ? 0 : -1;
    }

    int read(const SyncState& last) {
        const std::string tag = storeTag();
        DosFile index;
        if (index.open(kDiaryIndexName, FileMode::readText) != 0) {
            if (lastDosError() == kDosFileNotFound || lastDosError() == kDosPathNotFound) return 0;
            return -1;
        }
        int result = forEachIndexLine(index, [&](std::string_view line, int64_t number) {
            if (line.size() != static_cast<std::size_t>(kPageKeyLength)) return true;
            for (std::size_t i = 0; i < 8; ++i)
                if (line[i] < '0' || line[i] > '9') return true;
            if (line.substr(8) != ".dat") return true;
            std::string day;
            day.reserve(8);
            day.append(line.substr(4, 4)).append(line.substr(2, 2)).append(line.substr(0, 2));
            auto [at, added] = pages.try_emplace(day);
            if (added) at->second.line = number;  // a later line of a key is never read
            return true;
        });
        if (result != 0) return -1;
        if (pages.empty()) return 0;
        if (!last.storeTag.empty() && last.storeTag == tag) {
            for (auto& [day, page] : pages) {
                auto known = last.items.find(day);
                page.hasText = known != last.items.end();
                page.digest = page.hasText ? known->second.digest : 0;
            }
            return 0;
        }
        if (archive.open(kDiaryArchiveName, FileMode::readBinary) != 0) {
            if (lastDosError() == kDosFileNotFound) {
                pages.clear();  // records that are not there are no pages
                return 0;
            }
            return -1;
        }
        // Every page's record in one pass, in the archive's order (a record past its end
        // is a blank page).
        std::vector<Page*> inOrder;
        inOrder.reserve(pages.size());
        for (auto& [day, page] : pages) inOrder.push_back(&page);
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const Page* a, const Page* b) { return a->line < b->line; });
        std::vector<int64_t> offsets;
        offsets.reserve(inOrder.size());
        for (const Page* p : inOrder) offsets.push_back(recordOffset(p->line));
        return readRecords(offsets, [&](std::size_t i, const StoredRecord& record) {
            inOrder[i]->digest = digestOf(record.bytes);
            inOrder[i]->hasText = recordHasText(record.bytes);
        });
    }

    PageRecord record(const std::string& day) {
        PageRecord r = blankPage();
        auto it = pages.find(day);
        if (it == pages.end()) return r;
        const int64_t offset = recordOffset(it->second.line);
        if (readRecords({&offset, 1}, [&](std::size_t, const StoredRecord& record) {
                std::memcpy(r.data(), record.bytes, r.size());
            }) != 0)
            readFailed = true;
        return r;
    }
    bool hasText(const std::string& day) const {
        auto it = pages.find(day);
        return it != pages.end() && it->second.hasText;
    }
};

// The page an item gives, laid over what the diary holds for the day.
struct ItemPage {
    PageRecord record{};
    std::string overflow;  // text that did not fit
};

std::string replaceFirstTextRow(const std::string& description, const std::string& summary) {
    std::string out;
    std::size_t from = 0;
    bool done = false;
    while (from <= description.size()) {
        std::size_t end = description.find('\n', from);
        if (end == std::string::npos) end = description.size();
        std::string line = description.substr(from, end - from);
        if (!done && line.find_first_not_of(' ') != std::string::npos) {
            line = line.substr(0, line.find_first_not_of(' ')) + summary;
            done = true;
        }
        out += (from ? "\n" : "") + line;
        from = end + 1;
    }
    return out;
}

ItemPage pageOfItem(const PageItem& item, const PageRecord* current) {
    ItemPage out;
    if (item.hasRecord) {
        const bool textSame = sameText(item.description, pageDescription(item.record));
        const bool summarySame = sameText(item.summary, pageSummary(item.record));
        if (textSame && summarySame) {
            out.record = item.record;
            return out;
        }
        // Changed elsewhere: the new text in the page's own colours.
        std::string text =
            textSame ? replaceFirstTextRow(pageDescription(item.record), normalText(item.summary))
                     : item.description;
        LaidPage laid = layText(text, pageColour(&item.record));
        out.record = laid.record;
        out.overflow = laid.overflow;
        return out;
    }
    // Another program's item: its title, then its description unless it repeats it.
    const std::string summary = normalText(item.summary),
                      description = normalText(item.description);
    std::string text = summary;
    if (!description.empty() && description.rfind(summary, 0) != 0)
        text += (text.empty() ? "" : "\n") + description;
    else if (!description.empty())
        text = description;
    LaidPage laid = layText(text, pageColour(current));
    out.record = laid.record;
    out.overflow = laid.overflow;
    return out;
}

// The rows of laid appended to a page below its last row of text, after a blank row:
// false when they do not fit.
bool appendRows(PageRecord& page, const PageRecord& laid) {
    auto rowHasText = [](const PageRecord& r, int row) {
        for (int c = 0; c < kPageColumns; ++c)
            if (r[static_cast<std::size_t>(2 * (row * kPageColumns + c))] != ' ') return true;
        return false;
    };
    int last = -1, rows = 0;
    for (int r = 0; r < kPageRows; ++r) {
        if (rowHasText(page, r)) last = r;
        if (rowHasText(laid, r)) rows = r + 1;
    }
    // Already there (a run that ended before the item went): nothing to add.
    if (rows > 0 && last + 1 >= rows) {
        bool same = true;
        for (int r = 0; r < rows && same; ++r)
            for (int c = 0; c < kPageColumns && same; ++c)
                same = page[static_cast<std::size_t>(2 *
                                                     ((last + 1 - rows + r) * kPageColumns + c))] ==
                       laid[static_cast<std::size_t>(2 * (r * kPageColumns + c))];
        if (same) return true;
    }
    const int from = last < 0 ? 0 : last + 2;
    if (from + rows > kPageRows) return false;
    const uint8_t attr = pageColour(&page);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kPageColumns; ++c) {
            const std::size_t to = static_cast<std::size_t>(2 * ((from + r) * kPageColumns + c));
            page[to] = laid[static_cast<std::size_t>(2 * (r * kPageColumns + c))];
            page[to + 1] = attr;
        }
    return true;
}

// The page whose day the overflow belongs to, holding the overflow, kept in the history.
void keepText(const std::string& day, const std::string& text, uint8_t attr) {
    std::string rest = text;
    while (!rest.empty()) {
        LaidPage laid = layText(rest, attr);
        diary::appendPageVersionLocked(storeKey(day), laid.record, "sincrex", history::now());
        if (laid.overflow.size() >= rest.size()) break;
        rest = laid.overflow;
    }
}

struct Remote {
    std::string file;
    vdir::Tag tag;
    bool changed = false;  // since the state (or new)
    bool readable = true;
    std::string bytes;  // when changed and read
    // What was read of it: only an item that changed is read, and a century's folder of
    // unchanged items holds no record each.
    std::unique_ptr<PageItem> read;
    const PageItem& item() const { return *read; }
};

// The digest a write checks the item against: of its bytes, when this run read them.
std::optional<uint64_t> contentOf(const Remote& r) {
    if (!r.changed) return {};
    return vdir::contentDigest(r.bytes);
}

struct Plan {
    // ARKIV: pages to store, with what the store held when they were decided.
    struct Save {
        std::string day;
        PageRecord record;
        std::string overflow;
    };
    std::vector<Save> saves;
    std::map<std::string, PageRecord> keep;  // other versions of conflicts, for the history
    // The folder: items to write or remove.
    struct Write {
        std::string day;
        std::string file;
        std::string bytes;
        vdir::Tag expected;
        bool remove = false;
        bool fold = false;                // a second item for the day, already on the page
        std::optional<uint64_t> content;  // of the item as read, when it was
    };
    std::vector<Write> writes;
};

}  // namespace

int syncDiary(const SyncRun& run, SyncReport& report) {
    auto say = [&](const std::string& text) { return std::string(kWhat) + text; };
    SyncState state;
    if (readSyncState(run.stateName, state) < 0) {
        report.refuse(say(run.stateName + ": stato dell'ultima sincronizzazione illeggibile: " +
                          "nulla è stato fatto."_cp));
        return -1;
    }
    if (state.items.size() && state.kind != "diario") {
        report.refuse(say(run.shownFolder + ": la cartella è sincronizzata con la rubrica."_cp));
        return -1;
    }
    std::vector<vdir::Item> listed;
    if (vdir::listItems(run.folder, ".ics", listed) != 0) {
        report.refuse(say(run.shownFolder + ": cartella non accessibile: nulla è stato fatto."_cp));
        return -1;
    }
    LocalDiary local;
    // A save another program (or this one, killed) left cut short is taken back first: the
    // diary is read as a whole save left it.
    if (diary::finishInterruptedSave() != 0) {
        report.refuse(
            say(errorState.failedFile + ": " +
                errorNumberText(errorState.errorNumber ? errorState.errorNumber : kDosReadError) +
                ": nulla è stato fatto."_cp));
        return -1;
    }
    if (local.read(state) != 0) {
        report.refuse(say(std::string(kDiaryIndexName) + ": " + errorNumberText(kDosReadError) +
                          ": nulla è stato fatto."_cp));
        return -1;
    }
    std::size_t localPages = 0;
    for (const auto& [day, page] : local.pages) localPages += page.hasText ? 1 : 0;
    // A side that is suddenly empty is a side that went missing, never a wish to delete.
    if (!state.items.empty() && listed.empty()) {
        report.refuse(say(run.shownFolder +
                          ": la cartella è vuota ma l'ultima sincronizzazione "_cp +
                          "vi ha lasciato " + std::to_string(state.items.size()) +
                          " elementi: nulla è stato cancellato."_cp));
        return -1;
    }
    if (!state.items.empty() && localPages == 0) {
        report.refuse(say("il diario è vuoto ma l'ultima sincronizzazione vi ha lasciato "_cp +
                          std::to_string(state.items.size()) +
                          " pagine: nulla è stato cancellato."_cp));
        return -1;
    }

    // The folder as it stands: items the state knows with the same tag are not read.
    std::map<std::string, std::string> dayOfFile;
    for (const auto& [day, item] : state.items) dayOfFile[item.file] = day;
    std::map<std::string, Remote> remote;  // by day
    std::vector<Remote> seconds;           // items for a day that already has one
    std::set<std::string> held;            // days left alone this run
    for (const vdir::Item& listedItem : listed) {
        Remote r;
        r.file = listedItem.name;
        r.tag = listedItem.tag;
        auto known = dayOfFile.find(r.file);
        if (known != dayOfFile.end() && state.items[known->second].tag == r.tag) {
            remote.insert_or_assign(remote.end(), known->second, std::move(r));
            continue;
        }
        r.changed = true;
        vdir::Tag readTag;
        if (vdir::readItem(run.folder, r.file, r.bytes, readTag) != 0 ||
            readPageItem(r.bytes, *(r.read = std::make_unique<PageItem>())) != 0) {
            report.refuse(say(r.file + ": elemento illeggibile, lasciato com'è."_cp));
            if (known != dayOfFile.end()) held.insert(known->second);
            continue;
        }
        r.tag = readTag;
        // An item the state knows stays with its day; a new one goes to the day it names.
        const std::string day = known != dayOfFile.end() ? known->second : dayKey(r.item().day);
        // A new item of another program for a day that has a page or an item already is a
        // second one for that day.
        bool taken = remote.count(day) || state.items.count(day) || local.hasText(day);
        // The day's page is this item's already (taken in by a run that ended before its
        // state was written): the item is the page's, not a second one.
        if (taken && !remote.count(day) && !state.items.count(day)) {
            const PageRecord here = local.record(day);
            taken = pageOfItem(r.item(), &here).record != here;
        }
        if (remote.count(day) || (known == dayOfFile.end() && !r.item().ours && taken)) {
            seconds.push_back(std::move(r));
            continue;
        }
        remote.insert_or_assign(remote.end(), day, std::move(r));
    }

    Plan plan;
    std::map<std::string, PageRecord> pageNow;  // the day's page after this run's receipts
    auto current = [&](const std::string& day) -> PageRecord {
        auto it = pageNow.find(day);
        return it != pageNow.end() ? it->second : local.record(day);
    };
    const std::time_t stamp = std::time(nullptr);
    SyncState next;
    next.kind = "diario";
    next.folder = run.folder;

    std::set<std::string> days;
    // Each in the days' order: every insert lands at the end.
    for (const auto& [day, item] : state.items) days.insert(days.end(), day);
    for (const auto& [day, page] : local.pages)
        if (page.hasText) days.insert(days.end(), day);
    for (const auto& [day, r] : remote) days.insert(days.end(), day);

    auto sendNew = [&](const std::string& day, const PageRecord& page) {
        Plan::Write w;
        w.day = day;
        w.file = vdir::fileNameFor(pageUid(dayOfKey(day)), ".ics");
        w.bytes = newPageItem(dayOfKey(day), page,
                              run.journal ? PageComponent::journal : PageComponent::event, stamp);
        w.expected = vdir::tagOf(run.folder + "/" + w.file);
        if (w.expected.exists()) {
            // A file of that name the state does not know: another item, never overwritten.
            report.refuse(
                say(w.file + ": esiste già, pagina del "_cp + shownDay(day) + " non inviata."));
            return;
        }
        plan.writes.push_back(std::move(w));
    };
    auto sendUpdate = [&](const std::string& day, const Remote& r, const PageRecord& page) {
        std::string old = r.bytes;
        vdir::Tag tag = r.tag;
        if (old.empty() && vdir::readItem(run.folder, r.file, old, tag) != 0) {
            report.refuse(say(r.file + ": elemento illeggibile, lasciato com'è."_cp));
            return;
        }
        Plan::Write w;
        w.day = day;
        w.file = r.file;
        w.expected = tag;
        w.content = vdir::contentDigest(old);
        if (updatePageItem(old, page, stamp, w.bytes) != 0) {
            report.refuse(say(r.file + ": elemento illeggibile, lasciato com'è."_cp));
            return;
        }
        plan.writes.push_back(std::move(w));
    };
    auto receive = [&](const std::string& day, const ItemPage& page) {
        plan.saves.push_back({day, page.record, page.overflow});
        pageNow[day] = page.record;
    };

    // A second item for a day: its text joins the day's page, and the item, all of whose
    // text the page now holds, goes.
    for (const Remote& r : seconds) {
        const std::string day = dayKey(r.item().day);
        PageRecord page = current(day);
        ItemPage theirs = pageOfItem(r.item(), &page);
        if (!theirs.overflow.empty() || !appendRows(page, theirs.record)) {
            report.refuse(say(r.file + ": secondo elemento del " + shownDay(day) +
                              ", non entra nella pagina: lasciato com'è."_cp));
            continue;
        }
        receive(day, {page, ""});
        ++report.received;
        report.note(
            say(r.file + ": secondo elemento del " + shownDay(day) + ", unito alla pagina."));
        plan.writes.push_back({day, r.file, "", r.tag, true, true, vdir::contentDigest(r.bytes)});
    }

    for (const std::string& day : days) {
        if (held.count(day)) continue;
        const auto known = state.items.find(day);
        const SyncedItem* s = known != state.items.end() ? &known->second : nullptr;
        const bool folded = pageNow.count(day) > 0;
        const bool l = folded ? recordHasText(pageNow[day].data()) : local.hasText(day);
        const uint64_t digest = folded ? digestOf(pageNow[day]) : (l ? local.pages[day].digest : 0);
        const auto rit = remote.find(day);
        const Remote* r = rit != remote.end() ? &rit->second : nullptr;
        const bool localChanged = s ? (!l || digest != s->digest) : l;
        // A file with another tag but the page the last run left (copied, touched, written
        // again alike) is no change.
        auto sameAsSynced = [&] {
            const PageRecord here = folded ? pageNow[day] : local.record(day);
            return digestOf(pageOfItem(r->item(), l ? &here : nullptr).record) == s->digest;
        };
        const bool remoteChanged = s ? (!r || (r->changed && !sameAsSynced())) : r != nullptr;
        if (!localChanged && !remoteChanged) continue;
        // Read only now: a day that did not change is never read.
        const PageRecord mine = folded ? pageNow[day] : (l ? local.record(day) : blankPage());

        if (localChanged && !remoteChanged) {
            if (!s) {
                sendNew(day, mine);
            } else if (l) {
                sendUpdate(day, *r, mine);
            } else {
                plan.writes.push_back({day, r->file, "", r->tag, true, false, contentOf(*r)});
            }
            continue;
        }
        if (!localChanged && remoteChanged) {
            if (!r) {  // removed in the folder: the page is cleared
                receive(day, {blankPage(), ""});
                ++report.deleted;
                continue;
            }
            ItemPage theirs = pageOfItem(r->item(), &mine);
            if (theirs.record != mine) {
                receive(day, theirs);
                ++report.received;
            }
            continue;
        }
        // Changed on both sides (or new on both): the same page is no conflict.
        if (!l && !r) continue;
        if (l && !r) {  // changed here, removed there: the page goes back
            sendNew(day, mine);
            ++report.conflicts;
            report.note(say("conflitto " + shownDay(day) +
                            ": cambiata qui e cancellata nella cartella, la pagina resta."));
            continue;
        }
        ItemPage theirs = pageOfItem(r->item(), &mine);
        if (l && theirs.record == mine) continue;  // already alike
        if (!l && !recordHasText(theirs.record.data())) continue;
        ++report.conflicts;
        plan.keep[day] = theirs.record;
        if (!theirs.overflow.empty()) keepText(day, theirs.overflow, pageColour(&mine));
        report.note(say("conflitto " + shownDay(day) + " (" + r->file +
                        "): resta la pagina di velmora, l'altra è fra le versioni precedenti."_cp));
        if (l)
            sendUpdate(day, *r, mine);
        else
            plan.writes.push_back({day, r->file, "", r->tag, true, false, contentOf(*r)});
    }

    // Every choice above stood on pages read whole.
    if (local.readFailed) {
        report.refuse(say(std::string(kDiaryArchiveName) + ": " + errorNumberText(kDosReadError) +
                          ": nulla è stato fatto."_cp));
        return -1;
    }
    // ARKIV first: what was received is on the device before the folder or the state moves.
    std::set<std::string> notSaved;
    for (auto& [day, other] : plan.keep)
        diary::appendPageVersionLocked(storeKey(day), other, "sincrex", history::now());
    // Every page received saved as one batch (a few syncs for them all, not a few each).
    std::vector<diary::PageToSave> batch;
    batch.reserve(plan.saves.size());
    for (const Plan::Save& save : plan.saves) {
        if (!save.overflow.empty()) keepText(save.day, save.overflow, pageColour(&save.record));
        batch.push_back({storeKey(save.day), save.record});
    }
    const diary::PagesSaved saved = diary::trySaveRecords(batch);
    for (std::size_t i = 0; i < plan.saves.size(); ++i) {
        const Plan::Save& save = plan.saves[i];
        if (i >= saved.saved) {
            notSaved.insert(save.day);
            report.refuse(say(
                shownDay(save.day) + ": pagina non salvata (" +
                errorNumberText(errorState.errorNumber ? errorState.errorNumber : kDosWriteError) +
                ")."));
            continue;
        }
        if (!save.overflow.empty())
            report.note(say(shownDay(save.day) +
                            ": il testo oltre le 20 righe è fra le versioni precedenti."_cp));
    }

    // Then the folder.
    std::map<std::string, vdir::Tag> written;
    // changedThere: days whose item another program changed during the run.
    std::set<std::string> removed, waiting, changedThere;
    // The new versions all at once (one flush of the disk for all of them), then removals.
    std::vector<vdir::WriteRequest> requests;
    for (Plan::Write& w : plan.writes)
        if (!w.remove && !notSaved.count(w.day))
            requests.push_back(
                {w.file, std::move(w.bytes), w.expected, w.content, vdir::WriteResult::failed, {}});
    vdir::writeItems(run.folder, requests);
    std::size_t nextRequest = 0;
    bool removals = false;
    for (Plan::Write& w : plan.writes) {
        if (notSaved.count(w.day)) {
            waiting.insert(w.day);
            continue;
        }
        vdir::Tag tag;
        vdir::WriteResult result;
        if (w.remove) {
            result = vdir::removeItem(run.folder, w.file, w.expected, w.content);
            removals = true;
        } else {
            result = requests[nextRequest].result;
            tag = requests[nextRequest++].tag;
        }
        if (result == vdir::WriteResult::changedMeanwhile) {
            report.note(say(w.file + ": cambiato durante la sincronizzazione, al prossimo giro."));
            waiting.insert(w.day);
            changedThere.insert(w.day);
            continue;
        }
        if (result == vdir::WriteResult::failed) {
            report.refuse(say(w.file + ": non scritto nella cartella."));
            waiting.insert(w.day);
            continue;
        }
        if (w.fold) continue;
        if (w.remove) {
            removed.insert(w.day);
            ++report.deleted;
        } else {
            written[w.day] = tag;
            ++report.sent;
        }
    }
    if (removals && vdir::syncFolder(run.folder) != 0)
        report.refuse(say(run.shownFolder + ": cartella non scritta sul disco."));

    // The state last: what both sides hold now.
    for (const std::string& day : days) {
        const auto known = state.items.find(day);
        const SyncedItem* old = known != state.items.end() ? &known->second : nullptr;
        if (held.count(day) || waiting.count(day) || notSaved.count(day)) {
            if (!old) continue;
            auto at = next.items.insert_or_assign(next.items.end(), day, *old);
            // Changed there in a way its tag may not show (rewritten in place within a tick
            // of the clock): the next run reads it.
            if (changedThere.count(day)) at->second.tag = {};
            continue;
        }
        if (removed.count(day)) continue;
        const bool l = pageNow.count(day) ? recordHasText(pageNow[day].data()) : local.hasText(day);
        if (!l) continue;
        SyncedItem item;
        // Only a page this run changed is read again.
        item.digest = pageNow.count(day) ? digestOf(pageNow[day]) : local.pages[day].digest;
        if (written.count(day)) {
            item.file = vdir::fileNameFor(pageUid(dayOfKey(day)), ".ics");
            if (old && remote.count(day)) item.file = remote[day].file;
            item.tag = written[day];
        } else if (remote.count(day)) {
            item.file = remote[day].file;
            item.tag = remote[day].tag;
        } else {
            continue;  // a page with no item (its sending was refused)
        }
        next.items.insert_or_assign(next.items.end(), day, std::move(item));
    }
    local.archive.close();
    // The store's tag stands for its pages' digests only when the state holds every page
    // with text, as the store now holds it: a page left for the next run (or not sent)
    // must be read again then.
    auto storedDigest = [&](const std::string& day) -> std::optional<uint64_t> {
        if (pageNow.count(day) && !notSaved.count(day)) {
            if (!recordHasText(pageNow[day].data())) return {};
            return digestOf(pageNow[day]);
        }
        if (!local.hasText(day)) return {};
        return local.pages[day].digest;
    };
    bool describesStore = true;
    for (const std::string& day : days) {
        const std::optional<uint64_t> digest = storedDigest(day);
        const auto item = next.items.find(day);
        describesStore =
            describesStore && (digest ? item != next.items.end() && item->second.digest == *digest
                                      : item == next.items.end());
    }
    next.storeTag = describesStore ? LocalDiary::storeTag() : std::string();
    // Nothing changed: nothing written, the state file included.
    if (!(next == state) && writeSyncState(run.stateName, next) != 0) {
        report.refuse(say(run.stateName + ": stato non salvato (" +
                          errorNumberText(lastDosError() ? lastDosError() : kDosWriteError) +
                          "); il prossimo giro lo ricostruisce."));
    }
    return 0;
}
