#pragma once

#include "skin/version.h"

// The program's own words, shared by the skin generator (which paints them) and the
// program (which opens the addresses the pictures show).
namespace lendlist::brand {

inline constexpr char kTitle[] = "Lendlist";
inline constexpr char kVersion[] = LENDLIST_VERSION;
inline constexpr char kNotice[] = "\u00a9 2026 the Lendlist authors"; // UTF-8
inline constexpr char kFirstAddress[] = "https://tolvar.example.org/";
inline constexpr char kFirstAddressShown[] = "tolvar.example.org";
inline constexpr char kSecondAddress[] = "https://brenmoor.example.org/";
inline constexpr char kSecondAddressShown[] = "brenmoor.example.org";

} // namespace lendlist::brand
