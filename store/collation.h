#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace lendlist {

// The order of the entry list: the user's locale, letter case ignored, and the space ranked
// below letters and digits so that space-padded fields sort field by field.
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

    // Negative, zero or positive as the collation orders the two Windows-1252 texts.
    int compare(std::string_view a, std::string_view b) const;

    // The sort key of Windows-1252 text, ending in ICU's zero terminator: keys order bytewise
    // as their texts do.
    std::string sortKey(std::string_view cp1252Text) const;

    // The first bytes of a text's sort key, zero-padded. Texts whose heads differ order as
    // their heads do; where the heads are equal, compare() decides.
    using KeyHead = std::array<unsigned char, 20>;
    KeyHead keyHead(std::string_view cp1252Text) const;

    // The same collation with a collator of its own, for another thread: one ICU collator
    // serves one thread at a time.
    Collation copyForThread() const;

    // Whether the texts that begin with this one, letter case and accents aside, lie in one
    // run of the order: from the text itself to the first text past it (isPastPrefix). They
    // do unless the text holds a letter that may begin a contraction ("c" of Czech "ch": a
    // text may end in the middle of one), or only characters the collation ignores.
    bool boundsPrefix(std::string_view cp1252Prefix) const;
    // Whether the text sorts after every text that begins with the prefix.
    bool isPastPrefix(std::string_view cp1252Text, std::string_view cp1252Prefix) const;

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
    // Filled by the first use, which a const object allows.
    mutable std::unique_ptr<UCollator, Closer> mCollator;
    mutable std::array<bool, 256> mIgnorable{};
    mutable std::array<bool, 256> mContractionStart{};
};

} // namespace lendlist
