/*
 * Reconciles the address book with a folder of vCards in one pass. Three views are keyed by entry
 * identity: the state of the last run, the book and the folder. For each key the run decides which
 * side changed and collects the outcome as a new book and a list of card writes. All decisions
 * come before the first write; then the history and the book are saved, then the folder, and last
 * the state is rebuilt from what succeeded. A known key whose step was refused or failed keeps its
 * old state item, so the next run compares it again.
 */
#include "tools/sincrex/book_sync.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "store/book/book_history.h"
#include "store/book/entry_identity.h"
#include "store/history/history_file.h"
#include "store/sync/sync_state.h"
#include "store/sync/vdir.h"
#include "tools/common/contact_text.h"
#include "tools/common/contact_write.h"
#include "tools/sincrex/card_item.h"

namespace {

constexpr std::string_view kWhat = "sincrex: rubrica: ";

// Eight hex digits with leading zeros: 0x1a2b gives "00001a2b". The fixed width keeps the maps in
// numeric order, and syncBook turns a key back into the number with base 16.
std::string idKey(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(id));
    return text;
}

std::string textOf(const AddressRecord& r) {
    return std::string(r.text.data(), r.text.size());
}

// A text whose length is not the record's is not copied, and the result is then a blank record
// with the identity alone.
AddressRecord recordOfText(const std::string& text, uint32_t id) {
    AddressRecord r = blankRecord();
    if (text.size() == r.text.size()) std::memcpy(r.text.data(), text.data(), text.size());
    setEntryId(r, id);
    return r;
}

// How a line names an entry: surname and name, else the company, else its identity.
std::string entryName(const AddressRecord& r) {
    std::string name(trimEnd(fieldText(r, field::surname)));
    const std::string first(trimEnd(fieldText(r, field::firstName)));
    if (!first.empty()) name += (name.empty() ? "" : " ") + first;
    if (name.empty()) name = std::string(trimEnd(fieldText(r, field::company)));
    if (name.empty()) name = entryUid(r);
    return name;
}

// One card of the folder. An unchanged card is not read, so its bytes and card stay empty and only
// file and tag can be relied on.
struct Remote {
    std::string file;
    vdir::Tag tag;
    // True when the state does not know the file or holds another tag for it. The fields may still
    // be the same; the main loop compares them.
    bool changed = false;
    std::string bytes;
    CardEntry card;
};

// A pending change to the folder, carried out after the book is saved. The expected tag and the
// digest describe the card the decision was based on, so that a change made since then can be
// noticed. A removal leaves bytes empty.
struct Write {
    std::string key;
    std::string file;
    std::string bytes;
    vdir::Tag expected;
    bool remove = false;
    std::optional<uint64_t> content;  // of the card as read, when it was
};

// The digest a write checks the card against: of its bytes, when this run read them.
std::optional<uint64_t> contentOf(const Remote& r) {
    // A card that was not read has no digest to give, and its tag alone stands for it.
    if (!r.changed) return {};
    return vdir::contentDigest(r.bytes);
}

}  // namespace

