/*
 * Suggests known names close to a mistyped one: the word and each candidate are reduced by
 * CompactName, compared by edit distance, and kept when within a limit that grows with the word's
 * length. The survivors are sorted nearest first, and DidYouMean turns them into the tail of an
 * error message.
 */
#include "core/util/NearestNames.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace t740 {

namespace {

// Levenshtein distance kept in one row: row[j] holds the distance from the first i characters of a
// to the first j of b, and diagonal keeps the previous row's value at j-1. For example, "kitten"
// to "sitting" gives 3.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t(0));
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string CompactName(std::string_view name) {
    std::string compact;
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_')
            compact += char(std::tolower(static_cast<unsigned char>(c)));
    return compact;
}

std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string>& names,
                                      size_t count) {
    const std::string wanted = CompactName(word);
    // Seven compact letters allow 7/3 = 2 edits and twelve allow 4; shorter words still allow 2.
    const size_t limit = std::max<size_t>(2, wanted.size() / 3);
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& name : names) {
        const size_t d = EditDistance(wanted, CompactName(name));
        if (d > limit) continue;
        // The duplicate test compares the names as given, not their compact forms.
        if (std::none_of(near.begin(), near.end(), [&](const auto& n) { return n.second == name; }))
            near.emplace_back(d, name);
    }
    // Stable, so names at an equal distance keep their order in names.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (size_t i = 0; i < near.size() && i < count; ++i) out.push_back(near[i].second);
    return out;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& names) {
    const std::vector<std::string> near = NearestNames(word, names);
    if (near.empty()) return {};
    std::string text = "; did you mean ";
    for (size_t i = 0; i < near.size(); ++i) {
        // Three names give "'A', 'B' or 'C'".
        if (i > 0) text += i + 1 == near.size() ? " or " : ", ";
        text += "'" + near[i] + "'";
    }
    return text + "?";
}

} // namespace t740
