#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ticksieve {

// Appends little-endian values to a byte string; nothing is aligned.
class ByteWriter
{
public:
    void Int16(std::int16_t value) { Unsigned(static_cast<std::uint16_t>(value), 2); }
    void Int32(std::int32_t value) { Unsigned(static_cast<std::uint32_t>(value), 4); }
    void Double(double value) { Unsigned(std::bit_cast<std::uint64_t>(value), 8); }
    void Bytes(std::string_view bytes) { bytes_.append(bytes); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

    const std::string& Data() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    void Unsigned(std::uint64_t value, int count)
    {
        char buffer[8];
        for (int i = 0; i < count; ++i)
            buffer[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
        bytes_.append(buffer, static_cast<std::size_t>(count));
    }

    std::string bytes_;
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
