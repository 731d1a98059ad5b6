// A vdir collection: a folder with one item per file (.ics or .vcf), named by its UID.
// An item's ETag is its file's modification time, size and inode, so an item that did not
// change is never read. New versions are written as a temporary file in the folder and
// renamed over the old, never half written; a file that changed since it was read is left
// as it stands, up to the rename itself: the old file is exchanged with the new in one step
// and checked where no other writer looks (tag, and content when it was read), and put
// back when it is not the one read. A new item is put only where no file stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vdir {

struct Tag {
    int64_t mtimeNs = 0;
    int64_t size = -1;  // -1: no file
    uint64_t inode = 0;
    bool operator==(const Tag&) const = default;
    bool exists() const { return size >= 0; }
};

struct Item {
    std::string name;  // the file's name in the folder
    Tag tag;
};

// Every item of the folder whose name ends in extension (".ics"), in name order; hidden
// and temporary files are no items. 0, or -1 (errno set) when the folder cannot be read.
int listItems(const std::string& folder, std::string_view extension, std::vector<Item>& items);

// The item's bytes and the tag of what was read: 0, -1 when it cannot be read.
int readItem(const std::string& folder, const std::string& name, std::string& bytes, Tag& tag,
             std::size_t maxBytes = 16u << 20);

enum class WriteResult { written, changedMeanwhile, failed };

// The digest of an item's bytes, that a write checks the item it replaces against.
uint64_t contentDigest(std::string_view bytes);

// Puts bytes in the item's place. expected: the tag the item had when it was read (a tag
// that does not exist: the item must still be absent); content: the digest of the bytes
// read, when they were. A file found otherwise at the rename is not overwritten. tag: the
// new file's.
WriteResult writeItem(const std::string& folder, const std::string& name, std::string_view bytes,
                      const Tag& expected, Tag& tag, std::optional<uint64_t> content = {});
// Removes the item when it is still the one expected, as a write checks it (absent already
// counts as removed); syncFolder puts the removal on the device.
WriteResult removeItem(const std::string& folder, const std::string& name, const Tag& expected,
                       std::optional<uint64_t> content = {});

// Many items at once, as writeItem writes one: every temporary file first, then all of
// them on the device in one flush of the file system, then each renamed in its item's
// place, then the folder's entries on the device. The result and new tag of each in its
// request.
struct WriteRequest {
    std::string name;
    std::string bytes;
    Tag expected;
    std::optional<uint64_t> content;  // of the bytes read, when they were
    WriteResult result = WriteResult::failed;
    Tag tag;
};
void writeItems(const std::string& folder, std::vector<WriteRequest>& requests);

// The folder's entries on the device (after removals): 0, or -1.
int syncFolder(const std::string& folder);

// The tag of a file now (size -1: none).
Tag tagOf(const std::string& path);

// A file name for a UID: characters that have no place in a name become '_'.
std::string fileNameFor(std::string_view uid, std::string_view extension);

}  // namespace vdir
