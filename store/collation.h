#pragma once

#include "store/weight_table.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace lendlist {

// The order of the entry list: the user's locale, letter case ignored, and the space ranked
// below letters and digits so that space-padded fields sort field by field. Lines are compared
// through their ICU sort keys, whose byte order is the collation order.
class Collation {
public:
    // An ICU locale id ("de_DE", "sv"); the empty id is the root collation. The collation is
    // opened at its first use, not here: an empty list never needs it, and opening it reads
    // about 2 MB of ICU's code and data, a fifth of a bare window's start. A collation that
    // can't be opened throws StoreError at that first use.
    explicit Collation(const std::string& localeId);
    ~Collation();
    Collation(Collation&&) noexcept;
    Collation& operator=(Collation&&) noexcept;

    // The locale of LC_ALL, else LC_COLLATE, else LANG; C and POSIX mean root.
    static Collation forEnvironment();
    // The ICU id for a POSIX locale name ("de_DE.UTF-8@euro" -> "de_DE"); a script modifier
    // becomes the script subtag ("sr_RS@latin" -> "sr_Latn_RS").
    static std::string localeIdFromPosix(std::string_view posixName);

    // The sort key of Windows-1252 text, ending in ICU's zero terminator.
    std::string sortKey(std::string_view cp1252Text) const;

    // Every text that begins with the given text, compared at the primary level, has a sort
    // key in [lower, upper). Keys and bounds compare like C strings (strcmp).
    // Text made only of characters the collation ignores (control characters), or holding a
    // letter that may begin a contraction, has no bounds: then any text may begin with it.
    struct PrefixBounds {
        std::string lower;
        std::string upper;
        bool bounded = true;
    };
    PrefixBounds prefixBounds(std::string_view cp1252Text) const;

    // The table that orders simple text without sort keys (see WeightTable), built at the first
    // call: building it takes as long as the sort keys of some 1,500 lines (ICU works out every
    // expansion of the collation for its element iterator), so a short list does without it.
    const WeightTable& weights() const;
    // The table once it was built, else null.
    const WeightTable* builtWeights() const { return mWeights.get(); }

    // Whether the collation ignores the character of this byte altogether (control characters).
    bool isIgnorable(unsigned char byte) const
    {
        open();
        return mIgnorable[byte];
    }

private:
    struct Closer {
        void operator()(UCollator* collator) const;
    };
    void open() const
    {
        if (!mCollator)
            openNow();
    }
    void openNow() const;
    void findContractionStarts() const;

    std::string mLocaleId;
    // Filled by the first use, which a const object allows. One thread at a time uses a
    // collation (a list handed to another thread is handed over whole); the sort's second
    // thread only reads the weight table, built before that thread starts.
    mutable std::unique_ptr<UCollator, Closer> mCollator;
    mutable std::unique_ptr<const WeightTable> mWeights;
    mutable std::array<bool, 256> mIgnorable{};
    mutable std::array<bool, 256> mContractionStart{};
};

} // namespace lendlist
