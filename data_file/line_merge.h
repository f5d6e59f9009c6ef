#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lendlist {

// The lines of a version as their hashes (line_hash.h), sorted, each as often as the line
// stands there: all a merge needs of the version both sides started from, and a fraction of its
// size. Lines are told apart by their 64-bit hashes throughout the merge.
using LineCounts = std::vector<std::uint64_t>;
LineCounts countLines(std::vector<std::uint64_t> hashes);
LineCounts countLines(const std::vector<std::string_view>& lines);

// Merges two versions of a file of lines that grew apart from one they both started from, taking
// each as a multiset of lines: theirs, plus the lines ours added, less the lines ours deleted.
// Line by line, with b, o and t the times it stands in the base, ours and theirs: where only one
// side changed it, that side's count; where both added it (or both deleted it), the side that
// went further, so that the same add or the same edit made on both sides counts once; where one
// added and the other deleted, both changes (o + t - b). A line edited differently on the two
// sides stays in both versions. The merge is the same either way round, so two computers that
// merge each other's versions end with the same list. Theirs keep their order, ours come after
// them; the result views the lines it was given.
// What a merge changed of ours: lines that came in, lines that went.
struct MergeChanges {
    std::size_t added = 0;
    std::size_t removed = 0;
};
// The order of the result: theirs first (as said above), or ours first, in their order, and
// then the lines that came from theirs: a list in order stays nearly in order.
enum class MergeOrder { TheirsFirst, OursFirst };
std::vector<std::string_view> mergeLines(const LineCounts& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes = nullptr,
                                         MergeOrder order = MergeOrder::TheirsFirst);

// Where the version both started from is not known: every line of either, a line on both sides
// as often as the side that has it more often. Nothing is lost; what one side deleted may come
// back.
std::vector<std::string_view> unionLines(const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes = nullptr,
                                         MergeOrder order = MergeOrder::TheirsFirst);

// The same merges, of the sides' line hashes, as changes of ours, for a list that takes them in
// where it is: the lines of ours that go and the lines of theirs that come in, by their indexes
// (ascending). Of a line on both sides, ours are the ones kept. Without a base, the union.
struct MergeEdit {
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> added;
};
MergeEdit mergeEdit(const LineCounts* base, const std::vector<std::uint64_t>& ours,
                    const std::vector<std::uint64_t>& theirs);

} // namespace lendlist
