/*
 * Builds repeatable sample entry lines for the benchmarks. Words draws every choice from one
 * Mersenne Twister seeded once, so each word depends on all the draws before it, and the fixed
 * order of calls in sampleLines settles the whole output for a seed. plainLines runs its own
 * generator over fixed tables of words and names. Both functions pass each object and name through
 * buildEntryLine.
 */
#include "sample_lines.h"

#include "store/entry_line.h"

#include <array>
#include <random>
#include <string_view>

namespace lendlist::bench {
namespace {

// Windows-1252 text: \xe4 is ä, \xf6 ö, \xe9 é.
constexpr std::array<std::string_view, 32> kSyllables = {
    "ka", "to",  "ri", "ben", "ma",    "lo",    "ster",  "an",  "el",  "dor", "win",
    "ha", "mer", "sa", "ge",  "la",    "tor",   "ber",   "kel", "mi",  "nu",  "pe",
    "ro", "sch", "us", "ti",  "\xe4r", "m\xf6", "r\xe9", "bo",  "fen", "wa"};

class Words {
public:
    explicit Words(std::uint32_t seed)
        : mRandom(seed)
    {
    }

    std::string word(bool capital)
    {
        std::string text;
        // mRandom() % 3 gives 0 to 2, so a word has one to three syllables.
        const int syllables = 1 + static_cast<int>(mRandom() % 3);
        for (int i = 0; i < syllables; ++i)
            text += kSyllables[mRandom() % kSyllables.size()];
        // Only an ASCII lower-case first byte is raised, so a word that begins with an accented
        // syllable keeps its first byte unchanged.
        if (capital && text[0] >= 'a' && text[0] <= 'z')
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    }

    std::string object()
    {
        std::string text = word(true);
        // Adds zero to two lower-case words after the capitalised first one.
        const int words = static_cast<int>(mRandom() % 3);
        for (int i = 0; i < words; ++i)
            text += ' ' + word(false);
        // A text shorter than kObjectWidth is returned whole.
        return text.substr(0, kObjectWidth);
    }

    std::string name() { return word(true).substr(0, kNameWidth); }

private:
    std::mt19937 mRandom;
};

} // namespace

std::vector<std::string> sampleLines(std::size_t count, std::uint32_t seed)
{
    Words words(seed);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Drawn in its own statement so the object always takes its random numbers before the
        // name; inside one call's arguments, C++ leaves the order of evaluation open.
        std::string object = words.object();
        lines.push_back(buildEntryLine(object, words.name()));
    }
    return lines;
}

std::vector<std::string> plainLines(std::size_t count, std::uint32_t seed)
{
    constexpr std::array<std::string_view, 16> kWords = {
        "drill", "Book",   "ladder", "saw",  "tent",   "Camera", "bike", "Hammer",
        "pump",  "jacket", "Lamp",   "tool", "Guitar", "cable",  "box",  "kettle"};
    constexpr std::array<std::string_view, 12> kNames = {"Anna", "Ben",   "Clara", "David",
                                                         "Emma", "Frank", "Greta", "Hans",
                                                         "Ines", "Jonas", "Karin", "Lukas"};
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string object(kWords[random() % kWords.size()]);
        // About half the objects get a second word.
        if (random() % 2 != 0)
            object += ' ' + std::string(kWords[random() % kWords.size()]);
        // Appends a number from 0 to 99999.
        object += ' ' + std::to_string(random() % 100000);
        lines.push_back(buildEntryLine(object, kNames[random() % kNames.size()]));
    }
    return lines;
}

} // namespace lendlist::bench
