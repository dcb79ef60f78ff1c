#pragma once
// Packs fields of 1 to 32 bits into bytes, most significant bit first.

#include <cstddef>
#include <cstdint>

class BitWriter {
public:
    BitWriter(std::uint8_t* output, std::size_t capacity);

    // Appends the low `bits` bits of value. Throws std::runtime_error
    // ("BitWriter out of bounds") when the output cannot take them.
    void Put(std::uint32_t value, int bits);
    // Emits the remaining whole bytes; returns the number of bits written.
    std::size_t Flush();

    std::size_t BytesEmitted() const { return emitted; }

private:
    void EmitWholeBytes();

    std::uint8_t* output;
    std::size_t capacity;
    std::size_t emitted = 0;
    std::uint64_t accumulator = 0;
    int pendingBits = 0; // bits held in the accumulator, low-aligned
    std::size_t totalBits = 0;
};
