#pragma once

#include "ScanLibraryFormat.h"
#include "ScanRecords.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// The file bytes of each scan record of a library, kept in step with its scan list so that writing the
// library again encodes only the records that changed since it was read or last written. Every change to
// the scan list is told here (Inserted, Erased, Changed); a record without bytes is encoded when the
// library is next composed, and keeps those bytes.
class ScanRecordCache
{
public:
    // Takes over the bytes the library was read from: each record the reader found reusable keeps its slice.
    void Adopt(std::string fileBytes, const std::vector<ScanRecordPlace>& places);
    // A list of count records, none with known bytes.
    void Reset(std::size_t count);

    void Inserted(std::size_t index); // a new record now stands at index
    void Erased(std::size_t index);   // the record at index is gone; the later ones move up
    void Changed(std::size_t index);  // the record at index holds something else now

    // The whole library file in pieces, in order: the head, then the scan records (records that lie side by
    // side in the bytes read come as one piece). Joined, they are SerializeScanLibrary(library). The pieces stay valid
    // until the next call that changes this cache. False, with the writer's error, when a text cannot be
    // stored; the records encoded before it keep their bytes.
    bool Compose(const ScanLibraryLists& library, std::vector<std::string_view>& pieces, std::string& error);

    std::size_t Count() const { return entries_.size(); }
    std::size_t KnownCount() const;
    // How many records the last Compose had to encode.
    std::size_t EncodedByLastCompose() const { return encoded_; }

private:
    // A record's bytes: its own, or Size bytes of file_ at Offset, or none (Size 0 and Own empty).
    struct Entry
    {
        std::string Own;
        std::size_t Offset = 0;
        std::size_t Size = 0;

        bool Known() const { return !Own.empty() || Size > 0; }
    };
    std::string_view Bytes(const Entry& entry) const;

    std::string file_;
    std::string head_;
    std::vector<Entry> entries_;
    std::size_t encoded_ = 0;
};

} // namespace ticksieve
