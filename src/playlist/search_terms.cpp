/*
 * Turns quick-find text into required, excluded and alternative terms and tests playlist titles
 * against them in lower case. Titles are lowered lazily: an ASCII title with no upper-case letter
 * is used as it is, and any other title is lowered into a scratch string reused from row to row.
 * MatchRows first rules out ASCII titles that lack the lead term without lowering them, then
 * applies TitleMatches and a result limit. SortByTitle and FindNextRow lower titles in the same
 * way.
 */
#include "playlist/search_terms.h"

#include "playlist/playlist_rows.h"

#include <QStringList>
#include <algorithm>

namespace tarnel {

namespace {

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool HasAsciiUpper(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// False when there are no terms. ContainsAll below is true when there are none, so an empty
// required list passes.
bool ContainsAny(std::string_view title, const std::vector<std::string>& terms) {
    return std::any_of(terms.begin(), terms.end(),
                       [&](const std::string& t) { return title.find(t) != std::string_view::npos; });
}

bool ContainsAll(std::string_view title, const std::vector<std::string>& terms) {
    return std::all_of(terms.begin(), terms.end(),
                       [&](const std::string& t) { return title.find(t) != std::string_view::npos; });
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether the title holds the lower-case ASCII `needle` in its ASCII letters, ignoring case, found without
// folding a copy: one pass that looks for the needle's first letter in either case. When it is not found
// and the title holds other bytes, `ascii` is false: those need the Unicode mapping to be sure.
bool AsciiTitleHolds(std::string_view title, std::string_view needle, bool& ascii) {
    ascii = true;
    // The needle must not be empty. The lead from ParseSearchTerms never is, because blank parts
    // are skipped.
    const char first = needle.front();
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
    const std::size_t n = title.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = title[i];
        // A byte at or above 0x80 cannot start an ASCII needle, but it still marks the title as
        // not pure ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            continue;
        }
        // Worked example: title "Abc", needle "bc". At i 1 'b' matches and 2 bytes remain; at k 1
        // 'c' lowers to 'c', so k reaches 2 and the result is true.
        if ((c != first && c != firstUpper) || n - i < needle.size())
            continue;
        std::size_t k = 1;
        while (k < needle.size() && LowerAscii(title[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

} // namespace

TermsParse ParseSearchTerms(const QString& text, SearchTerms& terms) {
    // Resets the output, so terms from an earlier parse never remain.
    terms = {};
    // Lowers the whole text once before splitting, so every stored term is already lower case.
    const QString lowered = text.toLower();
    if (lowered.trimmed().isEmpty())
        return TermsParse::Empty;
    int count = 0;
    for (const QString& rawPart : lowered.split(u';')) {
        QString part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        std::vector<std::string>* list = &terms.optional;
        if (part.front() == u'+' || part.front() == u'-') {
            list = part.front() == u'+' ? &terms.required : &terms.excluded;
            // A bare "+" or "-" with nothing after it is skipped and not counted.
            part = part.mid(1).trimmed();
            if (part.isEmpty())
                continue;
        }
        // Terms from all three lists count together, so the 16th term makes the text Invalid.
        if (++count > SearchTerms::kMaxTerms)
            return TermsParse::Invalid;
        list->push_back(part.toStdString());
    }
    // Only excluded terms, such as "-live", leave no lead, and the text is Invalid.
    if (!terms.required.empty())
        terms.lead = terms.required.back();
    else if (!terms.optional.empty())
        terms.lead = terms.optional.back();
    else
        return TermsParse::Invalid;
    return TermsParse::Valid;
}

std::string_view FoldTitle(std::string_view utf8, std::string& scratch) {
    if (IsAscii(utf8)) {
        // Returns the caller's own view without copying, so the result lives as long as the row
        // title.
        if (!HasAsciiUpper(utf8))
            return utf8;
        scratch.assign(utf8);
        for (char& c : scratch)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return scratch;
    }
    // Non-ASCII titles go through QString's Unicode lower-casing and are stored back as UTF-8 in
    // scratch.
    scratch = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toStdString();
    return scratch;
}

std::string FoldText(const QString& text) {
    return text.toLower().toStdString();
}

bool TitleMatches(const SearchTerms& terms, std::string_view folded) {
    // The lead is also one of the terms tested below, so this check only rejects early, when the
    // lead decides.
    if (!terms.testsEveryRow() && folded.find(terms.lead) == std::string_view::npos)
        return false;
    if (ContainsAny(folded, terms.excluded) || !ContainsAll(folded, terms.required))
        return false;
    // With no alternatives, only the required and excluded terms decide.
    return terms.optional.empty() || ContainsAny(folded, terms.optional);
}

SearchOutcome MatchRows(const PlaylistRows& rows, const SearchTerms& terms, int limit,
                        std::vector<int>& found) {
    found.clear();
    std::string scratch;
    // Most titles lack the leading term: an ASCII title is ruled out without folding a copy of it.
    const bool quickLead = !terms.testsEveryRow() && IsAscii(terms.lead);
    for (int r = 0; r < rows.count(); ++r) {
        const std::string_view title = rows.titleUtf8(r);
        if (quickLead) {
            bool ascii = true;
            // A title is skipped only when the lead is absent and the title is pure ASCII; any
            // other title is lowered in full and tested.
            if (!AsciiTitleHolds(title, terms.lead, ascii) && ascii)
                continue;
        }
        if (!TitleMatches(terms, FoldTitle(title, scratch)))
            continue;
        // found already holds `limit` matches, so one more empties it and gives TooMany. With
        // limit 100, the 101st match returns an empty list.
        if (static_cast<int>(found.size()) == limit) {
            found.clear();
            return SearchOutcome::TooMany;
        }
        found.push_back(r);
    }
    return found.empty() ? SearchOutcome::NoResults : SearchOutcome::Found;
}

void SortByTitle(const PlaylistRows& rows, std::vector<int>& results) {
    std::vector<std::pair<std::string, int>> keyed;
    keyed.reserve(results.size());
    std::string scratch;
    for (int r : results)
        keyed.emplace_back(std::string(FoldTitle(rows.titleUtf8(r), scratch)), r);
    // A stable sort keeps row order among titles that lower to the same bytes. Keys compare as
    // bytes of lowered UTF-8.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        results[i] = keyed[i].second;
}

int FindNextRow(const PlaylistRows& rows, int start, bool down, std::string_view needle) {
    const int count = rows.count();
    if (count == 0 || needle.empty())
        return -1;
    // An out-of-range start is pulled into the list first.
    start = std::clamp(start, 0, count - 1);
    std::string scratch;
    int r = start;
    for (int n = 0; n < count; ++n) {
        // Steps before testing, so the start row comes last: with count 3, start 1 and down, the
        // rows tested are 2, 0, 1.
        r = down ? (r + 1 == count ? 0 : r + 1) : (r == 0 ? count - 1 : r - 1);
        if (FoldTitle(rows.titleUtf8(r), scratch).find(needle) != std::string_view::npos)
            return r;
    }
    return -1;
}

} // namespace tarnel
