#include "shell/tree_change_watch.h"

#include "shell/folder_change_watch.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarnel {

namespace {

// Names created, deleted or renamed, and the folder itself going away. Links are not followed, so a link
// loop or a link to / costs nothing.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// File systems whose folders count their subfolders in the link count (2 + subfolders): a folder with a
// count of 2 has none, so its names need not be read. Others (btrfs, FAT, network and FUSE file systems)
// are read whole.
bool LinkCountTellsSubfolders(const char* path) {
    struct statfs fs {};
    if (statfs(path, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x01021994: // tmpfs
        return true;
    default:
        return false;
    }
}

} // namespace

TreeChangeWatch::TreeChangeWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

int TreeChangeWatch::add(const QString& root) {
    const int index = count();
    Monitor& m = m_monitors.emplace_back();
    m.root = root;
    if (m_fd.valid() && !root.isEmpty())
        watchTree(m, index);
    return index;
}

void TreeChangeWatch::watchTree(Monitor& m, int index) {
    const QByteArray rootPath = QFile::encodeName(m.root);
    m.rootWatch = inotify_add_watch(m_fd.get(), rootPath.constData(), kMask);
    if (m.rootWatch < 0)
        return;
    m.valid = true;
    m.watches = 1;
    m_monitorOfWatch[m.rootWatch] = index;
    struct stat rootStat {};
    if (lstat(rootPath.constData(), &rootStat) != 0)
        return;
    const bool countsSubfolders = LinkCountTellsSubfolders(rootPath.constData());
    std::vector<QByteArray> pending;
    if (!countsSubfolders || rootStat.st_nlink != 2)
        pending.push_back(rootPath);
    while (!pending.empty()) {
        const QByteArray dir = std::move(pending.back());
        pending.pop_back();
        const std::unique_ptr<DIR, DirCloser> d(opendir(dir.constData()));
        if (!d)
            continue;
        while (const dirent* entry = readdir(d.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
                (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
                continue;
            struct stat st {};
            if (fstatat(dirfd(d.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            QByteArray sub = dir + '/' + entry->d_name;
            const int wd = inotify_add_watch(m_fd.get(), sub.constData(), kMask);
            if (wd < 0) {
                if (errno == ENOSPC)
                    m.incomplete = true;
                continue;
            }
            m_monitorOfWatch[wd] = index;
            ++m.watches;
            // A folder without subfolders on the tree's own file system is done with its watch.
            if (!countsSubfolders || st.st_dev != rootStat.st_dev || st.st_nlink != 2)
                pending.push_back(std::move(sub));
        }
    }
}

void TreeChangeWatch::close(int i) {
    Monitor& m = m_monitors[static_cast<std::size_t>(i)];
    // The records the removals queue name watches no monitor owns any more; poll() passes them over.
    for (auto it = m_monitorOfWatch.begin(); it != m_monitorOfWatch.end();) {
        if (it->second == i) {
            inotify_rm_watch(m_fd.get(), it->first);
            it = m_monitorOfWatch.erase(it);
        } else {
            ++it;
        }
    }
    m.valid = false;
    m.incomplete = false;
    m.rootWatch = -1;
    m.watches = 0;
}

void TreeChangeWatch::reopen(int i) {
    close(i);
    Monitor& m = m_monitors[static_cast<std::size_t>(i)];
    if (m_fd.valid() && !m.root.isEmpty())
        watchTree(m, i);
}

void TreeChangeWatch::clear() {
    // Closing the instance drops every watch at once; a fresh one takes the next set.
    m_fd.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    m_monitors.clear();
    m_monitorOfWatch.clear();
}

void TreeChangeWatch::ApplyEvents(std::span<const char> events,
                                  const std::unordered_map<int, int>& monitorOfWatch,
                                  std::vector<Monitor>& monitors, std::vector<char>& fired) {
    for (std::size_t at = 0; at + sizeof(inotify_event) <= events.size();) {
        inotify_event event{};
        std::memcpy(&event, events.data() + at, sizeof event);
        at += sizeof event + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            // Events were lost: any tree may have changed.
            for (std::size_t i = 0; i < monitors.size(); ++i)
                fired[i] = fired[i] || monitors[i].valid;
            continue;
        }
        const auto it = monitorOfWatch.find(event.wd);
        if (it == monitorOfWatch.end())
            continue;
        const auto index = static_cast<std::size_t>(it->second);
        Monitor& m = monitors[index];
        if (!m.valid)
            continue;
        if ((event.mask & (IN_IGNORED | IN_UNMOUNT)) != 0) {
            // A subfolder's watch going away follows its deletion, which its parent reported. The tree's own
            // folder going away (unmounted, or removed earlier) ends the monitor.
            if (event.wd == m.rootWatch)
                m.valid = false;
            continue;
        }
        fired[index] = 1;
    }
}

std::vector<int> TreeChangeWatch::poll() {
    std::vector<char> fired(m_monitors.size(), 0);
    if (m_fd.valid())
        ReadPendingEvents(m_fd.get(), [&](std::span<const char> events) {
            ApplyEvents(events, m_monitorOfWatch, m_monitors, fired);
        });
    std::vector<int> result;
    for (std::size_t i = 0; i < fired.size(); ++i)
        if (fired[i] != 0)
            result.push_back(static_cast<int>(i));
    return result;
}

} // namespace tarnel
