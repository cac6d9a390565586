#include "playlist/batch_append.h"

#include "app/application.h"
#include "base/huge_pages.h"
#include "playlist/path_order.h"
#include "playlist/playlist_view_sync.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarnel {

namespace {

using Path = std::string_view;

// The folder of a path: up to its last "/"; "/" for a file in the root; empty for a bare name.
Path DirOf(Path p) {
    const std::size_t slash = p.rfind('/');
    if (slash == Path::npos)
        return {};
    return slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
}

// Whether `p` lies somewhere below `folder`; everything lies below the empty folder.
bool Under(Path p, Path folder) {
    if (folder.empty())
        return true;
    if (folder == "/")
        return p.size() > 1 && p[0] == '/';
    return p.size() > folder.size() && p[folder.size()] == '/' && p.starts_with(folder);
}

// One folder up. The root is not a folder that groups anything: like a drive, each top folder below it
// becomes a row of its own.
Path Cut(Path folder) {
    const std::size_t slash = folder.rfind('/');
    if (slash == Path::npos || slash == 0)
        return {};
    return folder.substr(0, slash);
}

std::uint16_t Depth(int d) {
    return static_cast<std::uint16_t>(std::clamp(d, 0, int{kDepthMask}));
}

class Grouping {
public:
    // `inTextOrder`: the entries' texts lie one after the other in one buffer, in the entries' order, and are
    // not needed after the grouping; their pages are then given back as the grouping goes past them.
    Grouping(PlaylistRows& rows, std::vector<Path>& entries, bool inTextOrder)
        : m_rows(rows), m_e(entries), m_inTextOrder(inTextOrder && !entries.empty()) {
        m_consumed.assign(entries.size(), 0);
        if (m_inTextOrder)
            m_textGivenBack = entries.front().data();
    }

    void run() {
        Path base = CommonFolder();
        if (!base.empty()) {
            if (!node(base))
                return;
            m_depth = 1;
            m_folder = base;
            if (!songsOf(0))
                return;
        }
        for (std::size_t j = 0; j < m_e.size() && !m_rows.full(); ++j) {
            if (m_consumed[j])
                continue;
            giveBack(j);
            const Path e = m_e[j];
            if (DirOf(e) != m_folder) {
                while (!Under(e, m_folder)) {
                    m_folder = Cut(m_folder);
                    m_depth = m_folder.empty() ? 0 : m_depth - 1;
                }
                if (!foldersDownTo(j))
                    return;
            }
            // Normally taken by its folder row already; a song is never dropped for want of one.
            if (!m_consumed[j] && !song(j))
                return;
            m_folder = DirOf(e);
        }
    }

private:
    // Every entry before `j` has become a row and is not read again, and the current folder is a view into an
    // entry at or after the first of them not yet taken: the text and the entries before both go back to the
    // kernel, a few MiB at a time (a million-row list would else stage its text twice at its peak).
    void giveBack(std::size_t j) {
        constexpr std::ptrdiff_t kStep = std::ptrdiff_t(4) << 20;
        if (!m_inTextOrder)
            return;
        while (m_low < j && m_consumed[m_low])
            ++m_low;
        const char* limit = m_e[m_low].data();
        if (!m_folder.empty() && m_folder.data() < limit)
            limit = m_folder.data();
        if (limit - m_textGivenBack < kStep)
            return;
        DiscardPages(const_cast<char*>(m_textGivenBack), std::size_t(limit - m_textGivenBack));
        m_textGivenBack = limit;
        DiscardPages(m_e.data() + m_entriesGivenBack, (m_low - m_entriesGivenBack) * sizeof(Path));
        m_entriesGivenBack = m_low;
    }

    Path CommonFolder() const {
        Path base = DirOf(m_e.front());
        if (base == "/")
            return {};
        for (std::size_t i = 1; i < m_e.size() && !base.empty(); ++i)
            while (!base.empty() && !Under(m_e[i], base))
                base = Cut(base);
        return base;
    }

    bool node(Path path) { return m_rows.append(path, Depth(m_depth) | kDirectoryNode); }

    bool song(std::size_t k) {
        m_consumed[k] = 1;
        return m_rows.append(m_e[k], Depth(m_depth));
    }

    // Appends the songs of the current folder from entry `from` on, up to the first entry outside it.
    bool songsOf(std::size_t from) {
        for (std::size_t k = from; k < m_e.size(); ++k) {
            if (m_consumed[k])
                continue;
            if (!Under(m_e[k], m_folder))
                break;
            if (DirOf(m_e[k]) == m_folder && !song(k))
                return false;
        }
        return true;
    }

    // A row for each folder between the current folder and entry j's, each followed by its songs.
    bool foldersDownTo(std::size_t j) {
        const Path e = m_e[j];
        const Path target = DirOf(e);
        std::size_t pos = m_folder.empty() ? 0 : (m_folder == "/" ? 1 : m_folder.size() + 1);
        while (m_folder != target) {
            std::size_t end;
            if (pos == 0 && !e.empty() && e[0] == '/') {
                end = e.find('/', 1);
                if (end == Path::npos || target == "/") // a file in the root: the root gets the row
                    end = 1;
            } else {
                end = e.find('/', pos);
            }
            if (end == Path::npos || end > target.size())
                break;
            const Path folder = e.substr(0, end);
            if (!node(folder))
                return false;
            ++m_depth;
            m_folder = folder;
            if (!songsOf(j))
                return false;
            pos = end + 1;
        }
        return true;
    }

    PlaylistRows& m_rows;
    std::vector<Path>& m_e;
    std::vector<std::uint8_t> m_consumed;
    Path m_folder;
    int m_depth = 0;
    const bool m_inTextOrder;
    std::size_t m_low = 0;                 // no entry before it is still to be taken
    const char* m_textGivenBack = nullptr; // the staged text before it is given back
    std::size_t m_entriesGivenBack = 0;    // and the entries before this one
};

} // namespace

int BatchAppend(Application& app, bool buildRows, int n, bool sort) {
    Playlist& pl = app.playlist;
    const int oldCount = pl.count();
    n = std::min(n, pl.addBuffer.size());
    if (n > 0 && !pl.rows.full()) {
        std::vector<Path> entries;
        entries.reserve(static_cast<std::size_t>(n));
        AdviseHugePages(entries.data(), entries.capacity() * sizeof(Path));
        for (int i = 0; i < n; ++i)
            entries.push_back(pl.addBuffer.utf8(i));
        bool inTextOrder = true;
        if (sort) {
            if (!std::is_sorted(entries.begin(), entries.end(), PathLess)) {
                std::sort(entries.begin(), entries.end(), PathLess);
                inTextOrder = false;
            }
            entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        }
        // Songs take their own text; folder rows take less than that again.
        pl.rows.reserveText(pl.addBuffer.textBytes() * 2);
        // The staged text is cleared below: what the grouping has gone past can go now.
        Grouping(pl.rows, entries, inTextOrder).run();
        if (pl.rows.full()) {
            int end = pl.count();
            while (end > oldCount && pl.rows.isNode(end - 1))
                --end;
            pl.rows.truncate(end);
        }
    }
    pl.addBuffer.clear();
    if (buildRows)
        BuildRows(app, oldCount);
    return pl.count() - oldCount;
}

} // namespace tarnel
