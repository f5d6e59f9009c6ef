#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct UCollator;

namespace lendlist {

// The collation's weights of each byte of the code page, for ordering text without ICU's sort
// keys: building a key costs about a microsecond a line, comparing through the table a few
// nanoseconds, and the table needs no memory per line.
//
// A byte is simple when its character's collation elements stand alone: no contraction or
// context rule of the collation involves it, and its primary and secondary weights fit in the
// table. Text made of simple bytes then orders, at the collation's secondary strength, by its
// sequence of primary weights and then by its sequence of secondary weights, exactly as its
// sort key does. A collation that orders secondaries backwards, adds a case level or reads
// numbers as numbers has no simple bytes.
class WeightTable {
public:
    explicit WeightTable(const UCollator* collator);

    bool isSimple(unsigned char byte) const { return mSimple[byte]; }
    bool isSimple(std::string_view cp1252Text) const;

    // Both texts simple: negative, zero or positive as the collation orders them.
    int compare(std::string_view a, std::string_view b) const;

    // The first eight primary weights as one number, a shorter text padded with zeros: where
    // the heads of two simple texts differ, they order as their heads.
    std::uint64_t head(std::string_view cp1252Text) const;

    static constexpr int kMaxElements = 3;

private:
    // Weights as dense ranks from 1, so that each fits in a byte; 0 is "none".
    struct Weights {
        std::array<std::uint8_t, kMaxElements> primary{};
        std::array<std::uint8_t, kMaxElements> secondary{};
        std::uint8_t primaries = 0;
        std::uint8_t secondaries = 0;
    };
    template <bool kPrimary> int compareLevel(std::string_view a, std::string_view b) const;

    std::array<Weights, 256> mWeights{};
    std::array<bool, 256> mSimple{};
};

} // namespace lendlist
