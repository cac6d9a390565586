#pragma once

#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class PlaylistRows;

// The quick-find text as terms: "+term" must be in the title, "-term" must not, any other term is one of
// the alternatives. Terms are lower-case UTF-8.
struct SearchTerms {
    static constexpr int kMaxTerms = 15;
    std::vector<std::string> required;
    std::vector<std::string> excluded;
    std::vector<std::string> optional;
    // Only rows containing it are tested further: the last required term, else the last alternative.
    std::string lead;
    // With two alternatives and nothing required any row may match, so every row is tested.
    bool testsEveryRow() const { return required.empty() && optional.size() >= 2; }
};

enum class TermsParse { Empty, Invalid, Valid };
// Splits the text at ";". Empty: nothing but blanks; Invalid: more than 15 terms, or no term to lead.
TermsParse ParseSearchTerms(const QString& text, SearchTerms& terms);

// The title lower-cased for matching: ASCII titles byte by byte, others with the Unicode case mapping.
// The result lives in `scratch` (or is the title itself when it holds no upper-case letter).
std::string_view FoldTitle(std::string_view utf8, std::string& scratch);
std::string FoldText(const QString& text);

// A lower-cased title against the terms.
bool TitleMatches(const SearchTerms& terms, std::string_view folded);

enum class SearchOutcome { Found, NoResults, TooMany };
// The rows whose titles match, in row order, at most `limit`; one more match gives TooMany.
SearchOutcome MatchRows(const PlaylistRows& rows, const SearchTerms& terms, int limit,
                        std::vector<int>& found);

// Orders result rows by title, ignoring case.
void SortByTitle(const PlaylistRows& rows, std::vector<int>& results);

// Find next: from `start` (the caret, 0 when there is none) one step in the direction and on, wrapping at
// both ends; the start row is tested last. -1 when no title contains `needle` (lower-case UTF-8).
int FindNextRow(const PlaylistRows& rows, int start, bool down, std::string_view needle);

} // namespace tarnel