int syncBook(const SyncRun& run, const BookFiles& files, SyncReport& report) {
    auto say = [&](const std::string& text) { return std::string(kWhat) + text; };
    SyncState state;
    if (readSyncState(run.stateName, state) < 0) {
        report.refuse(say(run.stateName + ": stato dell'ultima sincronizzazione illeggibile: " +
                          "nulla è stato fatto."_cp));
        return -1;
    }
    // The kind matters only while the state holds items: an empty state can be taken over by the
    // address book.
    if (state.items.size() && state.kind != "rubrica") {
        report.refuse(say(run.shownFolder + ": la cartella è sincronizzata con il diario."_cp));
        return -1;
    }
    std::vector<vdir::Item> listed;
    if (vdir::listItems(run.folder, ".vcf", listed) != 0) {
        report.refuse(say(run.shownFolder + ": cartella non accessibile: nulla è stato fatto."_cp));
        return -1;
    }
    std::vector<AddressRecord> loaded;
    if (readBookFile(loaded, kMaxBookFileRecords, files) < 0) {
        report.refuse(say(std::string(files.book) + ": " + errorNumberText(lastDosError()) +
                          ": nulla è stato fatto."_cp));
        return -1;
    }
    // Must come before the map below is built, since identity is the key for everything that
    // follows.
    giveIdentities(loaded);
    // Without this stop, each synced entry would count as deleted in the folder: with 200 items in
    // the state and an untouched book, all 200 would leave the book.
    if (!state.items.empty() && listed.empty()) {
        report.refuse(say(run.shownFolder +
                          ": la cartella è vuota ma l'ultima sincronizzazione "_cp +
                          "vi ha lasciato " + std::to_string(state.items.size()) +
                          " voci: nulla è stato cancellato."_cp));
        return -1;
    }
    // The same stop for the other side: an empty book would otherwise have the synced cards
    // removed from the folder.
    if (!state.items.empty() && loaded.empty()) {
        report.refuse(say("la rubrica è vuota ma l'ultima sincronizzazione vi ha lasciato "_cp +
                          std::to_string(state.items.size()) +
                          " voci: nulla è stato cancellato."_cp));
        return -1;
    }

    std::map<std::string, AddressRecord> local;  // by identity
    for (const AddressRecord& r : loaded) local[idKey(entryId(r))] = r;

    // Finds a card's entry by file name, so a card the state knows stays with its entry even when
    // its UID was edited.
    std::map<std::string, std::string> keyOfFile;
    for (const auto& [key, item] : state.items) keyOfFile[item.file] = key;
    std::map<std::string, Remote> remote;
    std::set<std::string> held;
    for (const vdir::Item& listedItem : listed) {
        Remote r;
        r.file = listedItem.name;
        r.tag = listedItem.tag;
        auto known = keyOfFile.find(r.file);
        // Same file and same tag: the card is taken to hold what the state's text says and is not
        // read.
        if (known != keyOfFile.end() && state.items[known->second].tag == r.tag) {
            remote[known->second] = std::move(r);
            continue;
        }
        r.changed = true;
        vdir::Tag tag;
        if (vdir::readItem(run.folder, r.file, r.bytes, tag) != 0 ||
            readCardEntry(r.bytes, r.card) != 0) {
            report.refuse(say(r.file + ": scheda illeggibile, lasciata com'è."_cp));
            // Held keys are skipped by the main loop. Otherwise the key would be absent from
            // remote, count as deleted in the folder, and cost the book its entry.
            if (known != keyOfFile.end()) held.insert(known->second);
            continue;
        }
        // The tag that came with the bytes replaces the listed one, so the later check concerns
        // the version really read.
        r.tag = tag;
        // A card without a UID is known by its file's name.
        const std::string key = known != keyOfFile.end()
                                    ? known->second
                                    : idKey(idOfUid(r.card.uid.empty() ? r.file : r.card.uid));
        // The card listed first keeps the key. A file the state does not know is also turned away
        // when the state already ties its identity to an entry.
        if (remote.count(key) || (known == keyOfFile.end() && state.items.count(key))) {
            report.refuse(say(r.file + ": un'altra scheda ha lo stesso UID, lasciata com'è."_cp));
            continue;
        }
        remote[key] = std::move(r);
    }

    // The union of the three sides. A key found only in the state is an entry gone from both,
    // which must drop out of the next state.
    std::set<std::string> keys;
    for (const auto& [key, item] : state.items) keys.insert(key);
    for (const auto& [key, r] : local) keys.insert(key);
    for (const auto& [key, r] : remote) keys.insert(key);

    // Receipts and deletions go into this copy. local stays as read, for the comparisons and for
    // the state when the save fails.
    std::map<std::string, AddressRecord> book = local;  // the book after this run
    std::vector<AddressRecord> others;                  // conflicts' other versions
    std::vector<Write> writes;
    std::set<std::string> refusedKeys;
    int receivedNow = 0, deletedHere = 0;

    // Queues a card for an entry that has none. The tag is taken of a file that should not exist;
    // if it does, the entry goes to refusedKeys and the state does not record it as sent.
    auto sendNew = [&](const std::string& key, const AddressRecord& entry) {
        Write w;
        w.key = key;
        w.file = vdir::fileNameFor(entryUid(entry), ".vcf");
        w.bytes = vcardOf(entry);
        w.expected = vdir::tagOf(run.folder + "/" + w.file);
        if (w.expected.exists()) {
            report.refuse(
                say(w.file + ": esiste già, voce "_cp + entryName(entry) + " non inviata."));
            refusedKeys.insert(key);
            return;
        }
        writes.push_back(std::move(w));
    };
    // Queues a rewrite of an existing card. The before record decides what is touched: updateCard
    // lays in only the fields that differ between before and now.
    auto sendUpdate = [&](const std::string& key, const Remote& r, const AddressRecord& before,
                          const AddressRecord& now) {
        std::string old = r.bytes;
        vdir::Tag tag = r.tag;
        Write w;
        w.key = key;
        w.file = r.file;
        // The order matters: a card not read earlier is read here first, and updateCard then works
        // on those bytes.
        if ((old.empty() && vdir::readItem(run.folder, r.file, old, tag) != 0) ||
            updateCard(old, before, now, w.bytes) != 0) {
            report.refuse(say(r.file + ": scheda illeggibile, lasciata com'è."_cp));
            refusedKeys.insert(key);
            return;
        }
        // Set only after the possible read, which may have replaced the tag, so tag and digest
        // describe the same bytes.
        w.expected = tag;
        w.content = vdir::contentDigest(old);
        writes.push_back(std::move(w));
    };
    // A record read from a card has no identity; it gets the entry's before it enters the book or
    // the history.
    auto theirsOf = [](const Remote& r, uint32_t id) {
        AddressRecord entry = r.card.record;
        setEntryId(entry, id);
        return entry;
    };

    for (const std::string& key : keys) {
        if (held.count(key)) continue;
        const uint32_t id = static_cast<uint32_t>(std::stoul(key, nullptr, 16));
        const SyncedItem* s = state.items.count(key) ? &state.items[key] : nullptr;
        const auto lit = local.find(key);
        const AddressRecord* l = lit != local.end() ? &lit->second : nullptr;
        const auto rit = remote.find(key);
        const Remote* r = rit != remote.end() ? &rit->second : nullptr;
        // s, l and r are the state, the book and the folder, null where the entry is absent. With
        // s, a side changed when it is gone or its text differs; without s, mere presence is a
        // change. If the state and the card hold text A and the book holds B, only localChanged is
        // true and the card is updated.
        const bool localChanged = s ? (!l || textOf(*l) != s->text) : l != nullptr;
        // A card with another tag but the entry the last run left is no change.
        const bool remoteChanged =
            s ? (!r || (r->changed && textOf(r->card.record) != s->text)) : r != nullptr;
        if (!localChanged && !remoteChanged) continue;
        const AddressRecord before = s ? recordOfText(s->text, id) : blankRecord();

        if (localChanged && !remoteChanged) {
            // Not in the state: a new card. Still in the book: an update. Gone from the book: a
            // removal. In the last two cases r cannot be null, because a missing card would have
            // set remoteChanged.
            if (!s)
                sendNew(key, *l);
            else if (l)
                sendUpdate(key, *r, before, *l);
            else
                writes.push_back({key, r->file, "", r->tag, true, contentOf(*r)});
            continue;
        }
        if (!localChanged && remoteChanged) {
            // The card is gone and the entry here is as the last run left it, so the deletion is
            // followed.
            if (!r) {
                book.erase(key);
                ++deletedHere;
                continue;
            }
            // A card with nothing for the book's fields is refused, so it cannot empty an existing
            // entry.
            if (r->card.blank) {
                report.refuse(say(r->file + ": nessun dato per i campi della rubrica."));
                refusedKeys.insert(key);
                continue;
            }
            const AddressRecord theirs = theirsOf(*r, id);
            if (l && textOf(theirs) == textOf(*l)) continue;
            // Only an entry new to the book can exceed the limit; replacing one does not make the
            // book grow. Deletions of earlier keys have already freed their places.
            if (!l && book.size() >= static_cast<std::size_t>(kMaxRecords)) {
                report.refuse(say(r->file + ": rubrica piena (" + std::to_string(kMaxRecords) +
                                  " voci), non importata."));
                refusedKeys.insert(key);
                continue;
            }
            book[key] = theirs;
            ++receivedNow;
            continue;
        }
        // Deleted on both sides: no write is needed, and the key drops out of the state below.
        if (!l && !r) continue;
        // An edit wins over a deletion. The old card no longer exists, so the entry goes out as a
        // new one.
        if (l && !r) {
            sendNew(key, *l);
            ++report.conflicts;
            report.note(say("conflitto: " + entryName(*l) +
                            ": cambiata qui e cancellata nella cartella, la voce resta."));
            continue;
        }
        const AddressRecord theirs = theirsOf(*r, id);
        if (l && textOf(theirs) == textOf(*l)) continue;  // already alike
        ++report.conflicts;
        // The card's version is set aside for the history before the write that replaces or
        // removes it is queued.
        others.push_back(theirs);
        report.note(say("conflitto: " + entryName(theirs) + " (" + r->file +
                        "): resta la voce di velmora, l'altra è fra le voci cancellate."_cp));
        // Sent whole: every field of velmora's differs from the card's where they differ.
        if (l)
            sendUpdate(key, *r, theirs, *l);
        else
            writes.push_back({key, r->file, "", r->tag, true, contentOf(*r)});
    }

    // ARKIV first: the book with what was received, the other versions in its history.
    bool bookSaved = true;
    if (!others.empty()) appendBookEntriesLocked(others, "sincrex", files.history);
    // Surviving records keep their order in the file and new ones follow. With A, B, C loaded, B
    // deleted and D received, the result is A, C, D.
    std::vector<AddressRecord> final;
    for (const AddressRecord& r : loaded)
        if (book.count(idKey(entryId(r)))) final.push_back(book[idKey(entryId(r))]);
    std::set<std::string> inLoaded;
    for (const AddressRecord& r : loaded) inLoaded.insert(idKey(entryId(r)));
    for (const auto& [key, r] : book)
        if (!inLoaded.count(key)) final.push_back(r);
    // Sending cards does not alter the book, so a run that only sends does not save it.
    if (receivedNow > 0 || deletedHere > 0) {
        BookSaveResult saved = saveVisitChanges(loaded, final, files);
        if (saved.status != 0) {
            // The run goes on to the folder even so; the flag makes the state below describe the
            // book as it was loaded.
            bookSaved = false;
            report.refuse(say(std::string(files.book) + ": rubrica non salvata (" +
                              errorNumberText(saved.dosError ? saved.dosError : kDosWriteError) +
                              ")."));
        } else {
            report.received += receivedNow;
            report.deleted += deletedHere;
        }
    }

    std::map<std::string, vdir::Tag> written;
    // changedThere: entries whose card another program changed during the run.
    std::set<std::string> removed, waiting, changedThere;
    // Holds the writes that are not removals, in the order of writes. Their bytes are moved out
    // here, so the loop below must not use them.
    std::vector<vdir::WriteRequest> requests;
    for (Write& w : writes)
        if (!w.remove)
            requests.push_back(
                {w.file, std::move(w.bytes), w.expected, w.content, vdir::WriteResult::failed, {}});
    vdir::writeItems(run.folder, requests);
    // Advances only on writes that are not removals. Out of step with the list above, it would
    // give a card another card's result and tag.
    std::size_t nextRequest = 0;
    bool removals = false;
    for (Write& w : writes) {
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
            report.note(say(w.file + ": cambiata durante la sincronizzazione, al prossimo giro."));
            // Waiting keys keep their old state item, so the difference is met again on the next
            // run.
            waiting.insert(w.key);
            changedThere.insert(w.key);
            continue;
        }
        if (result == vdir::WriteResult::failed) {
            report.refuse(say(w.file + ": non scritta nella cartella."));
            waiting.insert(w.key);
            continue;
        }
        if (w.remove) {
            removed.insert(w.key);
            ++report.deleted;
        } else {
            written[w.key] = tag;
            ++report.sent;
        }
    }
    if (removals && vdir::syncFolder(run.folder) != 0)
        report.refuse(say(run.shownFolder + ": cartella non scritta sul disco."));

    SyncState next;
    next.kind = "rubrica";
    next.folder = run.folder;
    // The state must describe what the book file holds: the new book after a good save, the loaded
    // one otherwise.
    const std::map<std::string, AddressRecord>& now = bookSaved ? book : local;
    for (const std::string& key : keys) {
        const SyncedItem* old = state.items.count(key) ? &state.items[key] : nullptr;
        if (held.count(key) || waiting.count(key) || refusedKeys.count(key) ||
            (!bookSaved && (remote.count(key) && remote[key].changed))) {
            // An unsettled entry the state never knew gets no item and counts as new again next
            // time.
            if (!old) continue;
            next.items[key] = *old;
            // Changed there in a way its tag may not show: the next run reads it.
            if (changedThere.count(key)) next.items[key].tag = {};
            continue;
        }
        if (removed.count(key) || !now.count(key)) continue;
        SyncedItem item;
        item.text = textOf(now.at(key));
        item.digest = syncDigest(item.text);
        if (written.count(key)) {
            // A card sent as new is not in remote, so its name is derived again exactly as sendNew
            // did.
            item.file = remote.count(key) ? remote[key].file
                                          : vdir::fileNameFor(entryUid(now.at(key)), ".vcf");
            item.tag = written[key];
        } else if (remote.count(key)) {
            item.file = remote[key].file;
            item.tag = remote[key].tag;
        } else {
            continue;
        }
        next.items[key] = item;
    }
    // Nothing changed: nothing written, the state file included.
    if (!(next == state) && writeSyncState(run.stateName, next) != 0)
        report.refuse(
            say(run.stateName + ": stato non salvato; il prossimo giro lo ricostruisce."));
    return 0;
}
