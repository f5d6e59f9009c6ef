#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

struct UCollator;

namespace lendlist {

// The contractions a locale's own rules add (letters that join into one collation element:
// "ch" in Czech, "aa" in Danish) that the code page can spell, as Windows-1252 text. Only the
// tailoring is asked for: the root collation's own contractions cost 15 to 40 ms to list and
// the code page spells just two of them (L and l before the middle dot), whose weights begin
// with the letter's own. Empty when ICU cannot list them: then any letter may join.
std::optional<std::vector<std::string>> tailoredContractions(const UCollator* collator);

// Marks both cases of every marked letter, whichever case the rules name.
void markBothCases(std::array<bool, 256>& marked);

} // namespace lendlist
