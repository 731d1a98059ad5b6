/*
 * Keeps the state of one folder's last sync as tab-separated text: a header, the kind, the folder,
 * an optional store tag, one voce line per item and a closing fine. writeSyncState builds the
 * whole text in memory, writes it to a neighbouring file and renames that over the old one.
 * readSyncState takes the text apart line by line and refuses what it does not recognise. The two
 * must change together, since the reader goes by exact field counts.
 */
#include "store/sync/sync_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dosfs.h"

namespace {

constexpr std::string_view kHeader = "velmora sincrex 1";
constexpr int kDosInvalidData = 13;

// An empty line still gives one empty field, so f[0] in the reader always exists, and two tabs in
// a row give an empty field between them. The views point into the line's text and are valid only
// as long as it is.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) return out;
        from = tab + 1;
    }
}

// The copy gives strtoll the terminator a view lacks. Twenty characters hold the longest 64-bit
// value with its sign; trailing text or an overflow, told by errno, is refused and leaves out as
// it was.
bool number(std::string_view text, int64_t& out, int base = 10) {
    if (text.empty() || text.size() > 20) return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, base);
    if (*end != '\0' || errno) return false;
    out = v;
    return true;
}

bool unsignedNumber(std::string_view text, uint64_t& out, int base) {
    if (text.empty() || text.size() > 20) return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, base);
    if (*end != '\0' || errno) return false;
    out = v;
    return true;
}

std::string hexOf(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that a byte above 127 cannot give a negative index: 233 splits into 14 and 9
    // and becomes "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool bytesOfHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        uint64_t v = 0;
        if (!unsignedNumber(hex.substr(i, 2), v, 16)) return false;
        out += static_cast<char>(v);
    }
    return true;
}

int fail(int number) {
    setLastDosError(number);
    return -1;
}

// The state file's name beside the state (the new one written first).
std::string freshName(std::string_view name) {
    std::string out(name);
    // S1234567.SIN gives S1234567.SIW in the same directory, so the rename stays within one file
    // system. The name must not be empty.
    out.back() = 'W';
    return out;
}

}  // namespace

// The results are stored in state files, so another constant or order of the two steps would make
// old digests disagree with unchanged bytes.
uint64_t syncDigest(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string syncStateName(std::string_view kind, std::string_view absoluteFolder) {
    // The tab keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise give the same
    // bytes to hash.
    const uint64_t h = syncDigest(std::string(kind) + "\t" + std::string(absoluteFolder));
    // The low 28 bits fill exactly seven hex digits, padded with zeros, so the S and the digits
    // make eight characters: bits of value 0xA5 give S00000A5.SIN.
    char name[32];
    std::snprintf(name, sizeof name, "ARKIV\\S%07llX.SIN",
                  static_cast<unsigned long long>(h & 0xFFFFFFF));
    return name;
}

int readSyncState(std::string_view name, SyncState& state) {
    state.items.clear();
    DosFile file;
    if (file.open(name, FileMode::readBinary) != 0) {
        // Only a missing file counts as no state yet, and its error is cleared; another failure to
        // open is reported with the error kept.
        if (lastDosError() == kDosFileNotFound) {
            setLastDosError(0);
            return 0;
        }
        return -1;
    }
    // Read whole, in one go: a century's diary has a state of a few megabytes.
    const int64_t size = file.size();
    if (size < 0) return -1;
    std::string text(static_cast<std::size_t>(size), '\0');
    const long got = file.read(text.data(), text.size());
    if (got < 0) return -1;
    text.resize(static_cast<std::size_t>(got));
    // Its lines, each without its LF and one CR before it; a last one without its end too.
    std::string_view rest = text;
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) return fail(kDosInvalidData);
    bool ended = false;
    while (nextLine(line)) {
        // Nothing may follow the closing line, not even an empty one.
        if (ended) return fail(kDosInvalidData);
        const std::vector<std::string_view> f = fields(line);
        if (f[0] == "genere" && f.size() == 2) {
            state.kind = std::string(f[1]);
        } else if (f[0] == "cartella" && f.size() == 2) {
            state.folder = std::string(f[1]);
        } else if (f[0] == "archivio" && f.size() == 2) {
            state.storeTag = std::string(f[1]);
        } else if (f[0] == "voce" && (f.size() == 7 || f.size() == 8)) {
            // Seven fields make an item without text, eight one with its text in hex. On a failure
            // here the items read so far stay in the map, so state is usable only after a return
            // of 1.
            SyncedItem item;
            item.file = std::string(f[2]);
            if (!number(f[3], item.tag.mtimeNs) || !number(f[4], item.tag.size) ||
                !unsignedNumber(f[5], item.tag.inode, 10) || !unsignedNumber(f[6], item.digest, 16))
                return fail(kDosInvalidData);
            if (f.size() == 8 && !bytesOfHex(f[7], item.text)) return fail(kDosInvalidData);
            // Written in the keys' order: each lands at the end.
            state.items.insert_or_assign(state.items.end(), std::string(f[1]), std::move(item));
        } else if (f[0] == "fine" && f.size() == 1) {
            ended = true;
        } else {
            return fail(kDosInvalidData);
        }
    }
    // A state without its last line was cut short: never taken for a smaller one.
    if (!ended) return fail(kDosInvalidData);
    setLastDosError(0);
    return 1;
}

int writeSyncState(std::string_view name, const SyncState& state) {
    const std::string fresh = freshName(name);
    DosFile out;
    if (out.open(fresh, FileMode::writeBinary) != 0) return -1;
    std::string text = std::string(kHeader) + "\r\ngenere\t" + state.kind + "\r\ncartella\t" +
                       state.folder + "\r\n";
    if (!state.storeTag.empty()) text += "archivio\t" + state.storeTag + "\r\n";
    // Four tabs, three numbers of at most 20 characters and 16 hex digits come to 80, plus the
    // terminator.
    char buffer[96];
    for (const auto& [key, item] : state.items) {
        std::snprintf(buffer, sizeof buffer, "\t%lld\t%lld\t%llu\t%016llx",
                      static_cast<long long>(item.tag.mtimeNs),
                      static_cast<long long>(item.tag.size),
                      static_cast<unsigned long long>(item.tag.inode),
                      static_cast<unsigned long long>(item.digest));
        text += "voce\t" + key + "\t" + item.file + buffer;
        // Hex keeps a tab or line end in the text from splitting the line; 343 bytes become 686
        // digits.
        if (!item.text.empty()) text += "\t" + hexOf(item.text);
        text += "\r\n";
    }
    text += "fine\r\n";
    auto abandon = [&] {
        out.close();
        deleteFile(fresh);
        return fail(kDosWriteError);
    };
    // A failure up to and including the close drops the new file before the rename, so the old
    // state is untouched.
    if (out.writeText(text) != 0 || out.flush() != 0 || out.sync() != 0) return abandon();
    if (out.close() != 0) return abandon();
    if (std::rename(hostPath(fresh).c_str(), hostPath(name).c_str()) != 0) {
        deleteFile(fresh);
        return fail(kDosWriteError);
    }
    // The rename is a change to the directory, so it is sure to outlast a power cut only once the
    // directory itself is synced.
    if (syncDirectory("ARKIV") != 0) return fail(kDosWriteError);
    return 0;
}
