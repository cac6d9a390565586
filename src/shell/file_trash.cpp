/*
 * Moves a path to the trash through g_file_trash and sorts the outcome into three cases: trashed,
 * no trash on that file system, or some other failure with GIO's message.
 */
#include "shell/file_trash.h"

// Qt's `signals` keyword is a field name in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <memory>

namespace tarnel {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using FileHandle = std::unique_ptr<GFile, ObjectUnref>;
using ErrorHandle = std::unique_ptr<GError, ErrorFree>;

} // namespace

TrashResult TrashFile(const QString& path, QString& error) {
    const FileHandle file(g_file_new_for_path(path.toUtf8().constData()));
    GError* raw = nullptr;
    if (g_file_trash(file.get(), nullptr, &raw))
        return TrashResult::Trashed;
    // The handle owns the GError, so it is freed on every return; when GIO gave no error object,
    // the message stays empty and the result is Failed.
    const ErrorHandle failure(raw);
    error = failure ? QString::fromUtf8(failure->message) : QString();
    if (failure && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        return TrashResult::NotSupported;
    return TrashResult::Failed;
}

} // namespace tarnel
