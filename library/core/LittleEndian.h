#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ticksieve {

// Appends little-endian values to a byte string; nothing is aligned. The string grows in large steps
// and each value is stored in place, so that a library of many small fields is written quickly.
class ByteWriter
{
public:
    void Int16(std::int16_t value) { Store(static_cast<std::uint16_t>(value)); }
    void Int32(std::int32_t value) { Store(static_cast<std::uint32_t>(value)); }
    void Double(double value) { Store(std::bit_cast<std::uint64_t>(value)); }
    void Bytes(std::string_view bytes)
    {
        if (!bytes.empty())
            std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    }
    // Makes room for at least this many bytes in all.
    void Reserve(std::size_t size)
    {
        if (size > bytes_.size())
            bytes_.resize(size);
    }

    std::size_t Size() const { return size_; }
    std::string Take()
    {
        bytes_.resize(size_);
        size_ = 0;
        return std::move(bytes_);
    }

private:
    // The next count bytes of the string, which the caller fills.
    char* Room(std::size_t count)
    {
        if (bytes_.size() - size_ < count) [[unlikely]]
            Grow(count);
        char* place = bytes_.data() + size_;
        size_ += count;
        return place;
    }
    void Grow(std::size_t count) { bytes_.resize(std::max(bytes_.size() * 2, size_ + count)); }

    template <typename U> void Store(U value)
    {
        char* place = Room(sizeof(U));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(place, &value, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i)
                place[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
        }
    }

    std::string bytes_; // bytes_.size() is the room made so far; the bytes written are the first size_
    std::size_t size_ = 0;
};

// Reads little-endian values from a byte string. Every read first checks that
// the bytes are there and returns false, reading nothing, when they are not.
class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return bytes_.size() - offset_; }

    bool Int16(std::int16_t& value) { return Signed(value, 2); }
    bool Int32(std::int32_t& value) { return Signed(value, 4); }
    bool Double(double& value)
    {
        std::uint64_t raw = 0;
        if (!Unsigned(raw, 8))
            return false;
        value = std::bit_cast<double>(raw);
        return true;
    }
    bool Bytes(std::size_t count, std::string_view& out)
    {
        if (count > Remaining())
            return false;
        out = bytes_.substr(offset_, count);
        offset_ += count;
        return true;
    }

private:
    bool Unsigned(std::uint64_t& value, std::size_t count)
    {
        if (count > Remaining())
            return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[offset_ + i])) << (8 * i);
        offset_ += count;
        return true;
    }
    template <typename T> bool Signed(T& value, std::size_t count)
    {
        std::uint64_t raw = 0;
        if (!Unsigned(raw, count))
            return false;
        using U = std::make_unsigned_t<T>;
        value = static_cast<T>(static_cast<U>(raw));
        return true;
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

} // namespace ticksieve
