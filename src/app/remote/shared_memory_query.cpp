/*
 * Serves the shared-memory side of remote queries. OpenQueryBlock finds and vets a client's block,
 * SongBlock lays out a song record, and WriteBlock puts those bytes into the block at an offset.
 */
#include "app/remote/shared_memory_query.h"

#include "app/remote/trm1.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

UniqueFd OpenQueryBlock(std::uint32_t n, off_t& size, const std::function<void(const QString&)>& log) {
    // The unsigned decimal form first, then the signed one.
    const QByteArray names[2] = {"/tarnel_" + QByteArray::number(n),
                                 "/tarnel_" + QByteArray::number(static_cast<std::int32_t>(n))};
    UniqueFd fd;
    QByteArray name;
    // For n = 4294967295 the names are /tarnel_4294967295 and then /tarnel_-1. The second is tried
    // only when the first does not exist; any other error stops the search.
    for (const QByteArray& candidate : names) {
        fd.reset(::shm_open(candidate.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0));
        name = candidate;
        if (fd.valid() || errno != ENOENT)
            break;
    }
    if (!fd.valid()) {
        log(QLatin1String("Remote query: no shared memory ") + QString::fromLatin1(name));
        return {};
    }
    // O_NOFOLLOW and these checks refuse a block that is not a regular object of this user or that
    // others can read or write.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        log(QLatin1String("Remote query: refused shared memory ") + QString::fromLatin1(name));
        return {};
    }
    size = st.st_size;
    return fd;
}

std::vector<unsigned char> SongBlock(const QString& text, int kind, std::int32_t position,
                                     std::int32_t length) {
    const auto l = static_cast<std::size_t>(text.size());
    // The layout is the text bytes, a 2-byte zero terminator, kind, a zero byte, then position and
    // length. For 2 characters the block is 16 bytes, with kind at 6, position at 8 and length at
    // 12.
    std::vector<unsigned char> block(2 * l + 12, 0);
    for (std::size_t i = 0; i < l; ++i)
        remote::PutU16(block.data() + 2 * i, text.at(qsizetype(i)).unicode());
    block[2 * l + 2] = static_cast<unsigned char>(kind);
    remote::PutU32(block.data() + 2 * l + 4, static_cast<std::uint32_t>(position));
    remote::PutU32(block.data() + 2 * l + 8, static_cast<std::uint32_t>(length));
    return block;
}

bool WriteBlock(int fd, const std::vector<unsigned char>& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        // An interrupted write is retried. A zero-byte write counts as failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace tarnel
