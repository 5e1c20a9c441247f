#include "ScanRecordCache.h"

#include <algorithm>
#include <utility>

namespace ticksieve {

void ScanRecordCache::Adopt(std::string fileBytes, const std::vector<ScanRecordPlace>& places)
{
    file_ = std::move(fileBytes);
    entries_.clear();
    entries_.reserve(places.size());
    for (const ScanRecordPlace& place : places) {
        Entry entry;
        if (place.Reusable && place.Size > 0 && place.Offset <= file_.size() &&
            place.Size <= file_.size() - place.Offset) {
            entry.Offset = place.Offset;
            entry.Size = place.Size;
        }
        entries_.push_back(std::move(entry));
    }
}

void ScanRecordCache::Reset(std::size_t count)
{
    file_.clear();
    file_.shrink_to_fit();
    entries_.clear();
    entries_.resize(count);
}

void ScanRecordCache::Inserted(std::size_t index)
{
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(std::min(index, entries_.size())), Entry{});
}

void ScanRecordCache::Erased(std::size_t index)
{
    if (index < entries_.size())
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ScanRecordCache::Changed(std::size_t index)
{
    if (index < entries_.size())
        entries_[index] = Entry{};
}

std::size_t ScanRecordCache::KnownCount() const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.Known(); }));
}

std::string_view ScanRecordCache::Bytes(const Entry& entry) const
{
    if (!entry.Own.empty())
        return entry.Own;
    return std::string_view(file_).substr(entry.Offset, entry.Size);
}

bool ScanRecordCache::Compose(const ScanLibraryLists& library, std::vector<std::string_view>& pieces,
                              std::string& error)
{
    encoded_ = 0;
    pieces.clear();
    // Out of step with the list (which no caller should allow): every record is encoded afresh.
    if (entries_.size() != library.Scans.size())
        Reset(library.Scans.size());

    LibraryBytesResult head = SerializeLibraryHead(library);
    if (!head.Bytes) {
        error = std::move(head.Error);
        return false;
    }
    head_ = std::move(*head.Bytes);

    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.Known())
            continue;
        LibraryBytesResult record = SerializeScanRecord(library.Scans[i]);
        if (!record.Bytes) {
            error = std::move(record.Error);
            return false;
        }
        entry.Own = std::move(*record.Bytes);
        ++encoded_;
    }

    // Records that follow each other in the bytes read are joined into one piece, so that the unchanged
    // runs of a library go to the file without being copied.
    pieces.push_back(head_);
    std::string_view run;
    for (const Entry& entry : entries_) {
        const std::string_view bytes = Bytes(entry);
        if (!run.empty() && run.data() + run.size() == bytes.data()) {
            run = std::string_view(run.data(), run.size() + bytes.size());
            continue;
        }
        if (!run.empty())
            pieces.push_back(run);
        run = bytes;
    }
    if (!run.empty())
        pieces.push_back(run);
    return true;
}

} // namespace ticksieve
