/*
 * Gathers fields in a 64-bit accumulator and moves whole bytes to the output only when the next
 * field would not fit, or on Flush.
 */
#include "engine/recording/BitWriter.h"

#include <stdexcept>

BitWriter::BitWriter(std::uint8_t* out, std::size_t cap) : output(out), capacity(cap) {}

void BitWriter::EmitWholeBytes()
{
    while (pendingBits >= 8 && emitted < capacity) {
        pendingBits -= 8;
        // With 12 bits pending, the shift by 4 picks the oldest 8.
        output[emitted++] = static_cast<std::uint8_t>(accumulator >> pendingBits);
    }
    accumulator &= pendingBits ? (std::uint64_t{1} << pendingBits) - 1 : 0;
}

void BitWriter::Put(std::uint32_t value, int bits)
{
    if (bits < 1 || bits > 32)
        throw std::runtime_error("BitWriter out of bounds");
    // Emitting leaves at most 7 bits, so even a 32-bit field then fits.
    if (pendingBits + bits > 64)
        EmitWholeBytes();
    // Everything put must end up within the output.
    if (totalBits + static_cast<std::size_t>(bits) > 8 * capacity || pendingBits + bits > 64)
        throw std::runtime_error("BitWriter out of bounds");
    const std::uint64_t mask = bits == 32 ? 0xFFFFFFFFull : (std::uint64_t{1} << bits) - 1;
    accumulator = (accumulator << bits) | (value & mask);
    pendingBits += bits;
    totalBits += static_cast<std::size_t>(bits);
}

// Up to 7 leftover bits stay in the accumulator but are counted: 13 bits put give one byte and a
// result of 13.
std::size_t BitWriter::Flush()
{
    EmitWholeBytes();
    return totalBits;
}
